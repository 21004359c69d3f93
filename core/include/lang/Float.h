#pragma once

namespace lang {

class Float {
public:
    static constexpr float MAX_VALUE = 3.4028235e38f;
    // The smallest positive normal float, not the smallest denormal.
    static constexpr float MIN_VALUE = 1.17549435e-38f;

    // Reads a decimal number as String::scanDouble does. Without err, a
    // malformed number throws lang::FormatException; with err, the code is left
    // there and 0 returned. Text without a number gives 0 either way. Values
    // beyond the float range become infinity of their sign. Any thread.
    static float parse(const char* text, const char** end, int* err);
};

} // namespace lang

#pragma once

namespace lang {

class Character {
public:
    // True only for '0' to '9', whatever the locale; any other value (negative,
    // above 127) is false.
    static bool isDigit(int c) { return c >= '0' && c <= '9'; }
};

} // namespace lang

#pragma once

namespace lang {

class Math {
public:
    static constexpr float PI = 3.1415927f;

    // Script numbers that become ints (tracks, ids, rectangles, colours):
    // truncates toward zero, clamps to the int range and maps NaN to 0, so no
    // outside value reaches an undefined float-to-int conversion.
    static constexpr int saturatedInt(double value) {
        if (!(value == value))
            return 0;
        if (value >= 2147483647.0)
            return 2147483647;
        if (value <= -2147483648.0)
            return -2147483647 - 1;
        return static_cast<int>(value);
    }
};

} // namespace lang

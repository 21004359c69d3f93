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

    // The same for 64-bit integers (scores of the game service).
    static constexpr long long saturatedInt64(double value) {
        if (!(value == value))
            return 0;
        // 2^63: the first double above the range.
        if (value >= 9223372036854775808.0)
            return 9223372036854775807LL;
        if (value < -9223372036854775808.0)
            return -9223372036854775807LL - 1;
        return static_cast<long long>(value);
    }
};

} // namespace lang

#include "LuaNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace lua {

namespace {

// Every power of ten up to 10^22 is exact as a double, so one multiplication
// or division by it rounds a decimal of up to 15 digits correctly.
constexpr int EXACT_POWERS = 22;
constexpr double POWERS_OF_TEN[EXACT_POWERS + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

using Wide = unsigned __int128;

// The start grid is at most 10^-30 fine, so the scaled bounds fit 128 bits.
constexpr int FINEST_GRID = 30;

struct WidePowers {
    Wide p[FINEST_GRID + 1];
    constexpr WidePowers() : p() {
        p[0] = 1;
        for (int i = 1; i <= FINEST_GRID; ++i)
            p[i] = p[i - 1] * 10;
    }
};
constexpr WidePowers WIDE_POWERS_OF_TEN;

Wide powerOfTen(int n) { return WIDE_POWERS_OF_TEN.p[n]; }

// The value, its upper halfway point (value + 2) and its lower one (value -
// lowerGap), all x 2^e / 10^q, rounded down, and whether each was exact.
struct Scaled {
    uint64_t value, upper, lower;
    bool valueExact, upperExact, lowerExact;
};

Scaled scale(uint32_t value, uint32_t lowerGap, int e, int q) {
    Scaled s;
    if (q > 0) {
        // Only a float of 2^25 or more has a grid coarser than 1.
        const Wide d = powerOfTen(q);
        const auto divide = [&](uint32_t v, bool& exact) {
            const Wide n = Wide(v) << e;
            exact = n % d == 0;
            return uint64_t(n / d);
        };
        s.value = divide(value, s.valueExact);
        s.upper = divide(value + 2, s.upperExact);
        s.lower = divide(value - lowerGap, s.lowerExact);
        return s;
    }
    const Wide unit = powerOfTen(-q) << (e > 0 ? e : 0);
    const int shift = e < 0 ? -e : 0;
    const Wide mask = (Wide(1) << shift) - 1;
    const Wide v = Wide(value) * unit;
    const Wide upper = v + 2 * unit;
    const Wide lower = v - lowerGap * unit;
    s.value = uint64_t(v >> shift);
    s.upper = uint64_t(upper >> shift);
    s.lower = uint64_t(lower >> shift);
    s.valueExact = (v & mask) == 0;
    s.upperExact = (upper & mask) == 0;
    s.lowerExact = (lower & mask) == 0;
    return s;
}

// The shortest decimal digits x 10^exponent that read back as the positive
// normal float, the nearest to it among those (ties to an even digit): what
// std::to_chars writes, found by the same digit removal on exact integers.
// False when the decimal lies beyond the exact powers of ten.
bool shortestDecimal(float value, uint64_t& digits, int& exponent) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const uint32_t storedExponent = bits >> 23;
    const uint32_t storedMantissa = bits & 0x7FFFFF;
    if (storedExponent == 0)
        return false;
    const uint32_t mantissa = storedMantissa | 0x800000;
    // In quarters of the unit in the last place: the value and the halfway
    // points to its neighbours, the lower one nearer at a power of two.
    const int e = int(storedExponent) - 127 - 23 - 2;
    const uint32_t mv = 4 * mantissa;
    const uint32_t lowerGap = storedMantissa != 0 || storedExponent <= 1 ? 2 : 1;
    // Halfway points round to the even mantissa, so they belong to it then.
    const bool acceptBounds = mantissa % 2 == 0;

    // A grid of 10^q at least ten times finer than the quarter step, so that
    // the first digit the loop removes is a real one: floor(e log10 2) - 1,
    // one more below 1, where the estimate may round up.
    const int q = e >= 0 ? ((e * 78913) >> 18) - 1 : -((-e * 78913) >> 18) - 3;
    if (q < -FINEST_GRID || q > EXACT_POWERS)
        return false;
    const Scaled s = scale(mv, lowerGap, e, q);
    uint64_t vr = s.value;
    uint64_t vp = s.upper - (s.upperExact && !acceptBounds);
    uint64_t vm = s.lower;
    bool vmTrailingZeros = s.lowerExact && acceptBounds;
    bool vrTrailingZeros = s.valueExact;

    int removed = 0;
    unsigned lastRemovedDigit = 0;
    const auto removeDigit = [&] {
        vrTrailingZeros = vrTrailingZeros && lastRemovedDigit == 0;
        lastRemovedDigit = unsigned(vr % 10);
        vr /= 10;
        vp /= 10;
        vm /= 10;
        ++removed;
    };
    while (vp / 10 > vm / 10) {
        vmTrailingZeros = vmTrailingZeros && vm % 10 == 0;
        removeDigit();
    }
    if (vmTrailingZeros) {
        while (vm % 10 == 0)
            removeDigit();
    }
    if (vrTrailingZeros && lastRemovedDigit == 5 && vr % 2 == 0)
        lastRemovedDigit = 4;
    digits = vr + ((vr == vm && !vmTrailingZeros) || lastRemovedDigit >= 5);
    exponent = q + removed;
    return exponent >= -EXACT_POWERS && exponent <= EXACT_POWERS;
}

// The same double as shortestDecimal's for the common float, found with exact
// double arithmetic: a positive float below 2^24 with a fraction, not a power
// of two, so that its neighbours lie equally far on either side. Such a float
// is no integer's, so its shortest decimal has digits after the point; it is
// the rounding of value x 10^k for the least k = 1, 2, ... at which that
// rounding reads back as the float, nearest the float at that length. False
// beyond the exact powers.
bool widenCommon(float value, double& widened) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int storedExponent = int(bits >> 23);
    const uint32_t storedMantissa = bits & 0x7FFFFF;
    if (storedExponent == 0 || storedMantissa == 0 || value >= 16777216.0f)
        return false;
    // Half the gap to the neighbours. A decimal exactly there has one digit
    // after the point more than the float itself, so the loop stops at the
    // float, or ends, before it comes to one: no halfway point to weigh here.
    const uint64_t halfGapBits = uint64_t(storedExponent - 127 - 24 + 1023) << 52;
    double halfGap;
    std::memcpy(&halfGap, &halfGapBits, sizeof halfGap);
    // floor(log10(value)) or one more: below it no decimal of one digit can be
    // near, and from it the scaled value is at least 0.1.
    const int binaryExponent = storedExponent - 127 + 1;
    const int decimalExponent =
        binaryExponent >= 0 ? (binaryExponent * 78913) >> 18 : -((-binaryExponent * 78913 + (1 << 18) - 1) >> 18);
    // M x 5^k takes at most 24 + 28 bits up to k = 12: scaled exactly.
    constexpr int EXACT_SCALE = 12;
    const int first = std::max(1, -decimalExponent);
    if (first > EXACT_SCALE)
        return false;
    // Whether the rounding at length k reads back; into at when it does.
    const auto readsBack = [&](int k, double& at) {
        const double scaled = double(value) * POWERS_OF_TEN[k];
        // Rounded to the nearest integer, ties to even: exact below 2^52.
        const double rounded = (scaled + 0x1p52) - 0x1p52;
        const double distance = std::fabs(rounded - scaled);
        const double bound = halfGap * POWERS_OF_TEN[k];
        const bool fits = distance < bound;
        if (fits)
            at = rounded;
        return fits;
    };
    // A length that reads back is followed by lengths that all do (its
    // decimal with zeros added), so the least one is found from any start:
    // from 7 significant digits, which most floats need, up or down.
    int k = std::clamp(7 - decimalExponent, first, EXACT_SCALE);
    double rounded = 0;
    if (readsBack(k, rounded)) {
        while (k > first && readsBack(k - 1, rounded))
            --k;
    } else {
        do {
            if (++k > EXACT_SCALE)
                return false;
        } while (!readsBack(k, rounded));
    }
    widened = rounded / POWERS_OF_TEN[k];
    return true;
}

} // namespace

lua_Number toLuaNumber(float value) {
    // Small integers are their own shortest form; this keeps loop counters cheap.
    if (std::fabs(value) <= 16777216.0f && value == float(int32_t(value)))
        return value;
    if (!std::isfinite(value))
        return value;
    double common;
    if (widenCommon(std::fabs(value), common))
        return value < 0 ? -common : common;
    uint64_t digits;
    int exponent;
    if (shortestDecimal(std::fabs(value), digits, exponent)) {
        const double magnitude =
            exponent >= 0 ? double(digits) * POWERS_OF_TEN[exponent] : double(digits) / POWERS_OF_TEN[-exponent];
        return value < 0 ? -magnitude : magnitude;
    }
    char text[32];
    std::to_chars_result written = std::to_chars(text, text + sizeof(text), value, std::chars_format::scientific);
    lua_Number widened = value;
    std::from_chars(text, written.ptr, widened);
    return widened;
}

} // namespace lua

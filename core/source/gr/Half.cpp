/*
 * Converts between 16-bit half and 32-bit float bit patterns through memcpy, moving the sign,
 * rebiasing the exponent by 112 (the difference of the two biases) and shifting the mantissa by 13
 * bits.
 */
#include "Half.h"

#include <cstring>

namespace gr {

float halfToFloat(uint16_t half) {
    uint32_t sign = uint32_t(half & 0x8000) << 16;
    uint32_t exp = (half >> 10) & 0x1F;
    uint32_t mant = half & 0x3FF;
    uint32_t bits;
    if (exp == 0x1F) {
        bits = sign | 0x7F800000 | (mant << 13);
    } else if (exp != 0) {
        bits = sign | ((exp + 112) << 23) | (mant << 13);
    } else if (mant == 0) {
        bits = sign;
    } else {
        // Subnormal: shift the mantissa up until its leading bit is the hidden one.
        uint32_t e = 113;
        // Example: mant 1, the smallest subnormal, shifts ten times to e = 103, giving 2^(103 -
        // 127) = 2^-24.
        while (!(mant & 0x400)) {
            mant <<= 1;
            --e;
        }
        bits = sign | (e << 23) | ((mant & 0x3FF) << 13);
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

uint16_t floatToHalf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    uint32_t sign = (bits >> 16) & 0x8000;
    int biased = int((bits >> 23) & 0xFF);
    uint32_t m = bits & 0x7FFFFF;
    if (biased == 255) {
        if (m == 0)
            return uint16_t(sign | 0x7C00);
        uint32_t nan = m >> 13;
        // A NaN whose payload lies only in the low 13 bits would otherwise become infinity, so its
        // lowest bit is set to keep it a NaN.
        return uint16_t(sign | 0x7C00 | nan | (nan == 0 ? 1 : 0));
    }
    int e = biased - 112;
    if (e <= 0) {
        if (e < -10)
            return 0;
        m = (m | 0x800000) >> (1 - e);
        if (m & 0x1000)
            m += 0x2000;
        return uint16_t(sign | (m >> 13));
    }
    if (m & 0x1000) {
        m += 0x2000;
        // Rounding up a full mantissa carries into the next exponent, which may then pass 30 and
        // become infinity.
        if (m & 0x800000) {
            m = 0;
            ++e;
        }
    }
    if (e > 30)
        return uint16_t(sign | 0x7C00);
    return uint16_t(sign | (uint32_t(e) << 10) | (m >> 13));
}

} // namespace gr

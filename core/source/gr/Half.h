#pragma once

#include <cstdint>

namespace gr {

// IEEE binary16 <-> binary32. Widening is exact; narrowing rounds ties away
// from zero and flushes values below half the smallest subnormal to +0.
float halfToFloat(uint16_t half);
uint16_t floatToHalf(float value);

} // namespace gr

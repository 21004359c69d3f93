#pragma once

#include <lua.hpp>

#include <limits>

namespace lua {

// The interpreter counts in doubles while the binding speaks floats: these two
// are the only conversions between them.

// The nearest float; beyond float range gives +-infinity.
inline float toFloat(lua_Number value) {
    // Narrowing a double beyond float range is undefined behaviour in C++;
    // up to half a step past the largest float still rounds down to it.
    float const largest = std::numeric_limits<float>::max();
    double const roundsToInfinity = 0x1.ffffffp127;
    if (value > largest || value < -largest) {
        if (value >= roundsToInfinity || value <= -roundsToInfinity)
            return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
        return value > 0 ? largest : -largest;
    }
    return static_cast<float>(value);
}

// The double of the float's shortest decimal form, so 0.1f reaches scripts as 0.1.
lua_Number toLuaNumber(float value);

} // namespace lua

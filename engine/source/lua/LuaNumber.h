#pragma once

#include <lua.hpp>

#include <limits>

namespace lua {

// The interpreter counts in doubles while the binding speaks floats: these two
// are the only conversions between them.

// Beyond float range gives +-infinity.
inline float toFloat(lua_Number value) {
    // Narrowing a double beyond float range is undefined behaviour in C++.
    if (value > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// The double of the float's shortest decimal form, so 0.1f reaches scripts as 0.1.
lua_Number toLuaNumber(float value);

} // namespace lua

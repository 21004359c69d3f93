#pragma once

#include <lua.hpp>

namespace lua {

// The interpreter counts in doubles while the binding speaks floats: these two
// are the only conversions between them.

// Beyond float range gives +-infinity.
float toFloat(lua_Number value);

// The double of the float's shortest decimal form, so 0.1f reaches scripts as 0.1.
lua_Number toLuaNumber(float value);

} // namespace lua

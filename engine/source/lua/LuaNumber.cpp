#include "LuaNumber.h"

#include <charconv>
#include <cmath>

namespace lua {

lua_Number toLuaNumber(float value) {
    // Small integers are their own shortest form; this keeps loop counters cheap.
    if (std::fabs(value) <= 16777216.0f && value == std::trunc(value))
        return value;
    if (!std::isfinite(value))
        return value;
    char text[32];
    std::to_chars_result written = std::to_chars(text, text + sizeof(text), value, std::chars_format::scientific);
    lua_Number widened = value;
    std::from_chars(text, written.ptr, widened);
    return widened;
}

} // namespace lua

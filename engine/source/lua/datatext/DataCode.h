#pragma once

#include <lang/String.h>

struct lua_State;

namespace lua {

// Refuses, with LuaException "Data text {0} does more than build values: {1}
// on line {2}", the compiled chunk on top of the stack unless its code only
// builds values: it loads constants, makes tables, sets their fields and the
// chunk's globals, divides numbers (the table writer's 1/0, 0/0 and -1/(1/0))
// and calls functions it has just made, each once (the writer's pieces of
// large tables); it may read and negate names that it never assigns, which
// give nil (inf and nan of writers that printed numbers with "%g"; data text
// runs with nil negating to nil). Such code has no jump, so each of its instructions runs at
// most once: it runs in time linear in its size, and no function value ever
// leaves it. The chunk is read through lua_dump, whose format carries the
// compiled instructions as they are. Leaves the stack as it was.
void checkDataCode(lua_State* lua, lang::String const& name);

} // namespace lua

#pragma once

#include <lua/LuaFunctor.h>

namespace lua {

class LuaState;

// What the dispatcher of a published closure needs, in the one block of its
// fifth upvalue: the bound method, as upvalues 1 to 3 hold it, and the
// publishing object's liveness cell, which upvalue 4 keeps alive. One read of
// the closure then does where four would.
struct DispatchRecord {
    LuaFunctor functor;
    LuaState* const* cell;
};

} // namespace lua

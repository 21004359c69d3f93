#pragma once

struct lua_State;

namespace lua {

class LuaState;

// Puts the script stack top back where it was when the guard was made, also
// when an exception passes.
class LuaStackRestore {
public:
    explicit LuaStackRestore(LuaState* state);
    explicit LuaStackRestore(lua_State* lua);
    ~LuaStackRestore();

    LuaStackRestore(LuaStackRestore const&) = delete;
    LuaStackRestore& operator=(LuaStackRestore const&) = delete;

private:
    lua_State* m_lua;
    int m_top;
};

} // namespace lua

/*
 * Scope guard that records the Lua stack top and, on destruction, resets the stack to it, dropping
 * anything pushed in between.
 */
#include <lua/LuaStackRestore.h>

#include <lua/LuaState.h>

#include <lua.hpp>

namespace lua {

LuaStackRestore::LuaStackRestore(LuaState* state) : LuaStackRestore(state->lua()) {}

LuaStackRestore::LuaStackRestore(lua_State* lua) : m_lua(lua), m_top(lua_gettop(lua)) {}

LuaStackRestore::~LuaStackRestore() { lua_settop(m_lua, m_top); }

} // namespace lua

#include <lua/LuaObject.h>

#include <lua.hpp>

namespace lua {

LuaObject::LuaObject(LuaState* state) : LuaTable(state), m_alive(nullptr), m_aliveRef(-1) {
    lua_State* lua = checkedState()->lua();
    LuaStackRestore guard(lua);
    pushSelf();
    int table = lua_gettop(lua);
    lua_pushlightuserdata(lua, this);
    state->rawSetI(table, 0);
    lua_pushstring(lua, "_G");
    lua_pushvalue(lua, LUA_GLOBALSINDEX);
    state->setTable(table);
    lua_pushstring(lua, "this");
    lua_pushvalue(lua, table);
    state->setTable(table);

    // The liveness cell that the closures share; the registry keeps it for
    // as long as this object needs to clear it.
    m_alive = static_cast<bool*>(lua_newuserdata(lua, sizeof(bool)));
    *m_alive = true;
    m_aliveRef = luaL_ref(lua, LUA_REGISTRYINDEX);
}

LuaObject::~LuaObject() {
    *m_alive = false;
    luaL_unref(m_state->lua(), LUA_REGISTRYINDEX, m_aliveRef);
}

void LuaObject::registerClosure(char const* name, LuaFunctor const* functor, int (*dispatcher)(lua_State*)) {
    lua_State* lua = checkedState()->lua();
    LuaStackRestore guard(lua);
    pushSelf();
    int table = lua_gettop(lua);
    lua_pushstring(lua, name);
    lua_pushlightuserdata(lua, functor->m_object);
    lua_pushlightuserdata(lua, functor->m_method[0]);
    lua_pushlightuserdata(lua, functor->m_method[1]);
    lua_rawgeti(lua, LUA_REGISTRYINDEX, m_aliveRef);
    lua_pushcclosure(lua, dispatcher, 4);
    m_state->setTable(table);
}

void LuaObject::call(char const* name) {
    LuaStackRestore guard(m_state);
    pushMember(name);
    m_state->call(0, 0);
}

} // namespace lua

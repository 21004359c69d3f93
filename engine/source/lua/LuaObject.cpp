/*
 * Binds a script table to a native object. The constructor stores the object pointer at index 0,
 * _G and a "this" self-reference, and creates a registry-held cell that holds the state; the
 * destructor writes null into that cell and releases it. registerClosure publishes a native method
 * as a C closure with six upvalues, one of which is the cell, so closures can tell whether their
 * object is still alive.
 */
#include <lua/LuaObject.h>

#include "DispatchRecord.h"

#include <lang/Format.h>
#include <lang/throwError.h>

#include <lua.hpp>

namespace lua {

LuaObject::LuaObject(LuaState* state) : LuaTable(state), m_cell(nullptr), m_cellRef(-1) {
    lua_State* lua = checkedState()->lua();
    LuaStackRestore guard(lua);
    pushSelf();
    int table = lua_gettop(lua);
    lua_pushlightuserdata(lua, this);
    // Raw integer key 0 holds the object as light userdata.
    state->rawSetI(table, 0);
    lua_pushstring(lua, "_G");
    lua_pushvalue(lua, LUA_GLOBALSINDEX);
    state->setTable(table);
    lua_pushstring(lua, "this");
    lua_pushvalue(lua, table);
    state->setTable(table);

    // The registry keeps the cell for as long as this object needs to clear it.
    m_cell = static_cast<LuaState**>(lua_newuserdata(lua, sizeof(LuaState*)));
    *m_cell = state;
    // luaL_ref pops the cell userdata and keeps it referenced from the registry.
    m_cellRef = luaL_ref(lua, LUA_REGISTRYINDEX);
}

LuaObject::~LuaObject() {
    *m_cell = nullptr;
    luaL_unref(m_state->lua(), LUA_REGISTRYINDEX, m_cellRef);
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
    // Upvalue 4 holds the cell userdata itself, which keeps it alive for as long as the closure
    // exists.
    lua_rawgeti(lua, LUA_REGISTRYINDEX, m_cellRef);
    auto* record = static_cast<DispatchRecord*>(lua_newuserdata(lua, sizeof(DispatchRecord)));
    record->functor = *functor;
    record->cell = m_cell;
    // The name, for the dispatch observer.
    lua_pushstring(lua, name);
    lua_pushcclosure(lua, dispatcher, 6);
    m_state->setTable(table);
}

void LuaObject::foreignMethod(char const* name) {
    lang::throwError(
        LuaException(lang::Format("Method {0} must belong to the object that publishes it", lang::String(name))));
}

void LuaObject::call(char const* name) {
    LuaStackRestore guard(m_state);
    pushMember(name);
    m_state->call(0, 0);
}

} // namespace lua

/*
 * Gives typed, raw access, bypassing metamethods, to fields of a table held at a fixed stack slot.
 * A key is pushed from its stack slot, its registry reference or its text, in that order of
 * preference. Readers push the field, check its type, convert it and pop, which leaves the stack
 * as they found it. getTable, push and newTable instead leave their result on the stack. Numbers
 * pass through toFloat when read and toLuaNumber when written.
 */
#include <lua/LuaStackTable.h>

#include <lua/LuaException.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include "LuaNumber.h"

#include <lang/Format.h>
#include <lang/throwError.h>

#include <lua.hpp>

namespace lua {

namespace {

// Room for a stack table's own slot, a field and the field's value.
int const SLOTS_NEEDED = 3;

void reserveSlots(lua_State* lua) {
    // Running out of stack room throws instead of overflowing the script stack.
    if (!lua_checkstack(lua, SLOTS_NEEDED))
        lang::throwError(LuaException(lang::Format("No room on the script stack")));
}

} // namespace

LuaStackName::LuaStackName(LuaState* state, char const* text) : m_text(text) {
    lua_State* lua = state->lua();
    reserveSlots(lua);
    lua_pushstring(lua, text);
    // The index is absolute, so it stays valid as more values are pushed, provided the string is
    // not popped.
    m_index = lua_gettop(lua);
}

LuaStackName::LuaStackName(LuaState* state, LuaKeptName const& name) : m_text(name.m_text) {
    lua_State* lua = state->lua();
    reserveSlots(lua);
    lua_rawgeti(lua, LUA_REGISTRYINDEX, name.m_ref);
    m_index = lua_gettop(lua);
}

LuaKeptName::LuaKeptName(LuaState* state, char const* text) : m_state(state), m_text(text) {
    lua_State* lua = state->lua();
    reserveSlots(lua);
    lua_pushstring(lua, text);
    // luaL_ref pops the string and keeps it in the registry until the destructor releases it.
    m_ref = luaL_ref(lua, LUA_REGISTRYINDEX);
}

LuaKeptName::~LuaKeptName() { luaL_unref(m_state->lua(), LUA_REGISTRYINDEX, m_ref); }

LuaStackTable::LuaStackTable(LuaState* state, LuaTable const& table) : m_lua(state->lua()), m_index(0) {
    table.checkedState();
    reserveSlots(m_lua);
    lua_rawgeti(m_lua, LUA_REGISTRYINDEX, table.m_ref);
    m_index = lua_gettop(m_lua);
}

void LuaStackTable::replace(LuaTable const& table) {
    table.checkedState();
    lua_rawgeti(m_lua, LUA_REGISTRYINDEX, table.m_ref);
    // lua_replace keeps the slot number, so m_index still refers to the table.
    lua_replace(m_lua, m_index);
}

inline void LuaStackTable::pushName(Key name) const {
    // An m_index or m_ref of 0 means the key has no such source.
    if (name.m_index)
        lua_pushvalue(m_lua, name.m_index);
    else if (name.m_ref)
        lua_rawgeti(m_lua, LUA_REGISTRYINDEX, name.m_ref);
    else
        lua_pushlstring(m_lua, name.m_text, name.m_length);
}

inline int LuaStackTable::pushField(Key name) const {
    pushName(name);
    lua_rawget(m_lua, m_index);
    return lua_type(m_lua, -1);
}

void LuaStackTable::pushChecked(Key name, int expected) const {
    const int type = pushField(name);
    if (type != expected)
        mismatch(name, type, expected);
}

void LuaStackTable::mismatch(Key name, int found, int expected) {
    LuaTable::fieldMismatch(LuaTable::Key{name.m_text, 0}, found, expected);
}

bool LuaStackTable::fieldIs(Key name, int type) const {
    const bool is = pushField(name) == type;
    lua_pop(m_lua, 1);
    return is;
}

bool LuaStackTable::isTable(Key name) const { return fieldIs(name, LUA_TTABLE); }

bool LuaStackTable::isBoolean(Key name) const { return fieldIs(name, LUA_TBOOLEAN); }

bool LuaStackTable::hasNumber(Key name) const { return fieldIs(name, LUA_TNUMBER); }

bool LuaStackTable::readNumber(Key name, float& value) const {
    const bool is = pushField(name) == LUA_TNUMBER;
    // The output is left unchanged when the field is not a number.
    if (is)
        value = toFloat(lua_tonumber(m_lua, -1));
    lua_pop(m_lua, 1);
    return is;
}

bool LuaStackTable::getBoolean(Key name) const {
    pushChecked(name, LUA_TBOOLEAN);
    const bool value = lua_toboolean(m_lua, -1) != 0;
    lua_pop(m_lua, 1);
    return value;
}

float LuaStackTable::getNumber(Key name) const {
    pushChecked(name, LUA_TNUMBER);
    const float value = toFloat(lua_tonumber(m_lua, -1));
    lua_pop(m_lua, 1);
    return value;
}

float LuaStackTable::numberOr(Key name, float fallback) const {
    const float value = pushField(name) == LUA_TNUMBER ? toFloat(lua_tonumber(m_lua, -1)) : fallback;
    lua_pop(m_lua, 1);
    return value;
}

lang::String LuaStackTable::getString(Key name) const {
    pushChecked(name, LUA_TSTRING);
    size_t length = 0;
    char const* text = lua_tolstring(m_lua, -1, &length);
    lang::String value;
    // Assigning with an explicit length keeps any embedded zero bytes in the string.
    value.assign(text, static_cast<unsigned>(length));
    lua_pop(m_lua, 1);
    return value;
}

LuaStackTable LuaStackTable::getTable(Key name) const {
    pushChecked(name, LUA_TTABLE);
    // The field stays on the stack and the returned handle refers to its slot, so the caller owns
    // that slot.
    reserveSlots(m_lua);
    return LuaStackTable(m_lua, lua_gettop(m_lua));
}

void LuaStackTable::push(Key name) const {
    reserveSlots(m_lua);
    pushField(name);
}

LuaStackTable LuaStackTable::newTable(Key name, int fields) {
    // The name, the table and its copy for the store.
    reserveSlots(m_lua);
    pushName(name);
    lua_createtable(m_lua, 0, fields > 0 ? fields : 0);
    lua_pushvalue(m_lua, -1);
    // Stack trace: name, table, copy becomes copy, name, table. rawset then pops the name and the
    // table, leaving only the copy for the returned handle.
    lua_insert(m_lua, -3);
    lua_rawset(m_lua, m_index);
    return LuaStackTable(m_lua, lua_gettop(m_lua));
}

void LuaStackTable::setNumber(Key name, float value) {
    pushName(name);
    // Converted through toLuaNumber, so 0.1f is stored as 0.1.
    lua_pushnumber(m_lua, toLuaNumber(value));
    lua_rawset(m_lua, m_index);
}

void LuaStackTable::setBoolean(Key name, bool value) {
    pushName(name);
    lua_pushboolean(m_lua, value);
    lua_rawset(m_lua, m_index);
}

} // namespace lua

/*
 * Keeps a handle to one script table as a reference in the registry of a LuaState, so the table
 * stays alive while any handle to it exists. Each copy takes a reference of its own, and the
 * destructor releases it. Reads push the table and one raw field, check its type and convert it.
 * Writes push the value, and store then sets it raw under a name or an index. A LuaStackRestore
 * guard in each public method pops whatever these helpers leave behind. The read and write methods
 * hand the table to the loaders and to TableWriter.
 */
#include <lua/LuaTable.h>

#include <lua/LuaException.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

#include "LuaNumber.h"
#include "SourceReader.h"
#include "TableWriter.h"

#include <io/InputStream.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <lua.hpp>

#include <algorithm>
#include <climits>

namespace lua {

namespace {

// The string on top of the stack with all its bytes, zero bytes included.
lang::String topString(lua_State* lua) {
    size_t length = 0;
    // The length is taken explicitly because the text may contain zero bytes, which a plain
    // C-string read would stop at.
    char const* text = lua_tolstring(lua, -1, &length);
    lang::String value;
    value.assign(text, static_cast<unsigned>(length));
    return value;
}

} // namespace

// A reference of -1 marks an empty handle; every check on m_ref tests for a value of at least 0.
LuaTable::LuaTable() : m_state(nullptr), m_ref(-1) {}

namespace {

// A new table with room for that many keys other than 1..n, held by the registry.
int newTableReference(LuaState* state, int keys) {
    // The array part gets no room, and a negative count is clamped to 0 before it becomes a size
    // hint.
    lua_createtable(state->lua(), 0, std::max(keys, 0));
    return luaL_ref(state->lua(), LUA_REGISTRYINDEX);
}

} // namespace

// A null state gives an empty handle rather than a new table.
LuaTable::LuaTable(LuaState* state) : m_state(state), m_ref(state ? newTableReference(state, 0) : -1) {}

// The handle starts empty, so the dropReference inside operator= has nothing to release.
LuaTable::LuaTable(LuaTable const& other) : lang::Object(other), m_state(nullptr), m_ref(-1) { *this = other; }

LuaTable::~LuaTable() { dropReference(); }

LuaTable& LuaTable::operator=(LuaTable const& other) {
    LuaState* state = nullptr;
    int ref = -1;
    // Only a handle holding a live table is copied; otherwise this handle ends up empty.
    if (other.m_state && other.m_state->lua() && other.m_ref >= 0) {
        lua_State* lua = other.m_state->lua();
        lua_rawgeti(lua, LUA_REGISTRYINDEX, other.m_ref);
        // luaL_ref pops the table pushed just above and returns a new registry slot, so the two
        // handles hold separate references and each releases only its own.
        ref = luaL_ref(lua, LUA_REGISTRYINDEX);
        state = other.m_state;
    }
    // Only now let go, so that assigning a handle of the same table is safe.
    dropReference();
    m_state = state;
    m_ref = ref;
    return *this;
}

void LuaTable::dropReference() {
    if (m_state && m_ref >= 0)
        luaL_unref(m_state->lua(), LUA_REGISTRYINDEX, m_ref);
    m_state = nullptr;
    m_ref = -1;
}

void LuaTable::emptyHandle() {
    lang::throwError(LuaException(lang::Format("Tried to use a table handle that holds no table")));
}

void LuaTable::pushSelf() const { lua_rawgeti(checkedState()->lua(), LUA_REGISTRYINDEX, m_ref); }

// Field reads are the hot path of native code reading script data: the table
// comes from the registry and the field is read raw, nothing else.
inline int LuaTable::pushField(Key key) const {
    lua_State* lua = checkedState()->lua();
    // The table stays below the field, so two values are left on the stack; the caller's guard
    // pops both.
    lua_rawgeti(lua, LUA_REGISTRYINDEX, m_ref);
    if (key.name) {
        lua_pushstring(lua, key.name);
        // A raw get skips metatables, so __index never runs.
        lua_rawget(lua, -2);
    } else {
        lua_rawgeti(lua, -1, key.index);
    }
    return lua_type(lua, -1);
}

inline void LuaTable::checkField(Key key, int expected) const {
    int found = pushField(key);
    if (found != expected)
        fieldMismatch(key, found, expected);
}

// An index key is shown as a number in the message.
void LuaTable::fieldMismatch(Key key, int found, int expected) {
    lang::Formattable keyText =
        key.name ? lang::Formattable(key.name) : lang::Formattable(static_cast<double>(key.index));
    lang::throwError(LuaException(lang::Format("Tried to get value {0} from table, but type was {1} instead of {2}",
                                               keyText, LuaState::toString(static_cast<LuaState::Type>(found)),
                                               LuaState::toString(static_cast<LuaState::Type>(expected)))));
}

void LuaTable::store(Key key) {
    // The value to store must already be on top. The table, the key and a copy of the value are
    // pushed above it, so index -3 is the table. The original value and the table stay behind for
    // the caller's guard.
    lua_State* lua = m_state->lua();
    pushSelf();
    if (key.name)
        lua_pushstring(lua, key.name);
    else
        lua_pushinteger(lua, key.index);
    lua_pushvalue(lua, -3);
    lua_rawset(lua, -3);
}

bool LuaTable::isBoolean(int index) const {
    LuaStackRestore guard(checkedState());
    return pushField(Key{nullptr, index}) == LUA_TBOOLEAN;
}

bool LuaTable::isBoolean(char const* name) const {
    LuaStackRestore guard(checkedState());
    return pushField(Key{name, 0}) == LUA_TBOOLEAN;
}

bool LuaTable::isTable(int index) const {
    LuaStackRestore guard(checkedState());
    return pushField(Key{nullptr, index}) == LUA_TTABLE;
}

bool LuaTable::isTable(lang::String const& name) const { return isTable(name.c_str()); }

bool LuaTable::isTable(char const* name) const {
    LuaStackRestore guard(checkedState());
    return pushField(Key{name, 0}) == LUA_TTABLE;
}

bool LuaTable::isNumber(int index) const {
    LuaStackRestore guard(checkedState());
    pushField(Key{nullptr, index});
    // lua_isnumber also accepts numeric strings, so this can return true for "12" while getNumber
    // throws on the same field, because getNumber requires the type to be a number.
    return lua_isnumber(m_state->lua(), -1) != 0;
}

bool LuaTable::isNumber(lang::String const& name) const { return isNumber(name.c_str()); }

bool LuaTable::isNumber(char const* name) const {
    LuaStackRestore guard(checkedState());
    pushField(Key{name, 0});
    return lua_isnumber(m_state->lua(), -1) != 0;
}

bool LuaTable::isString(char const* name) const {
    LuaStackRestore guard(checkedState());
    pushField(Key{name, 0});
    // lua_isstring is also true for numbers, whereas getString accepts only string values.
    return lua_isstring(m_state->lua(), -1) != 0;
}

bool LuaTable::getBoolean(int index) const {
    LuaStackRestore guard(checkedState());
    checkField(Key{nullptr, index}, LUA_TBOOLEAN);
    return lua_toboolean(m_state->lua(), -1) != 0;
}

bool LuaTable::getBoolean(char const* name) const {
    LuaStackRestore guard(checkedState());
    checkField(Key{name, 0}, LUA_TBOOLEAN);
    return lua_toboolean(m_state->lua(), -1) != 0;
}

float LuaTable::getNumber(int index) const {
    LuaStackRestore guard(checkedState());
    checkField(Key{nullptr, index}, LUA_TNUMBER);
    return toFloat(lua_tonumber(m_state->lua(), -1));
}

float LuaTable::getNumber(lang::String const& name) const { return getNumber(name.c_str()); }

float LuaTable::getNumber(char const* name) const {
    LuaStackRestore guard(checkedState());
    checkField(Key{name, 0}, LUA_TNUMBER);
    return toFloat(lua_tonumber(m_state->lua(), -1));
}

lang::String LuaTable::getString(int index) const {
    LuaStackRestore guard(checkedState());
    checkField(Key{nullptr, index}, LUA_TSTRING);
    return topString(m_state->lua());
}

lang::String LuaTable::getString(char const* name) const {
    LuaStackRestore guard(checkedState());
    checkField(Key{name, 0}, LUA_TSTRING);
    return topString(m_state->lua());
}

LuaTable LuaTable::getTable(int index) const {
    LuaStackRestore guard(checkedState());
    checkField(Key{nullptr, index}, LUA_TTABLE);
    // luaL_ref pops the checked table into a new registry slot, and that reference goes to the
    // returned handle.
    return LuaTable(m_state, luaL_ref(m_state->lua(), LUA_REGISTRYINDEX));
}

LuaTable LuaTable::getTable(lang::String const& name) const { return getTable(name.c_str()); }

LuaTable LuaTable::getTable(char const* name) const {
    LuaStackRestore guard(checkedState());
    checkField(Key{name, 0}, LUA_TTABLE);
    return LuaTable(m_state, luaL_ref(m_state->lua(), LUA_REGISTRYINDEX));
}

void LuaTable::setBoolean(char const* name, bool value) {
    LuaStackRestore guard(checkedState());
    m_state->pushBoolean(value);
    store(Key{name, 0});
}

void LuaTable::setBoolean(lang::String const& name, bool value) { setBoolean(name.c_str(), value); }

void LuaTable::setNumber(char const* name, float value) {
    LuaStackRestore guard(checkedState());
    m_state->pushNumber(value);
    store(Key{name, 0});
}

void LuaTable::setNumber(int index, float value) {
    LuaStackRestore guard(checkedState());
    m_state->pushNumber(value);
    store(Key{nullptr, index});
}

void LuaTable::setString(char const* name, char const* value) {
    LuaStackRestore guard(checkedState());
    m_state->pushString(value);
    store(Key{name, 0});
}

void LuaTable::setString(char const* name, lang::String const& value) {
    LuaStackRestore guard(checkedState());
    m_state->pushString(value);
    store(Key{name, 0});
}

void LuaTable::setString(int index, lang::String const& value) {
    LuaStackRestore guard(checkedState());
    m_state->pushString(value);
    store(Key{nullptr, index});
}

void LuaTable::setTable(char const* name, LuaTable const* value) {
    LuaStackRestore guard(checkedState());
    LuaState::pushTable(m_state->lua(), value);
    store(Key{name, 0});
}

void LuaTable::setTable(char const* name, LuaTable const& value) { setTable(name, &value); }

void LuaTable::setTable(lang::String const& name, LuaTable const& value) { setTable(name.c_str(), &value); }

void LuaTable::setTable(int index, LuaTable const& value) {
    LuaStackRestore guard(checkedState());
    LuaState::pushTable(m_state->lua(), &value);
    store(Key{nullptr, index});
}

void LuaTable::remove(lang::String const& name) {
    LuaStackRestore guard(checkedState());
    m_state->pushNil();
    store(Key{name.c_str(), 0});
}

int LuaTable::size() const {
    // Every key is counted through lua_next, not only the 1..n run. For example, {10, 20, x = 1}
    // gives 3.
    LuaStackRestore guard(checkedState());
    lua_State* lua = m_state->lua();
    pushSelf();
    int table = lua_gettop(lua);
    int count = 0;
    lua_pushnil(lua);
    // The key left on top after the pop lets lua_next move on to the next entry; when lua_next
    // returns 0, it has popped that key.
    while (lua_next(lua, table)) {
        ++count;
        lua_pop(lua, 1);
    }
    return count;
}

void LuaTable::renew(int keys) {
    lua_State* lua = checkedState()->lua();
    lua_createtable(lua, 0, std::max(keys, 0));
    // The fresh table replaces the old one in this handle's own registry slot. Handles copied
    // earlier hold other slots, so they keep the old table.
    lua_rawseti(lua, LUA_REGISTRYINDEX, m_ref);
}

void LuaTable::pushMember(char const* name) const {
    lua_State* lua = checkedState()->lua();
    pushSelf();
    lua_pushstring(lua, name);
    lua_rawget(lua, -2);
    // Only the member is left on the stack, one value above where the caller started, with no
    // guard.
    lua_remove(lua, -2);
}

// A stream's available() is what it knows to be left, 0 for one of unknown
// length (an HTTP body without a length): streams are read to their end.
void LuaTable::read(io::InputStream* in) { checkedState()->compile(in, INT_MAX, in->toString(), this); }

void LuaTable::readData(io::InputStream* in, LuaLimits const& limits) {
    LuaState* state = checkedState();
    // The memory limit becomes the stream byte count, capped at INT_MAX to fit the int the reader
    // takes.
    StreamReader reader(in, static_cast<int>(std::min<size_t>(limits.memory, INT_MAX)));
    state->loadData(reader, in->toString(), this, limits, true);
}

void LuaTable::readData(char const* text, int size, lang::String const& name, LuaLimits const& limits) {
    LuaState* state = checkedState();
    // A size of 0 or below gives an empty buffer.
    BufferReader reader(text, size > 0 ? static_cast<size_t>(size) : 0);
    state->loadData(reader, name, this, limits, true);
}

void LuaTable::readComputedData(char const* text, int size, lang::String const& name, LuaLimits const& limits) {
    LuaState* state = checkedState();
    BufferReader reader(text, size > 0 ? static_cast<size_t>(size) : 0);
    // This differs from readData only in the false passed as loadData's last argument.
    state->loadData(reader, name, this, limits, false);
}

void LuaTable::write(io::OutputStream* out, int indent, bool comma) const {
    LuaStackRestore guard(checkedState());
    pushSelf();
    lua_State* lua = m_state->lua();
    // TableWriter gets the table's absolute index. With comma set it writes the entries between
    // braces; without it, it writes them as the statements of a chunk that is held whole until it
    // is known to read back.
    TableWriter::write(lua, out, lua_gettop(lua), indent, comma);
}

void LuaTable::writeValue(io::OutputStream* out, int index, int indent) const {
    LuaStackRestore guard(checkedState());
    // The index refers to the caller's own stack, and TableWriter resolves a negative index
    // against it.
    TableWriter::writeValue(m_state->lua(), out, index, indent);
}

} // namespace lua

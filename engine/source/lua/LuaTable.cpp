#include <lua/LuaTable.h>

#include <lua/LuaException.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

#include "LuaNumber.h"
#include "SourceReader.h"

#include <io/ByteArrayOutputStream.h>
#include <io/InputStream.h>
#include <io/OutputStream.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <lua.hpp>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lua {

namespace {

// The string on top of the stack with all its bytes, zero bytes included.
lang::String topString(lua_State* lua) {
    size_t length = 0;
    char const* text = lua_tolstring(lua, -1, &length);
    lang::String value;
    value.assign(text, static_cast<unsigned>(length));
    return value;
}

// Deeper text would exceed the nesting that the interpreter's parser accepts.
int const MAX_WRITE_DEPTH = 100;
// A table shared at every level of a few dozen is written out in full each
// time it appears: a few hundred bytes of data text would make text without end.
int const MAX_WRITE_VALUES = 1 << 22;

bool isReserved(char const* word) {
    static char const* const reserved[] = {
        "and", "break", "do",  "else", "elseif", "end",    "false", "for",  "function", "if",   "in",
        "local", "nil", "not", "or",   "repeat", "return", "then",  "true", "until",    "while",
    };
    for (char const* r : reserved)
        if (std::strcmp(word, r) == 0)
            return true;
    return false;
}

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// A name of the script syntax, which can stand bare on the left of '='.
bool isName(char const* text) {
    if (!isNameStart(*text))
        return false;
    for (char const* c = text + 1; *c; ++c)
        if (!isNameStart(*c) && !(*c >= '0' && *c <= '9'))
            return false;
    return !isReserved(text);
}

int absoluteIndex(lua_State* lua, int index) {
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(lua) + index + 1 : index;
}

bool isSavable(int type) {
    return type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TTABLE;
}

// The shortest "%g" text of at least six digits that reads back as the same
// number; infinity and NaN as expressions, since the reader has no literal
// for them.
std::string numberText(lua_Number n) {
    if (std::isnan(n))
        return "0/0";
    if (std::isinf(n))
        return n > 0 ? "1/0" : "-1/0";
    char shortest[32];
    std::to_chars_result end = std::to_chars(shortest, shortest + sizeof(shortest), n, std::chars_format::scientific);
    int digits = 0;
    for (char const* c = shortest; c < end.ptr && *c != 'e'; ++c)
        digits += *c >= '0' && *c <= '9';
    char text[40];
    for (int precision = std::max(digits, 6);; ++precision) {
        std::snprintf(text, sizeof(text), "%.*g", precision, n);
        if (precision >= 17 || std::strtod(text, nullptr) == n)
            return text;
    }
}

// A string literal that gives back every byte and whose bytes never act as
// text of the chunk.
std::string quotedText(char const* text, size_t length) {
    std::string quoted = "\"";
    for (size_t i = 0; i < length; ++i) {
        switch (text[i]) {
        case '\\':
            quoted += "\\\\";
            break;
        case '"':
            quoted += "\\\"";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\0':
            // Three digits, so that a digit after it is not taken into the escape.
            quoted += "\\000";
            break;
        default:
            quoted += text[i];
            break;
        }
    }
    return quoted + "\"";
}

// Writes tables as a chunk of assignments. Named fields go in key order, not
// in the interpreter's traversal order, so that text read back and written
// again is the same text. The tables on the path from the top are remembered,
// so that a table that contains itself is refused instead of written forever.
class TableWriter {
public:
    TableWriter(lua_State* lua, io::OutputStream* out, std::vector<void const*> open = {})
        : m_lua(lua), m_out(out), m_open(std::move(open)) {}

    // Inside braces: the list run 1..n as bare values, then names, then every
    // other key in brackets. The top level (comma off) is a chunk of
    // assignments, where only names have a place.
    void entries(int table, int indent, bool comma) {
        if (m_open.empty()) {
            std::unordered_map<void const*, long long> sizes;
            if (countValues(table, 0, sizes) > MAX_WRITE_VALUES)
                lang::throwError(LuaException(lang::Format("Cannot write more than {0,d} values of a table",
                                                           static_cast<double>(MAX_WRITE_VALUES))));
        }
        enter(table);
        Fields fields = survey(table);
        if (!comma)
            refuseUnnamed(fields);
        Level level{table, indent, comma, false, false};
        for (int i = 1; i <= fields.listLength; ++i) {
            lua_rawgeti(m_lua, table, i);
            listValue(level);
            lua_pop(m_lua, 1);
        }
        for (const std::string& name : fields.names) {
            lua_pushlstring(m_lua, name.data(), name.size());
            keyedValue(level, false);
        }
        bracketFields(level, fields);
        m_open.pop_back();
    }

    void value(int index, int indent) {
        index = absoluteIndex(m_lua, index);
        switch (lua_type(m_lua, index)) {
        case LUA_TBOOLEAN:
            put(lua_toboolean(m_lua, index) ? "true" : "false");
            break;
        case LUA_TNUMBER:
            put(numberText(lua_tonumber(m_lua, index)));
            break;
        case LUA_TSTRING: {
            size_t length = 0;
            char const* text = lua_tolstring(m_lua, index, &length);
            put(quotedText(text, length));
            break;
        }
        case LUA_TTABLE:
            put("{\n");
            entries(index, indent + 4, true);
            put("\n");
            spaces(indent);
            put("}");
            break;
        default:
            put("nil");
            break;
        }
    }

private:
    struct Level {
        int table;
        int indent;
        bool comma;
        bool listWritten;
        bool fieldWritten;
    };

    // The keys of one table whose values can be saved, sorted where the text
    // depends on their order.
    struct Fields {
        int listLength = 0;
        std::vector<std::string> names;
        std::vector<std::string> otherStrings;
        std::vector<lua_Number> numbers;
        bool booleans[2] = {false, false};
        bool hasTableKey = false;
    };

    Fields survey(int table) {
        Fields fields;
        for (;; ++fields.listLength) {
            lua_rawgeti(m_lua, table, fields.listLength + 1);
            bool savable = isSavable(lua_type(m_lua, -1));
            lua_pop(m_lua, 1);
            if (!savable)
                break;
        }
        lua_pushnil(m_lua);
        while (lua_next(m_lua, table)) {
            if (isSavable(lua_type(m_lua, -1)))
                surveyKey(fields);
            lua_pop(m_lua, 1);
        }
        std::sort(fields.names.begin(), fields.names.end());
        std::sort(fields.otherStrings.begin(), fields.otherStrings.end());
        std::sort(fields.numbers.begin(), fields.numbers.end());
        return fields;
    }

    // The key below the value on top of the stack.
    void surveyKey(Fields& fields) {
        switch (lua_type(m_lua, -2)) {
        case LUA_TSTRING: {
            size_t length = 0;
            const char* key = lua_tolstring(m_lua, -2, &length);
            if (std::strcmp(key, "_G") == 0 && length == 2)
                break;
            bool name = std::strlen(key) == length && isName(key);
            (name ? fields.names : fields.otherStrings).push_back(std::string(key, length));
            break;
        }
        case LUA_TNUMBER: {
            lua_Number key = lua_tonumber(m_lua, -2);
            if (!(key >= 1 && key <= fields.listLength && key == std::floor(key)))
                fields.numbers.push_back(key);
            break;
        }
        case LUA_TBOOLEAN:
            fields.booleans[lua_toboolean(m_lua, -2)] = true;
            break;
        case LUA_TTABLE:
            fields.hasTableKey = true;
            break;
        }
    }

    void refuseUnnamed(const Fields& fields) {
        std::string key;
        if (fields.listLength > 0)
            key = "1";
        else if (!fields.numbers.empty())
            key = numberText(fields.numbers.front());
        else if (!fields.otherStrings.empty())
            key = quotedText(fields.otherStrings.front().data(), fields.otherStrings.front().size());
        else if (fields.booleans[0] || fields.booleans[1])
            key = fields.booleans[0] ? "false" : "true";
        else if (fields.hasTableKey)
            key = "(a table)";
        else
            return;
        lang::throwError(LuaException(lang::Format(
            "Cannot write the key {0} at the top level of a saved table, where only names can stand",
            lang::String(key.c_str()))));
    }

    void bracketFields(Level& level, const Fields& fields) {
        for (lua_Number key : fields.numbers) {
            lua_pushnumber(m_lua, key);
            keyedValue(level, true);
        }
        for (int b = 0; b < 2; ++b) {
            if (fields.booleans[b]) {
                lua_pushboolean(m_lua, b);
                keyedValue(level, true);
            }
        }
        for (const std::string& key : fields.otherStrings) {
            lua_pushlstring(m_lua, key.data(), key.size());
            keyedValue(level, true);
        }
        if (fields.hasTableKey)
            tableKeyFields(level);
    }

    // In the order of the keys' text, since their addresses order them
    // differently in every run.
    void tableKeyFields(Level& level) {
        lua_newtable(m_lua);
        int keys = lua_gettop(m_lua);
        std::vector<std::pair<std::string, int>> order;
        lua_pushnil(m_lua);
        while (lua_next(m_lua, level.table)) {
            bool savable = isSavable(lua_type(m_lua, -1));
            lua_pop(m_lua, 1);
            if (savable && lua_type(m_lua, -1) == LUA_TTABLE) {
                int n = static_cast<int>(order.size()) + 1;
                lua_pushvalue(m_lua, -1);
                lua_rawseti(m_lua, keys, n);
                io::ByteArrayOutputStream text(0);
                TableWriter(m_lua, &text, m_open).value(-1, 0);
                order.emplace_back(std::string(text.buffer().begin(), text.buffer().size()), n);
            }
        }
        std::sort(order.begin(), order.end());
        for (const std::pair<std::string, int>& key : order) {
            lua_rawgeti(m_lua, keys, key.second);
            keyedValue(level, true);
        }
        lua_pop(m_lua, 1);
    }

    void listValue(Level& level) {
        if (level.listWritten)
            put(",");
        else
            spaces(level.indent);
        value(-1, level.indent);
        level.listWritten = true;
    }

    // Writes the field whose key is on top of the stack and pops the key.
    void keyedValue(Level& level, bool bracket) {
        lua_pushvalue(m_lua, -1);
        lua_rawget(m_lua, level.table);
        if (isSavable(lua_type(m_lua, -1))) {
            if (level.listWritten && !level.fieldWritten)
                put(",\n");
            spaces(level.indent);
            if (bracket) {
                put("[");
                value(-2, level.indent);
                put("]");
            } else {
                put(lua_tostring(m_lua, -2));
            }
            put(" = ");
            value(-1, level.indent);
            put(level.comma ? ",\n" : "\n");
            level.fieldWritten = true;
        }
        lua_pop(m_lua, 2);
    }

    void enter(int table) {
        void const* id = lua_topointer(m_lua, table);
        for (void const* open : m_open)
            if (open == id)
                containsItself();
        checkRoom(static_cast<int>(m_open.size()));
        m_open.push_back(id);
    }

    [[noreturn]] static void containsItself() {
        lang::throwError(LuaException(lang::Format("Cannot write a table that contains itself")));
    }

    // Each level holds a table, keys and a value on the script stack.
    void checkRoom(int depth) {
        if (depth >= MAX_WRITE_DEPTH || !lua_checkstack(m_lua, 6))
            lang::throwError(LuaException(lang::Format("Cannot write tables nested deeper than {0} levels",
                                                       static_cast<double>(MAX_WRITE_DEPTH))));
    }

    // How many values writing the table gives, a shared table counted each
    // time it appears, found without writing anything: once per table.
    long long countValues(int table, int depth, std::unordered_map<void const*, long long>& sizes) {
        void const* id = lua_topointer(m_lua, table);
        auto known = sizes.find(id);
        if (known != sizes.end()) {
            if (known->second < 0)
                containsItself();
            return known->second;
        }
        checkRoom(depth);
        sizes[id] = -1;
        long long count = 0;
        lua_pushnil(m_lua);
        while (lua_next(m_lua, table)) {
            bool globals = lua_type(m_lua, -2) == LUA_TSTRING && std::strcmp(lua_tostring(m_lua, -2), "_G") == 0;
            if (isSavable(lua_type(m_lua, -2)) && isSavable(lua_type(m_lua, -1)) && !globals) {
                for (int index = -2; index <= -1; ++index) {
                    count += 1;
                    if (lua_type(m_lua, index) == LUA_TTABLE)
                        count += countValues(absoluteIndex(m_lua, index), depth + 1, sizes);
                }
                count = std::min(count, static_cast<long long>(MAX_WRITE_VALUES) + 1);
            }
            lua_pop(m_lua, 1);
        }
        sizes[id] = count;
        return count;
    }

    void spaces(int n) {
        static char const blanks[] = "                                ";
        for (; n > 0; n -= 32)
            put(blanks, n < 32 ? n : 32);
    }

    void put(const std::string& text) { put(text.data(), text.size()); }

    void put(char const* text) { put(text, std::strlen(text)); }

    void put(char const* bytes, size_t count) {
        if (count)
            m_out->write(bytes, static_cast<int>(count));
    }

    lua_State* m_lua;
    io::OutputStream* m_out;
    std::vector<void const*> m_open;
};

} // namespace

LuaTable::LuaTable() : m_state(nullptr), m_ref(-1) {}

LuaTable::LuaTable(LuaState* state) : m_state(state), m_ref(-1) {
    if (state) {
        lua_newtable(state->lua());
        m_ref = luaL_ref(state->lua(), LUA_REGISTRYINDEX);
    }
}

LuaTable::LuaTable(LuaTable const& other) : lang::Object(other), m_state(nullptr), m_ref(-1) { *this = other; }

LuaTable::~LuaTable() { dropReference(); }

LuaTable& LuaTable::operator=(LuaTable const& other) {
    LuaState* state = nullptr;
    int ref = -1;
    if (other.m_state && other.m_state->lua() && other.m_ref >= 0) {
        lua_State* lua = other.m_state->lua();
        lua_rawgeti(lua, LUA_REGISTRYINDEX, other.m_ref);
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
    lua_rawgeti(lua, LUA_REGISTRYINDEX, m_ref);
    if (key.name) {
        lua_pushstring(lua, key.name);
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

void LuaTable::fieldMismatch(Key key, int found, int expected) {
    lang::Formattable keyText = key.name ? lang::Formattable(key.name) : lang::Formattable(static_cast<double>(key.index));
    lang::throwError(LuaException(lang::Format("Tried to get value {0} from table, but type was {1} instead of {2}", keyText,
                                               LuaState::toString(static_cast<LuaState::Type>(found)),
                                               LuaState::toString(static_cast<LuaState::Type>(expected)))));
}

void LuaTable::store(Key key) {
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
    LuaStackRestore guard(checkedState());
    lua_State* lua = m_state->lua();
    pushSelf();
    int table = lua_gettop(lua);
    int count = 0;
    lua_pushnil(lua);
    while (lua_next(lua, table)) {
        ++count;
        lua_pop(lua, 1);
    }
    return count;
}

void LuaTable::pushMember(char const* name) const {
    lua_State* lua = checkedState()->lua();
    pushSelf();
    lua_pushstring(lua, name);
    lua_rawget(lua, -2);
    lua_remove(lua, -2);
}

// A stream's available() is what it knows to be left, 0 for one of unknown
// length (an HTTP body without a length): streams are read to their end.
void LuaTable::read(io::InputStream* in) { checkedState()->compile(in, INT_MAX, in->toString(), this); }

void LuaTable::readData(io::InputStream* in, LuaLimits const& limits) {
    LuaState* state = checkedState();
    StreamReader reader(in, static_cast<int>(std::min<size_t>(limits.memory, INT_MAX)));
    state->loadData(reader, in->toString(), this, limits);
}

void LuaTable::readData(char const* text, int size, lang::String const& name, LuaLimits const& limits) {
    LuaState* state = checkedState();
    BufferReader reader(text, size > 0 ? static_cast<size_t>(size) : 0);
    state->loadData(reader, name, this, limits);
}

void LuaTable::write(io::OutputStream* out, int indent, bool comma) const {
    LuaStackRestore guard(checkedState());
    pushSelf();
    TableWriter writer(m_state->lua(), out);
    writer.entries(lua_gettop(m_state->lua()), indent, comma);
}

void LuaTable::writeValue(io::OutputStream* out, int index, int indent) const {
    LuaStackRestore guard(checkedState());
    TableWriter writer(m_state->lua(), out);
    writer.value(index, indent);
}

} // namespace lua

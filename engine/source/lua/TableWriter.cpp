#include "TableWriter.h"

#include "datatext/TextScan.h"

#include <lua/LuaException.h>
#include <lua/LuaTable.h>

#include <io/OutputStream.h>
#include <lang/Format.h>
#include <lang/String.h>
#include <lang/throwError.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lua {

namespace {

// Deeper text would exceed the nesting that the interpreter's parser accepts.
int const MAX_WRITE_DEPTH = 100;
// Whatever the writer accepts reads back within LuaLimits' defaults: reading
// takes up to some 100 bytes of interpreter memory and 210 allocated for
// each value written (a key or a value; distinct short strings cost the
// most), and twice its bytes for a long string. A table shared at every
// level of a few dozen is written out in full each time it appears: a few
// hundred bytes of data text would otherwise make text without end.
int const MAX_WRITE_VALUES = 1 << 20;
// Saved tables are read back from files of at most 16 MiB and levels from
// 2 MiB: no longer text is ever read back, and a table shared a few million
// times under deep indentation would otherwise make gigabytes of it.
long long const MAX_WRITE_BYTES = LuaTable::MAX_TEXT;

// Lua 5.1 compiles each function of a chunk into at most 262143 constants
// and 250 registers, and its parser nests at most 200 levels, the calls under
// which the text is read included. The writer keeps its text well inside.
long long const FUNCTION_CONSTANTS = 250000;
int const FUNCTION_REGISTERS = 240;
int const SYNTAX_LEVELS = 190;
// List values between braces wait in registers until 50 are stored at once.
int const LIST_FLUSH = 50;
// A value that is no table takes up to three registers while it is computed
// (negative zero is -1/(1/0)).
int const SCALAR_REGISTERS = 3;
// A table written as a function of its own takes three levels of the
// parser's nesting; a group of statements in a function of its own two.
int const SPLIT_LEVELS = 3;
int const GROUP_LEVELS = 2;

bool isReserved(char const* word) {
    static char const* const reserved[] = {
        "and",   "break", "do",  "else", "elseif", "end",    "false", "for",  "function", "if",    "in",
        "local", "nil",   "not", "or",   "repeat", "return", "then",  "true", "until",    "while",
    };
    for (char const* r : reserved)
        if (r[0] == word[0] && std::strcmp(word, r) == 0)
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
// number; infinity, NaN and negative zero as expressions, since the reader
// has no literal for them. The reader keeps one constant for 0 and -0 in a
// function, so no text may make -0 a constant: 1/0 then divides by the
// first zero written, which is +0.
std::string numberText(lua_Number n) {
    if (std::isnan(n))
        return "0/0";
    if (std::isinf(n))
        return n > 0 ? "1/0" : "-1/0";
    if (n == 0 && std::signbit(n))
        return "-1/(1/0)";
    char text[40];
    // Whole numbers of up to six digits, the most common, print as integers.
    if (n > -1e6 && n < 1e6 && n == std::floor(n)) {
        std::to_chars_result end = std::to_chars(text, text + sizeof(text), static_cast<int>(n));
        return std::string(text, end.ptr);
    }
    std::to_chars_result end = std::to_chars(text, text + sizeof(text), n, std::chars_format::scientific);
    int digits = 0;
    for (char const* c = text; c < end.ptr && *c != 'e'; ++c)
        digits += *c >= '0' && *c <= '9';
    // Rounded to at least as many digits as the shortest text, "%g" reads back
    // as n; the check stays for the boundaries of binary exponents.
    for (int precision = std::max(digits, 6);; ++precision) {
        end = std::to_chars(text, text + sizeof(text), n, std::chars_format::general, precision);
        double back = 0;
        std::from_chars(text, end.ptr, back);
        if (precision >= 17 || back == n)
            return std::string(text, end.ptr);
    }
}

// The constants that numberText's text adds to its function.
int numberConstants(lua_Number n) {
    if (std::isnan(n))
        return 1;
    if (std::isinf(n))
        return 2;
    return n == 0 && std::signbit(n) ? 3 : 1;
}

// Appends a string literal that gives back every byte and whose bytes never
// act as text of the chunk.
void appendQuoted(std::string& to, char const* text, size_t length) {
    to += '"';
    size_t plain = 0;
    for (size_t i = 0; i < length; ++i) {
        char const* escape = nullptr;
        switch (text[i]) {
        case '\\':
            escape = "\\\\";
            break;
        case '"':
            escape = "\\\"";
            break;
        case '\n':
            escape = "\\n";
            break;
        case '\r':
            escape = "\\r";
            break;
        case '\0':
            // Three digits, so that a digit after it is not taken into the escape.
            escape = "\\000";
            break;
        default:
            continue;
        }
        to.append(text + plain, i - plain);
        to += escape;
        plain = i + 1;
    }
    to.append(text + plain, length - plain);
    to += '"';
}

// A string key by its bytes in the interpreter, which the slots keep alive,
// ordered by its bytes; the first sixteen, packed, settle most comparisons
// without reaching the text.
struct StringKey {
    uint64_t first[2];
    char const* text;
    size_t length;
    int slot;

    StringKey(char const* key, size_t size, int slotNumber) : first{0, 0}, text(key), length(size), slot(slotNumber) {
        for (size_t i = 0; i < 16; ++i)
            first[i / 8] = first[i / 8] << 8 | (i < size ? static_cast<unsigned char>(key[i]) : 0);
    }

    bool operator<(const StringKey& other) const {
        if (first[0] != other.first[0])
            return first[0] < other.first[0];
        if (first[1] != other.first[1])
            return first[1] < other.first[1];
        if (length <= 16 || other.length <= 16)
            return length < other.length;
        int order = std::memcmp(text + 16, other.text + 16, std::min(length, other.length) - 16);
        return order < 0 || (order == 0 && length < other.length);
    }
};

} // namespace

// What a key or a value takes when written between braces, the tables in it
// included; for a table, found once before anything is written.
struct TableWriter::Shape {
    // Keys and values written, a shared table counted each time it appears.
    long long values = 1;
    // Constants it adds to its function, at most.
    long long constants = 0;
    // Registers its function holds for it at once, at most.
    int registers = SCALAR_REGISTERS;
    // Tables nested in it, itself included.
    int depth = 0;

    // Between braces it leaves room in a statement of a fresh function.
    bool fitsBraces() const { return constants <= FUNCTION_CONSTANTS / 2 && registers <= FUNCTION_REGISTERS - 2; }
};

// The entries of one table that are written, in the order of the text: the
// list run read from the table, the others by their slots.
struct TableWriter::Fields {
    int listLength = 0;
    int firstSlot = 0;
    std::vector<StringKey> names;
    std::vector<StringKey> otherStrings;
    std::vector<std::pair<lua_Number, int>> numbers;
    int booleans[2] = {0, 0};
    std::vector<int> tableKeys;
};

// What the writers of one text share: the shapes of its tables, and a table
// on the stack whose slots hold the entries of the tables being written, each
// level's above its parent's (slot s: key at 2s - 1, value at 2s), so that
// writing an entry needs no lookup by its key. The fields of each level are
// kept for the next table at that level, with the room they grew.
struct TableWriter::Writing {
    explicit Writing(lua_State* lua) {
        lua_newtable(lua);
        slots = lua_gettop(lua);
        lua_pushliteral(lua, "_G");
        globalsKey = lua_gettop(lua);
    }

    // Tables holding tables; one holding none is measured again where needed,
    // since it cannot contain itself and the writing visits it then anyway.
    std::unordered_map<void const*, Shape> shapes;
    int slots = 0;
    int slotsUsed = 0;
    // The string "_G", on the stack: the key under which the interpreter's
    // globals hold themselves.
    int globalsKey = 0;
    // Bytes handed to the stream, and bytes of keys' and values' text made
    // to order table keys (each of them also in the text).
    long long written = 0;
    long long ordering = 0;
    // The text of a chunk stays with the writer until it is whole.
    bool held = false;
    std::deque<Fields> levels;
    size_t levelsUsed = 0;
};

// Statements of the chunk (fields are globals) or of a table written as a
// function of its own (fields of its parameter t).
struct TableWriter::Block {
    bool chunk;
    int indent;
    // The parser's nesting at a statement of the block.
    int levels;
    // Constants of the function the statements go into now.
    long long constants = 0;
    bool grouped = false;
    // A statement stands before: a group must follow a ';'.
    bool written = false;
};

void TableWriter::write(lua_State* lua, io::OutputStream* out, int table, int indent, bool comma) {
    Writing writing(lua);
    TableWriter writer(lua, out, writing);
    writer.survey(table);
    if (comma) {
        writer.braces(table, indent);
    } else {
        // A chunk is held whole until it is known to read back.
        writing.held = true;
        writer.chunk(table, indent);
        writer.checkReadable();
    }
    writer.flush();
}

void TableWriter::writeValue(lua_State* lua, io::OutputStream* out, int index, int indent) {
    index = absoluteIndex(lua, index);
    Writing writing(lua);
    TableWriter writer(lua, out, writing);
    writer.survey(index);
    writer.value(index, indent);
    writer.flush();
}

TableWriter::TableWriter(lua_State* lua, io::OutputStream* out, Writing& writing)
    : m_lua(lua), m_out(out), m_writing(writing) {}

// Finds the shape of every table in the value at index: refuses, before
// anything is written, a table that contains itself, nesting past
// MAX_WRITE_DEPTH and text of more than MAX_WRITE_VALUES values.
void TableWriter::survey(int index) {
    if (itemShape(absoluteIndex(m_lua, index), 0).values > MAX_WRITE_VALUES)
        lang::throwError(LuaException(
            lang::Format("Cannot write more than {0,d} values of a table", static_cast<double>(MAX_WRITE_VALUES))));
}

// The table's fields as the statements of a chunk, where only names have a place.
void TableWriter::chunk(int table, int indent) {
    Fields& fields = entriesOf(table);
    refuseUnnamed(fields);
    Block block{true, indent, 1};
    statements(table, fields, block);
}

// The table's entries between braces: the list run 1..n as bare values,
// then names, then every other key in brackets.
void TableWriter::braces(int table, int indent) {
    Fields& fields = entriesOf(table);
    bool listWritten = false;
    bool fieldWritten = false;
    eachEntry(table, fields, [&](KeyKind kind) {
        if (kind == KEY_LIST) {
            if (listWritten)
                put(",");
            else
                spaces(indent);
            inlineValue(-1, indent);
            listWritten = true;
            return;
        }
        if (listWritten && !fieldWritten)
            put(",\n");
        spaces(indent);
        keyText(kind, [&] { inlineValue(-2, indent); });
        put(" = ");
        inlineValue(-1, indent);
        put(",\n");
        fieldWritten = true;
    });
}

// A value at the level of a statement.
void TableWriter::value(int index, int indent) { item(absoluteIndex(m_lua, index), indent, 1); }

// Hands the text written so far to the stream.
void TableWriter::flush() {
    long long total = m_writing.written + static_cast<long long>(m_text.size());
    refuseBytes(total);
    if (!m_text.empty())
        m_out->write(m_text.data(), static_cast<int>(m_text.size()));
    m_writing.written = total;
    m_text.clear();
}

// A block of text is ready: the stream takes it, or for a text that orders
// keys or that is held, its length is checked.
void TableWriter::blockReady() {
    if (!m_out)
        refuseBytes(m_writing.ordering + static_cast<long long>(m_text.size()));
    else if (m_writing.held)
        refuseBytes(static_cast<long long>(m_text.size()));
    else
        flush();
}

// What the reader would refuse before compiling: keys that crowd the
// interpreter's hash chains.
void TableWriter::checkReadable() {
    refuseBytes(static_cast<long long>(m_text.size()));
    TextRefusal refusal = scanDataText(m_text.data(), m_text.size());
    if (refusal)
        lang::throwError(
            LuaException(lang::Format("Cannot write a table that {0}", lang::String(refusal.reason.c_str()))));
}

void TableWriter::refuseBytes(long long bytes) {
    if (bytes > MAX_WRITE_BYTES)
        lang::throwError(LuaException(lang::Format("Cannot write more than {0,d} bytes of text for a table",
                                                   static_cast<double>(MAX_WRITE_BYTES))));
}

TableWriter::Shape TableWriter::itemShape(int index, int depth) {
    Shape shape;
    switch (lua_type(m_lua, index)) {
    case LUA_TNUMBER:
        shape.constants = numberConstants(lua_tonumber(m_lua, index));
        break;
    case LUA_TTABLE: {
        Shape table = tableShape(index, depth + 1);
        shape = table;
        shape.values = 1 + table.values;
        break;
    }
    default:
        shape.constants = 1;
        break;
    }
    return shape;
}

// A table's own shape counts its keys and values, not itself.
TableWriter::Shape TableWriter::tableShape(int table, int depth) {
    void const* address = lua_topointer(m_lua, table);
    std::unordered_map<void const*, Shape>::iterator known = m_writing.shapes.find(address);
    if (known != m_writing.shapes.end()) {
        if (known->second.values < 0)
            lang::throwError(LuaException(lang::Format("Cannot write a table that contains itself")));
        return known->second;
    }
    if (depth > MAX_WRITE_DEPTH || !lua_checkstack(m_lua, 8))
        lang::throwError(LuaException(
            lang::Format("Cannot write tables nested deeper than {0} levels", static_cast<double>(MAX_WRITE_DEPTH))));
    // Entered before the first table within: until it is known, a table
    // met again contains itself. Stays valid while the map grows.
    Shape* entered = nullptr;
    int listLength = savableRun(table);
    long long values = 0;
    long long constants = 0;
    int registers = 1;
    int nested = 1;
    lua_pushnil(m_lua);
    while (lua_next(m_lua, table)) {
        if (isEntry()) {
            if (!entered && (lua_type(m_lua, -2) == LUA_TTABLE || lua_type(m_lua, -1) == LUA_TTABLE)) {
                entered = &m_writing.shapes[address];
                entered->values = -1;
            }
            Shape key = itemShape(absoluteIndex(m_lua, -2), depth);
            Shape value = itemShape(absoluteIndex(m_lua, -1), depth);
            int list = listPosition(listLength);
            values = std::min(values + key.values + value.values, MAX_WRITE_VALUES + 1LL);
            nested = std::max(nested, 1 + std::max(key.depth, value.depth));
            // A list value stands with those waiting before it; a keyed
            // value with the list's last ones, and its key.
            int waiting = list > 0 ? (list - 1) % LIST_FLUSH : listLength % LIST_FLUSH;
            int held = list > 0 ? value.registers : std::max(key.registers, 1 + value.registers);
            registers = std::min(std::max(registers, 1 + waiting + held), FUNCTION_REGISTERS + 1);
            constants += (list > 0 ? 0 : key.constants) + value.constants;
            constants = std::min(constants, FUNCTION_CONSTANTS + 1);
            // Refused whatever follows: stopping here bounds the work of
            // measuring a large table met many times.
            if (values > MAX_WRITE_VALUES) {
                lua_pop(m_lua, 2);
                break;
            }
        }
        lua_pop(m_lua, 1);
    }
    Shape shape{values, constants, registers, nested};
    if (entered)
        *entered = shape;
    return shape;
}

// Whether the key and value on top of the stack are an entry that is
// written: not the globals' own "_G", which is the interpreter's; any other
// "_G" is data.
bool TableWriter::isEntry() {
    return isSavable(lua_type(m_lua, -2)) && isSavable(lua_type(m_lua, -1)) &&
           !(lua_rawequal(m_lua, -2, m_writing.globalsKey) && lua_rawequal(m_lua, -1, LUA_GLOBALSINDEX));
}

// The place in the list run of the key below the value on top, or 0.
int TableWriter::listPosition(int listLength) {
    if (lua_type(m_lua, -2) != LUA_TNUMBER)
        return 0;
    lua_Number key = lua_tonumber(m_lua, -2);
    return key >= 1 && key <= listLength && key == std::floor(key) ? static_cast<int>(key) : 0;
}

// Keys 1..n whose values can be saved.
int TableWriter::savableRun(int table) {
    int length = 0;
    for (;; ++length) {
        lua_rawgeti(m_lua, table, length + 1);
        bool savable = isSavable(lua_type(m_lua, -1));
        lua_pop(m_lua, 1);
        if (!savable)
            return length;
    }
}

// Holds its fields and slots until eachEntry has visited the entries.
TableWriter::Fields& TableWriter::entriesOf(int table) {
    checkStack();
    if (m_writing.levelsUsed == m_writing.levels.size())
        m_writing.levels.emplace_back();
    Fields& fields = m_writing.levels[m_writing.levelsUsed++];
    fields.names.clear();
    fields.otherStrings.clear();
    fields.numbers.clear();
    fields.booleans[0] = fields.booleans[1] = 0;
    fields.tableKeys.clear();
    fields.listLength = savableRun(table);
    fields.firstSlot = m_writing.slotsUsed + 1;
    int& slot = m_writing.slotsUsed;
    lua_pushnil(m_lua);
    while (lua_next(m_lua, table)) {
        if (isEntry() && addKey(fields, slot + 1)) {
            ++slot;
            lua_pushvalue(m_lua, -2);
            lua_rawseti(m_lua, m_writing.slots, 2 * slot - 1);
            lua_pushvalue(m_lua, -1);
            lua_rawseti(m_lua, m_writing.slots, 2 * slot);
        }
        lua_pop(m_lua, 1);
    }
    std::sort(fields.names.begin(), fields.names.end());
    std::sort(fields.otherStrings.begin(), fields.otherStrings.end());
    std::sort(fields.numbers.begin(), fields.numbers.end());
    if (!fields.tableKeys.empty())
        sortTableKeys(fields);
    return fields;
}

// Files the key below the value on top of the stack under the slot;
// false for a key of the list run.
bool TableWriter::addKey(Fields& fields, int slot) {
    switch (lua_type(m_lua, -2)) {
    case LUA_TSTRING: {
        size_t length = 0;
        const char* key = lua_tolstring(m_lua, -2, &length);
        bool name = std::strlen(key) == length && isName(key);
        (name ? fields.names : fields.otherStrings).emplace_back(key, length, slot);
        return true;
    }
    case LUA_TNUMBER: {
        lua_Number key = lua_tonumber(m_lua, -2);
        if (key >= 1 && key <= fields.listLength && key == std::floor(key))
            return false;
        fields.numbers.emplace_back(key, slot);
        return true;
    }
    case LUA_TBOOLEAN:
        fields.booleans[lua_toboolean(m_lua, -2)] = slot;
        return true;
    default:
        fields.tableKeys.push_back(slot);
        return true;
    }
}

// In the order of the keys' text, since their addresses order them
// differently in every run; keys of one text by their values' text.
void TableWriter::sortTableKeys(Fields& fields) {
    std::vector<std::pair<std::string, int>> order;
    for (int slot : fields.tableKeys)
        order.emplace_back(slotText(2 * slot - 1), slot);
    std::sort(order.begin(), order.end());
    for (size_t i = 0, j; i < order.size(); i = j) {
        for (j = i + 1; j < order.size() && order[j].first == order[i].first;)
            ++j;
        if (j - i == 1)
            continue;
        std::vector<std::pair<std::string, int>> byValue;
        for (size_t k = i; k < j; ++k)
            byValue.emplace_back(slotText(2 * order[k].second), order[k].second);
        std::sort(byValue.begin(), byValue.end());
        for (size_t k = i; k < j; ++k)
            order[k].second = byValue[k - i].second;
    }
    for (size_t i = 0; i < order.size(); ++i)
        fields.tableKeys[i] = order[i].second;
}

// The text of the key or value in a slot, written inline.
std::string TableWriter::slotText(int slot) {
    lua_rawgeti(m_lua, m_writing.slots, slot);
    TableWriter text(m_lua, nullptr, m_writing);
    text.inlineValue(-1, 0);
    lua_pop(m_lua, 1);
    m_writing.ordering += static_cast<long long>(text.m_text.size());
    refuseBytes(m_writing.ordering);
    return std::move(text.m_text);
}

void TableWriter::refuseUnnamed(const Fields& fields) {
    std::string key;
    if (fields.listLength > 0)
        key = "1";
    else if (!fields.numbers.empty())
        key = numberText(fields.numbers.front().first);
    else if (!fields.otherStrings.empty())
        appendQuoted(key, fields.otherStrings.front().text, fields.otherStrings.front().length);
    else if (fields.booleans[0] || fields.booleans[1])
        key = fields.booleans[0] ? "false" : "true";
    else if (!fields.tableKeys.empty())
        key = "(a table)";
    else
        return;
    lang::throwError(LuaException(
        lang::Format("Cannot write the key {0} at the top level of a saved table, where only names can stand",
                     lang::String(key.c_str()))));
}

// Pushes each entry of the table in the order of the text, its key below
// its value, for visit(kind); pops both afterwards. Frees the slots.
template <class Visit>
void TableWriter::eachEntry(int table, const Fields& fields, Visit visit) {
    for (int i = 1; i <= fields.listLength; ++i) {
        lua_pushinteger(m_lua, i);
        lua_rawgeti(m_lua, table, i);
        visitEntry(KEY_LIST, visit);
    }
    for (const StringKey& name : fields.names)
        slotEntry(name.slot, KEY_NAME, visit);
    for (const std::pair<lua_Number, int>& key : fields.numbers)
        slotEntry(key.second, KEY_BRACKET, visit);
    for (int slot : fields.booleans)
        if (slot)
            slotEntry(slot, KEY_BRACKET, visit);
    for (const StringKey& key : fields.otherStrings)
        slotEntry(key.slot, KEY_BRACKET, visit);
    for (int slot : fields.tableKeys)
        slotEntry(slot, KEY_BRACKET, visit);
    m_writing.slotsUsed = fields.firstSlot - 1;
    --m_writing.levelsUsed;
}

template <class Visit>
void TableWriter::slotEntry(int slot, KeyKind kind, Visit& visit) {
    lua_rawgeti(m_lua, m_writing.slots, 2 * slot - 1);
    lua_rawgeti(m_lua, m_writing.slots, 2 * slot);
    visitEntry(kind, visit);
}

template <class Visit>
void TableWriter::visitEntry(KeyKind kind, Visit& visit) {
    visit(kind);
    lua_pop(m_lua, 2);
}

// Writes the key on top of the stack as it stands before " = ": a name,
// or key() in brackets.
template <class Bracketed>
void TableWriter::keyText(KeyKind kind, Bracketed key) {
    if (kind == KEY_NAME) {
        put(lua_tostring(m_lua, -2));
        return;
    }
    put("[");
    key();
    put("]");
}

void TableWriter::statements(int table, const Fields& fields, Block& block) {
    eachEntry(table, fields, [&](KeyKind kind) {
        Shape key = kind == KEY_BRACKET ? itemShape(absoluteIndex(m_lua, -2), 0) : Shape();
        Shape value = itemShape(absoluteIndex(m_lua, -1), 0);
        long long constants = (kind == KEY_LIST ? numberConstants(lua_tonumber(m_lua, -2)) : 0) +
                              (kind == KEY_NAME ? 1 : 0) + (key.fitsBraces() ? key.constants : 0) +
                              (value.fitsBraces() ? value.constants : 0);
        if (block.constants + constants > FUNCTION_CONSTANTS)
            openGroup(block);
        block.constants += constants;
        int indent = block.indent + (block.grouped ? 4 : 0);
        int levels = block.levels + (block.grouped ? GROUP_LEVELS : 0);
        spaces(indent);
        if (!block.chunk)
            put(kind == KEY_NAME ? "t." : "t");
        keyText(kind, [&] { item(absoluteIndex(m_lua, -2), indent, levels); });
        put(" = ");
        item(absoluteIndex(m_lua, -1), indent, levels);
        put("\n");
        block.written = true;
    });
    if (block.grouped) {
        spaces(block.indent);
        put("end)()\n");
    }
}

void TableWriter::openGroup(Block& block) {
    if (block.grouped) {
        spaces(block.indent);
        put("end)()\n");
    }
    spaces(block.indent);
    put(block.written ? ";(function()\n" : "(function()\n");
    block.grouped = true;
    block.written = true;
    block.constants = 0;
}

// A key or a value of a statement at the parser's nesting levels.
void TableWriter::item(int index, int indent, int levels) {
    if (lua_type(m_lua, index) != LUA_TTABLE) {
        inlineValue(index, indent);
        return;
    }
    Shape shape = itemShape(index, 0);
    int needed = shape.fitsBraces() ? shape.depth : SPLIT_LEVELS;
    if (levels + needed > SYNTAX_LEVELS)
        lang::throwError(LuaException(lang::Format("Cannot write tables nested too deeply to be read back")));
    if (shape.fitsBraces()) {
        inlineValue(index, indent);
        return;
    }
    Fields& fields = entriesOf(index);
    put("(function(t)\n");
    Block body{false, indent + 4, levels + SPLIT_LEVELS};
    statements(index, fields, body);
    spaces(indent + 4);
    put("return t\n");
    spaces(indent);
    put("end)({})");
}

// A value where it stands: tables between braces.
void TableWriter::inlineValue(int index, int indent) {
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
        appendQuoted(m_text, text, length);
        break;
    }
    case LUA_TTABLE:
        put("{\n");
        braces(index, indent + 4);
        put("\n");
        spaces(indent);
        put("}");
        break;
    default:
        put("nil");
        break;
    }
}

// Each level holds a table, keys and a value on the script stack.
void TableWriter::checkStack() {
    if (!lua_checkstack(m_lua, 8))
        lang::throwError(LuaException(
            lang::Format("Cannot write tables nested deeper than {0} levels", static_cast<double>(MAX_WRITE_DEPTH))));
}

} // namespace lua

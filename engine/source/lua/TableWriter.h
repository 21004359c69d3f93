#pragma once

#include <lua.hpp>

#include <cstddef>
#include <string>

namespace io {
class OutputStream;
}

namespace lua {

// Writes tables as a chunk of assignments. Named fields go in key order, not
// in the interpreter's traversal order, so that text read back and written
// again is the same text.
//
// A table is written between braces when its function can hold it. One that
// it cannot is written as a function of its own that fills its parameter t
// with statements and returns it, and when the statements of one function
// would hold too many constants they go on in groups, functions of their own
// called at once. Each group follows a ';' so that the reader never takes it
// as the arguments of a call before it.
class TableWriter {
public:
    // The table at an absolute stack index as LuaTable::write writes it, and
    // throws as it says. Leaves two values of its own on the stack: the caller
    // restores it.
    static void write(lua_State* lua, io::OutputStream* out, int table, int indent, bool comma);
    // The value at a stack index as LuaTable::writeValue writes it; the stack
    // as write leaves it.
    static void writeValue(lua_State* lua, io::OutputStream* out, int index, int indent);

private:
    struct Shape;
    struct Fields;
    struct Writing;
    struct Block;
    enum KeyKind { KEY_LIST, KEY_NAME, KEY_BRACKET };

    TableWriter(lua_State* lua, io::OutputStream* out, Writing& writing);

    // Defined and called in TableWriter.cpp alone; inline, so that the
    // compiler weighs folding them into their callers as for file-local
    // functions (some 3% fewer instructions in writing a saved table).
    inline void survey(int index);
    inline void chunk(int table, int indent);
    inline void braces(int table, int indent);
    inline void value(int index, int indent);
    inline void flush();
    inline void refuseBytes(long long bytes);
    void checkReadable();
    // Called by put below, in every file that reads this header.
    void blockReady();

    inline Shape itemShape(int index, int depth);
    inline Shape tableShape(int table, int depth);
    inline bool isEntry();
    inline int listPosition(int listLength);
    inline int savableRun(int table);
    inline Fields& entriesOf(int table);
    inline bool addKey(Fields& fields, int slot);
    inline void sortTableKeys(Fields& fields);
    inline std::string slotText(int slot);
    inline void refuseUnnamed(const Fields& fields);
    template <class Visit>
    void eachEntry(int table, const Fields& fields, Visit visit);
    template <class Visit>
    void slotEntry(int slot, KeyKind kind, Visit& visit);
    template <class Visit>
    void visitEntry(KeyKind kind, Visit& visit);
    template <class Bracketed>
    void keyText(KeyKind kind, Bracketed key);
    inline void statements(int table, const Fields& fields, Block& block);
    inline void openGroup(Block& block);
    inline void item(int index, int indent, int levels);
    inline void inlineValue(int index, int indent);
    inline void checkStack();

    void spaces(int n) { m_text.append(static_cast<size_t>(n), ' '); }

    void put(const std::string& text) { m_text += text; }

    void put(char const* text) {
        m_text += text;
        if (m_text.size() >= FLUSH_SIZE)
            blockReady();
    }

    // The stream takes the text in blocks of about this size.
    static size_t const FLUSH_SIZE = 1 << 16;

    lua_State* m_lua;
    io::OutputStream* m_out;
    Writing& m_writing;
    std::string m_text;
};

} // namespace lua

#pragma once

#include <lang/Object.h>
#include <lang/String.h>
#include <lua/LuaLimits.h>

namespace io {
class InputStream;
class OutputStream;
} // namespace io

namespace lua {

class LuaState;

// A handle of one script table, held in the interpreter's registry for as
// long as the handle exists; each copy holds its own reference. Field access
// is raw: metatables are neither consulted nor triggered. The getters throw
// LuaException "Tried to get value {0} from table, but type was {1} instead of
// {2}" when the value is not exactly of the kind asked for; the is-tests never
// throw. Using an empty handle for anything but assignment throws LuaException.
class LuaTable : public lang::Object {
public:
    // The most bytes of text write() writes for one table.
    static constexpr long long MAX_TEXT = 16 << 20;

    LuaTable();
    // A new empty table; a null state gives an empty handle.
    explicit LuaTable(LuaState* state);
    LuaTable(LuaTable const& other);
    ~LuaTable();
    LuaTable& operator=(LuaTable const& other);

    // The state the table lives in; null for an empty handle.
    LuaState* getState() const { return m_state; }

    bool isBoolean(int index) const;
    bool isBoolean(char const* name) const;
    bool isTable(int index) const;
    bool isTable(lang::String const& name) const;
    bool isTable(char const* name) const;
    bool isNumber(int index) const;
    bool isNumber(lang::String const& name) const;
    bool isNumber(char const* name) const;
    bool isString(char const* name) const;

    bool getBoolean(int index) const;
    bool getBoolean(char const* name) const;
    float getNumber(int index) const;
    float getNumber(lang::String const& name) const;
    float getNumber(char const* name) const;
    lang::String getString(int index) const;
    lang::String getString(char const* name) const;
    LuaTable getTable(int index) const;
    LuaTable getTable(lang::String const& name) const;
    LuaTable getTable(char const* name) const;

    void setBoolean(char const* name, bool value);
    void setBoolean(lang::String const& name, bool value);
    void setNumber(char const* name, float value);
    void setNumber(int index, float value);
    // A null text stores nil.
    void setString(char const* name, char const* value);
    void setString(char const* name, lang::String const& value);
    void setString(int index, lang::String const& value);
    // A null pointer or an empty handle stores nil.
    void setTable(char const* name, LuaTable const* value);
    void setTable(char const* name, LuaTable const& value);
    void setTable(lang::String const& name, LuaTable const& value);
    void setTable(int index, LuaTable const& value);
    void remove(lang::String const& name);

    // Number of key-value pairs, all keys counted.
    int size() const;

    // Pushes the value under the name (nil when absent); the caller pops it.
    void pushMember(char const* name) const;

    // Makes the handle hold a new empty table, with room for that many keys
    // other than 1..n, in place of its table: cheaper than assigning it a new
    // handle, which takes a registry reference and lets one go.
    void renew(int keys);

    // Runs the stream to its end as one source chunk with this table as its
    // environment, so its assignments land here. Throws as LuaState::compile.
    // For the shipped game's own scripts: outside data goes through readData.
    void read(io::InputStream* in);

    // Reads data from outside: saved tables and other state of the user's
    // folder. The text is a chunk of assignments, as write() makes them, or
    // as writers that printed numbers with "%g" made them (inf and nan are
    // names of no value: such fields are absent, whether inf or nan is their
    // value or their key, and so is a field whose key is NaN, [0/0] = 1,
    // which the interpreter would not store). It is scanned whole before
    // it is compiled, and must be table text whose keys do not crowd the
    // interpreter's hash chains (scanDataText); it compiles as source text
    // only, and its code must only build values (no jump, loop, comparison,
    // concatenation, call but of a function it has just made; see
    // checkDataCode): each instruction then runs at most once, in time linear
    // in the text's size, so no clock is needed. It runs in an empty
    // environment that has no globals, within the limits of instructions,
    // memory and allocation (see LuaLimits for the defaults; its clock is not
    // looked at); then its top-level fields are stored in this table,
    // replacing fields of the same names. Anything else fails: a precompiled
    // chunk, a text refused by the scan, a syntax error, code that does more
    // than build values, a script error and a limit passed all throw
    // LuaException and leave this table as it was. The interpreter stays fit
    // for use. Stream errors pass through unchanged.
    //
    // The stream form reads the stream to its end, under its toString() name:
    // a text longer than the memory limit fails as a run that passes it. The
    // buffer form reads size bytes of text under the given name.
    void readData(io::InputStream* in, LuaLimits const& limits = LuaLimits());
    void readData(char const* text, int size, lang::String const& name, LuaLimits const& limits = LuaLimits());

    // Reads data that its text may compute with code of any kind (level
    // files): as readData, but the scan only follows the chains of its
    // constants (scanCodeText), there is no check of the code, and no methods
    // on string values while it runs. Only the limits bound it, its clock and
    // largest block included (LuaLimits::milliseconds, block), and a result
    // that holds anything but booleans, numbers, strings and tables (a
    // function, at any depth) or a table whose keys crowd the interpreter's
    // hash chains is refused.
    void readComputedData(char const* text, int size, lang::String const& name, LuaLimits const& limits);

    // Writes the table as a chunk of assignments that read() and readData()
    // turn back into the same fields: strings, booleans, tables and numbers,
    // each number in the shortest text that reads back as the same value.
    // Entries whose key or value is of another kind (functions, userdata) are
    // skipped, and so is the globals' own "_G" (whose value is the globals
    // table) at any depth; any other "_G" is data. Top level: indent 0, comma off; with
    // the comma on, the entries as they stand between braces. A table too
    // large for one function of the interpreter (about 125,000 fields, or
    // lists nested with 50 values before their inner tables) is written as
    // functions that fill it piece by piece. Throws LuaException, before
    // anything is written, for a top-level key that is not a name (a chunk
    // has no place for it), a table that contains itself, nesting past 100
    // levels, more than 1048576 values (keys and values, a table shared by
    // several counted each time), text past MAX_TEXT and, at the top level,
    // whose text is held whole until then, a table that readData would refuse
    // for its keys; and, with the comma on, part way for tables nested too
    // deeply in pieces for the reader's parser and for text past MAX_TEXT
    // (what the stream has taken by then stays: write to a buffer). Whatever
    // it writes at the top level, readData reads back within its default
    // limits. Stream errors pass.
    void write(io::OutputStream* out, int indent, bool comma) const;
    // Writes the value at a stack index of the handle's state as value text.
    void writeValue(io::OutputStream* out, int index, int indent) const;

protected:
    LuaState* m_state;
    int m_ref;

    // Throws LuaException for a handle that holds no table.
    LuaState* checkedState() const {
        if (!m_state || m_ref < 0)
            emptyHandle();
        return m_state;
    }
    void pushSelf() const;

private:
    friend class LuaState;
    friend class LuaStackTable;

    // A string key, or the integer key when name is null.
    struct Key {
        char const* name;
        int index;
    };

    LuaTable(LuaState* state, int ref) : m_state(state), m_ref(ref) {}

    int pushField(Key key) const;
    void checkField(Key key, int expected) const;
    [[noreturn]] static void emptyHandle();
    [[noreturn]] static void fieldMismatch(Key key, int found, int expected);
    void store(Key key);
    void dropReference();
};

} // namespace lua

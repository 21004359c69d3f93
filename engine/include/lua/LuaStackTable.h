#pragma once

#include <lang/String.h>

#include <cstring>

struct lua_State;

namespace lua {

class LuaKeptName;
class LuaState;
class LuaTable;

// A field name pushed once onto the script stack, for native work that uses
// it on many tables: a stack table then copies the slot instead of looking
// the text up in the interpreter's string table again. It lives, like a stack
// table, until the LuaStackRestore made before it puts the top back.
class LuaStackName {
public:
    LuaStackName(LuaState* state, char const* text);
    // The kept name's text, pushed with a registry read.
    LuaStackName(LuaState* state, LuaKeptName const& name);

private:
    friend class LuaStackTable;
    char const* m_text;
    int m_index;
};

// A field name kept in the interpreter's registry while the handle lives, for
// native work that uses the same few names again and again (every contact of
// a physics step): a stack table pushes it with a registry read instead of
// looking the text up in the interpreter's string table, and it takes no
// stack slot. The state must outlive it. Main thread only.
class LuaKeptName {
public:
    LuaKeptName(LuaState* state, char const* text);
    ~LuaKeptName();

    LuaKeptName(LuaKeptName const&) = delete;
    LuaKeptName& operator=(LuaKeptName const&) = delete;

private:
    friend class LuaStackName;
    friend class LuaStackTable;
    LuaState* m_state;
    char const* m_text;
    int m_ref;
};

// A table held in a slot of the script stack, for native work that reads and
// writes a few tables many times in a row (a contact callback, the mirror of
// the moving bodies): a table handle goes through the interpreter's registry
// on every access and takes a registry reference for every table it hands
// out, a stack table does neither. The table stays on the stack until the
// LuaStackRestore made before it puts the top back, and the view must not be
// used after that. Field access is raw; the getters throw LuaException "Tried
// to get value {0} from table, but type was {1} instead of {2}" as
// LuaTable's do, the is-tests never throw. Main thread only.
class LuaStackTable {
public:
    // A field name: a text, a name already on the stack or a kept name.
    class Key {
    public:
        Key(char const* text) : m_text(text), m_length(unsigned(std::strlen(text))), m_index(0), m_ref(0) {}
        Key(lang::String const& text) : Key(text.c_str()) {}
        Key(LuaStackName const& name) : m_text(name.m_text), m_length(0), m_index(name.m_index), m_ref(0) {}
        Key(LuaKeptName const& name) : m_text(name.m_text), m_length(0), m_index(0), m_ref(name.m_ref) {}

    private:
        friend class LuaStackTable;
        char const* m_text;
        unsigned m_length;
        int m_index;
        int m_ref;
    };

    // Pushes the table the handle refers to; an empty handle throws
    // LuaException, as does a stack without room.
    LuaStackTable(LuaState* state, LuaTable const& table);

    // Puts the table the handle refers to in this view's slot, in place of
    // the one there: for work that visits many tables one after the other
    // (every moving body), without a slot and a stack check for each. An
    // empty handle throws LuaException.
    void replace(LuaTable const& table);

    bool isTable(Key name) const;
    bool isBoolean(Key name) const;
    // Whether the field is exactly a number (a numeric text is none).
    bool hasNumber(Key name) const;
    // The same, with the number into value when it is one.
    bool readNumber(Key name, float& value) const;

    bool getBoolean(Key name) const;
    float getNumber(Key name) const;
    // The number under the name, or the fallback when the field is not
    // exactly a number.
    float numberOr(Key name, float fallback) const;
    lang::String getString(Key name) const;
    // Pushes the field's table.
    LuaStackTable getTable(Key name) const;
    // Pushes the field's value, whatever it is (a function to call, say).
    void push(Key name) const;
    // Stores a new empty table, with room for the given number of named
    // fields, under the name and pushes it.
    LuaStackTable newTable(Key name, int fields);

    void setNumber(Key name, float value);
    void setBoolean(Key name, bool value);

private:
    LuaStackTable(lua_State* lua, int index) : m_lua(lua), m_index(index) {}

    void pushName(Key name) const;
    // Pushes the field; its type.
    int pushField(Key name) const;
    // Pushes the field, which must be of the expected type.
    void pushChecked(Key name, int expected) const;
    // Whether the field is of the type; pushes nothing.
    bool fieldIs(Key name, int type) const;
    [[noreturn]] static void mismatch(Key name, int found, int expected);

    lua_State* m_lua;
    int m_index;
};

} // namespace lua

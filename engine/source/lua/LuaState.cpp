#include <lua/LuaState.h>

#include <lua/LuaFunctor.h>
#include <lua/LuaStackRestore.h>

#include "LuaNumber.h"

#include <io/InputStream.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <lua.hpp>

#include <cstdio>
#include <cstring>

namespace lua {

namespace {

struct LibraryEntry {
    char const* name;
    lua_CFunction open;
};

// The debug library is left out on purpose: it lets scripts reach past the
// sandbox of their environment tables.
LibraryEntry const libsToOpen[] = {
    {"", luaopen_base},
    {LUA_LOADLIBNAME, luaopen_package},
    {LUA_TABLIBNAME, luaopen_table},
    {LUA_IOLIBNAME, luaopen_io},
    {LUA_OSLIBNAME, luaopen_os},
    {LUA_STRLIBNAME, luaopen_string},
    {LUA_MATHLIBNAME, luaopen_math},
};

int const ERROR_TEXT_SIZE = 2000;
int const TYPE_STACK_SIZE = 1000;
int const STACK_LEVELS = 10;
int const READ_BLOCK = 2048;

char const NO_CALL_STACK[] = " (call stack not available)";

// The library's loading functions accept precompiled chunks, which this
// interpreter runs unchecked: scripts get versions that load source text only.
char const SOURCE_ONLY_LOADERS[] = R"lua(
local byte, open, type, tostring, error = string.byte, io.open, type, tostring, error
local gsub, gmatch, concat = string.gsub, string.gmatch, table.concat
local package = package
local base = {load = load, loadstring = loadstring, loadfile = loadfile, dofile = dofile}

local function refused(name)
    return "Refused to load precompiled chunk " .. tostring(name)
end

local function precompiledFile(name)
    local file = name and open(name, "rb")
    if not file then
        return false
    end
    local first = file:read(1)
    file:close()
    return first == "\27"
end

function loadstring(text, name)
    if type(text) == "string" and byte(text, 1) == 27 then
        return nil, refused(name or "=(loadstring)")
    end
    return base.loadstring(text, name)
end

function load(reader, name)
    -- Refuses without raising: an error in the reader would meet the caller's message handler.
    local first, refusing = true, false
    local chunk, message = base.load(function()
        local piece = not refusing and reader()
        if first and type(piece) == "string" and piece ~= "" then
            first = false
            refusing = byte(piece, 1) == 27
            return not refusing and piece or nil
        end
        return piece
    end, name)
    if refusing then
        return nil, refused(name or "=(load)")
    end
    return chunk, message
end

function loadfile(name)
    if precompiledFile(name) then
        return nil, refused(name)
    end
    return base.loadfile(name)
end

function dofile(name)
    if precompiledFile(name) then
        error(refused(name), 2)
    end
    return base.dofile(name)
end

package.loaders[2] = function(module)
    local file = gsub(module, "%.", "/")
    local tried = {}
    for template in gmatch(package.path, "[^;]+") do
        local path = gsub(template, "%?", file)
        local found = open(path, "rb")
        if found then
            found:close()
            local chunk, message = loadfile(path)
            if not chunk then
                error("error loading module '" .. module .. "' from file '" .. path .. "':\n\t" .. message, 2)
            end
            return chunk
        end
        tried[#tried + 1] = "\n\tno file '" .. path .. "'"
    end
    return concat(tried)
end
)lua";

// Appends while the text plus its terminator fits.
void appendText(char* buffer, int size, char const* piece) {
    int n = static_cast<int>(std::strlen(buffer));
    while (*piece && n + 1 < size)
        buffer[n++] = *piece++;
    buffer[n] = 0;
}

void appendCallStack(char* buffer, int size, lua_State* lua, int firstLevel) {
    int found = 0;
    for (int level = firstLevel; level < firstLevel + STACK_LEVELS; ++level) {
        lua_Debug ar;
        std::memset(&ar, 0, sizeof(ar));
        if (!lua_getstack(lua, level, &ar))
            break;
        lua_getinfo(lua, "Sln", &ar);
        if (found == 0)
            appendText(buffer, size, "\nCall stack:\n");
        // A chunk compiled from a string is named by its text: cut long names.
        char line[256];
        std::snprintf(line, sizeof(line), "%.200s(%i)\n", ar.source ? ar.source : "?", ar.currentline);
        appendText(buffer, size, line);
        ++found;
    }
    appendText(buffer, size, found ? "(end)\n" : NO_CALL_STACK);
}

// The text of an error value; other kinds have none.
void copyErrorText(char* buffer, int size, lua_State* lua, int index) {
    buffer[0] = 0;
    int type = lua_type(lua, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        appendText(buffer, size, lua_tostring(lua, index));
}

[[noreturn]] void throwText(char const* text) {
    lang::throwError(LuaException(lang::Format("{0}", lang::String(text))));
}

} // namespace

// Feeds a buffer or a stream to the chunk loader. The first block is read
// before the loader runs, so that a precompiled chunk is refused up front and
// opening errors of the stream come straight to the caller.
class LuaState::ChunkReader {
public:
    ChunkReader(char const* buffer, int count) : m_in(nullptr), m_left(count), m_data(buffer), m_size(count) {}
    ChunkReader(io::InputStream* in, int count) : m_in(in), m_left(count), m_data(m_block), m_size(0) {}

    void prime() {
        if (m_in)
            fill();
    }

    bool precompiled() const { return m_size > 0 && m_data[0] == LUA_SIGNATURE[0]; }

    // Stream errors inside the loader are kept here; the interpreter's
    // protected parser must not see them.
    std::exception_ptr m_failure;

    static char const* read(lua_State*, void* self, size_t* size) {
        ChunkReader* reader = static_cast<ChunkReader*>(self);
        if (reader->m_size == 0 && reader->m_in) {
            try {
                reader->fill();
            } catch (lang::Throwable const&) {
                reader->m_failure = std::current_exception();
            } catch (std::exception const&) {
                reader->m_failure = std::current_exception();
            }
        }
        *size = static_cast<size_t>(reader->m_size);
        reader->m_size = 0;
        return *size ? reader->m_data : nullptr;
    }

private:
    void fill() {
        int want = m_left < READ_BLOCK ? m_left : READ_BLOCK;
        m_size = want > 0 ? m_in->read(m_block, want) : 0;
        if (m_size < 0)
            m_size = 0;
        m_left -= m_size;
    }

    io::InputStream* m_in;
    int m_left;
    char const* m_data;
    int m_size;
    char m_block[READ_BLOCK];
};

LuaState::LuaState()
    : m_lua(luaL_newstate()), m_handlerRef(LUA_NOREF), m_raisedRef(LUA_NOREF), m_raisedPending(false) {
    if (!m_lua)
        lang::throwError(LuaException(lang::Format("Failed to initialized Lua interpreter")));
    try {
        lua_atpanic(m_lua, handleError);
        openLibraries();

        lua_pushstring(m_lua, "error");
        lua_pushlightuserdata(m_lua, this);
        lua_pushcclosure(m_lua, scriptError, 1);
        lua_settable(m_lua, LUA_GLOBALSINDEX);

        lua_pushlightuserdata(m_lua, m_lua);
        lua_pushlightuserdata(m_lua, this);
        lua_settable(m_lua, LUA_REGISTRYINDEX);

        lua_pushlightuserdata(m_lua, this);
        lua_pushcclosure(m_lua, messageHandler, 1);
        m_handlerRef = luaL_ref(m_lua, LUA_REGISTRYINDEX);
        lua_pushboolean(m_lua, 0);
        m_raisedRef = luaL_ref(m_lua, LUA_REGISTRYINDEX);

        m_globals = toTable(LUA_GLOBALSINDEX);
    } catch (LuaException const&) {
        m_globals = LuaTable();
        lua_close(m_lua);
        throw;
    }
}

LuaState::~LuaState() {
    m_globals = LuaTable();
    lua_close(m_lua);
}

void LuaState::openLibraries() {
    for (LibraryEntry const& lib : libsToOpen) {
        lua_pushcfunction(m_lua, lib.open);
        lua_pushstring(m_lua, lib.name);
        lua_call(m_lua, 1, 0);
    }
    // What the game's interpreter never had: starting processes and loading
    // native modules.
    LuaStackRestore guard(m_lua);
    lua_getglobal(m_lua, LUA_IOLIBNAME);
    lua_pushnil(m_lua);
    lua_setfield(m_lua, -2, "popen");
    lua_getglobal(m_lua, LUA_LOADLIBNAME);
    lua_pushnil(m_lua);
    lua_setfield(m_lua, -2, "loadlib");
    lua_pushnil(m_lua);
    lua_setfield(m_lua, -2, "cpath");
    lua_getfield(m_lua, -1, "loaders");
    lua_pushnil(m_lua);
    lua_rawseti(m_lua, -2, 4);
    lua_pushnil(m_lua);
    lua_rawseti(m_lua, -2, 3);

    luaL_loadbuffer(m_lua, SOURCE_ONLY_LOADERS, sizeof(SOURCE_ONLY_LOADERS) - 1, "=loaders");
    lua_call(m_lua, 0, 0);
}

int LuaState::top() const { return lua_gettop(m_lua); }

void LuaState::pop(int n) { lua_pop(m_lua, n); }

LuaState::Type LuaState::type(int index) { return static_cast<Type>(lua_type(m_lua, index)); }

bool LuaState::isBoolean(int index) { return lua_isboolean(m_lua, index); }

bool LuaState::isNumber(int index) { return lua_isnumber(m_lua, index) != 0; }

bool LuaState::isString(int index) { return lua_isstring(m_lua, index) != 0; }

void LuaState::push(int index) { lua_pushvalue(m_lua, index); }

void LuaState::pushNil() { lua_pushnil(m_lua); }

void LuaState::pushBoolean(bool value) { lua_pushboolean(m_lua, value); }

void LuaState::pushNumber(float value) { lua_pushnumber(m_lua, toLuaNumber(value)); }

void LuaState::pushString(char const* text) { pushString(m_lua, text); }

void LuaState::pushString(lang::String const& text) { pushString(m_lua, text); }

void LuaState::pushLightUserData(void* pointer) { lua_pushlightuserdata(m_lua, pointer); }

void LuaState::pushCClosure(int (*function)(lua_State*), int upvalues) { lua_pushcclosure(m_lua, function, upvalues); }

void LuaState::newTable() { lua_newtable(m_lua); }

void LuaState::call(int args, int results) { protectedCall(args, results); }

bool LuaState::toBoolean(int index) {
    checkType(index, TYPE_BOOLEAN);
    return lua_toboolean(m_lua, index) != 0;
}

float LuaState::toNumber(int index) {
    // Every float argument of a published method comes through here.
    if (lua_type(m_lua, index) != LUA_TNUMBER)
        typeMismatch(index, TYPE_NUMBER, type(index));
    return toFloat(lua_tonumber(m_lua, index));
}

char const* LuaState::toString(int index) {
    checkType(index, TYPE_STRING);
    return lua_tostring(m_lua, index);
}

LuaTable LuaState::toTable(int index) {
    checkType(index, TYPE_TABLE);
    lua_pushvalue(m_lua, index);
    return LuaTable(this, luaL_ref(m_lua, LUA_REGISTRYINDEX));
}

bool LuaState::next(int index) {
    checkType(index, TYPE_TABLE);
    return lua_next(m_lua, index) != 0;
}

void LuaState::setTable(int index) {
    checkType(index, TYPE_TABLE);
    lua_settable(m_lua, index);
}

void LuaState::rawSetI(int index, int n) {
    checkType(index, TYPE_TABLE);
    lua_rawseti(m_lua, index, n);
}

void LuaState::pushString(lua_State* lua, char const* text) {
    if (text)
        lua_pushstring(lua, text);
    else
        lua_pushnil(lua);
}

void LuaState::pushString(lua_State* lua, lang::String const& text) { lua_pushstring(lua, text.c_str()); }

void LuaState::pushTable(lua_State* lua, LuaTable const* table) {
    if (table && table->m_state && table->m_ref >= 0)
        lua_rawgeti(lua, LUA_REGISTRYINDEX, table->m_ref);
    else
        lua_pushnil(lua);
}

inline void LuaState::readFunctor(lua_State* lua, LuaFunctor* functor) {
    functor->m_object = lua_touserdata(lua, lua_upvalueindex(1));
    functor->m_method[0] = lua_touserdata(lua, lua_upvalueindex(2));
    functor->m_method[1] = lua_touserdata(lua, lua_upvalueindex(3));
}

void LuaState::getDispatchData(lua_State* lua, LuaState** state, LuaFunctor* functor) {
    lua_pushlightuserdata(lua, lua);
    lua_rawget(lua, LUA_REGISTRYINDEX);
    *state = static_cast<LuaState*>(lua_touserdata(lua, -1));
    lua_pop(lua, 1);
    readFunctor(lua, functor);
}


int LuaState::dispatch(lua_State* lua, int (*method)(LuaState*, LuaFunctor const&)) {
    // Upvalue 4 is the liveness cell of the publishing object; it names the
    // state without the registry lookup of getDispatchData.
    LuaState* const* cell = static_cast<LuaState* const*>(lua_touserdata(lua, lua_upvalueindex(4)));
    if (!cell || !*cell)
        return 0;
    LuaState* state = *cell;
    // Coroutines have stacks of their own, which the stack operations of the
    // state do not address.
    if (state->m_lua != lua)
        return luaL_error(lua, "Native methods cannot be called from a coroutine");
    LuaFunctor functor;
    readFunctor(lua, &functor);

    try {
        return method(state, functor);
    } catch (lang::Throwable const& e) {
        return state->raiseNative(std::current_exception(), e.getMessage().format().c_str());
    } catch (std::exception const& e) {
        return state->raiseNative(std::current_exception(), e.what());
    }
}

void LuaState::compile(char const* buffer, int count, lang::String const& name, LuaTable* env) {
    ChunkReader reader(buffer, count);
    load(reader, name, env);
}

void LuaState::compile(io::InputStream* in, int count, lang::String const& name, LuaTable* env) {
    ChunkReader reader(in, count);
    load(reader, name, env);
}

void LuaState::load(ChunkReader& reader, lang::String const& name, LuaTable* env) {
    LuaStackRestore guard(m_lua);
    reader.prime();
    // Bytecode is not checked by this interpreter, so only source text is run.
    if (reader.precompiled())
        lang::throwError(LuaException(lang::Format("Refused to load precompiled chunk {0}", name)));
    int status = lua_load(m_lua, ChunkReader::read, &reader, name.c_str());
    if (reader.m_failure)
        std::rethrow_exception(reader.m_failure);
    if (status != 0) {
        checkType(-1, TYPE_STRING);
        lang::throwError(
            LuaException(lang::Format("Error while compiling Lua: {0}", lang::String(lua_tostring(m_lua, -1)))));
    }
    if (env) {
        pushTable(m_lua, env);
        checkType(-2, TYPE_FUNCTION);
        checkType(-1, TYPE_TABLE);
        lua_setfenv(m_lua, -2);
    }
    protectedCall(0, 0);
}

void LuaState::protectedCall(int args, int results) {
    int function = lua_gettop(m_lua) - args;
    lua_rawgeti(m_lua, LUA_REGISTRYINDEX, m_handlerRef);
    lua_insert(m_lua, function);
    int status = lua_pcall(m_lua, args, results, function);
    lua_remove(m_lua, function);
    if (status == 0)
        return;

    std::exception_ptr native = m_nativeCaught;
    m_nativeCaught = nullptr;
    if (native) {
        lua_pop(m_lua, 1);
        std::rethrow_exception(native);
    }
    char text[ERROR_TEXT_SIZE];
    copyErrorText(text, sizeof(text), m_lua, -1);
    lua_pop(m_lua, 1);
    throwText(text);
}

int LuaState::raise() {
    // Remember what was raised, so that the message handler can tell our own
    // errors from the interpreter's, also after a script's pcall swallowed one.
    lua_pushvalue(m_lua, -1);
    lua_rawseti(m_lua, LUA_REGISTRYINDEX, m_raisedRef);
    m_raisedPending = true;
    return lua_error(m_lua);
}

int LuaState::raiseNative(std::exception_ptr failure, char const* text) {
    m_nativePending = failure;
    lua_pushstring(m_lua, text);
    return raise();
}

int LuaState::scriptError(lua_State* lua) {
    LuaState* state = static_cast<LuaState*>(lua_touserdata(lua, lua_upvalueindex(1)));
    // The first argument is the message; a level argument is ignored, since
    // no position is ever prefixed.
    lua_settop(lua, 1);
    if (lua != state->m_lua)
        return lua_error(lua);
    state->m_nativePending = nullptr;
    return state->raise();
}

int LuaState::messageHandler(lua_State* lua) {
    LuaState* state = static_cast<LuaState*>(lua_touserdata(lua, lua_upvalueindex(1)));
    lua_rawgeti(lua, LUA_REGISTRYINDEX, state->m_raisedRef);
    bool own = state->m_raisedPending && lua_rawequal(lua, 1, -1);
    lua_pop(lua, 1);
    state->m_raisedPending = false;

    if (own && state->m_nativePending) {
        state->m_nativeCaught = state->m_nativePending;
        state->m_nativePending = nullptr;
        return 1;
    }
    state->m_nativePending = nullptr;

    char text[ERROR_TEXT_SIZE];
    copyErrorText(text, sizeof(text), lua, 1);
    // Level 0 is this handler and level 1 the function that raised: the
    // listing starts with its caller, as if that function had thrown. The
    // interpreter's own errors keep the text they always had.
    if (own)
        appendCallStack(text, sizeof(text), lua, 2);
    else
        appendText(text, sizeof(text), NO_CALL_STACK);
    lua_pushstring(lua, text);
    return 1;
}

int LuaState::handleError(lua_State* lua) {
    char text[ERROR_TEXT_SIZE];
    copyErrorText(text, sizeof(text), lua, -1);
    appendStackTrace(text, sizeof(text), lua);
    throwText(text);
}

void LuaState::appendStackTrace(char* buffer, int size, lua_State* lua) { appendCallStack(buffer, size, lua, 1); }

void LuaState::checkType(int index, Type expected) {
    int found = lua_type(m_lua, index);
    if (found != expected)
        typeMismatch(index, expected, static_cast<Type>(found));
}

void LuaState::typeMismatch(int index, Type expected, Type found) {
    char stack[TYPE_STACK_SIZE] = "";
    appendStackTrace(stack, sizeof(stack), m_lua);
    lang::throwError(LuaException(lang::Format("Excepted type {0} at stack position {1} but found {2}{3}",
                                               toString(expected), static_cast<double>(index),
                                               toString(found), stack)));
}

char const* LuaState::toString(Type type) {
    static char const* const names[] = {"NIL",    "BOOLEAN",  "LIGHTUSERDATA", "NUMBER", "STRING",
                                        "TABLE",  "FUNCTION", "USERDATA",      "THREAD"};
    if (type < TYPE_NIL || type > TYPE_THREAD)
        return "INVALID";
    return names[type];
}

} // namespace lua

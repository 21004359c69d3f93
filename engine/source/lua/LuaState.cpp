#include <lua/LuaState.h>

#include <lua/LuaFunctor.h>
#include <lua/LuaStackRestore.h>

#include "DispatchRecord.h"
#include "LuaNumber.h"
#include "SourceLoaders.h"
#include "SourceReader.h"
#include "datatext/DataCode.h"
#include "datatext/HashChains.h"
#include "datatext/TextScan.h"

#include <lang/Format.h>
#include <lang/throwError.h>

#include <lua.hpp>

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <typeinfo>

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
// Sanitized builds run the same text several times slower: the time limit
// stretches with them, so that every build accepts the same text. The fuzz
// build holds a run to a fraction of every counted limit
// (LUA_LIMIT_DIVISOR), so that an input at a limit costs the fuzzer little.
#ifndef LUA_TIME_LIMIT_SCALE
#define LUA_TIME_LIMIT_SCALE 1
#endif
#ifndef LUA_LIMIT_DIVISOR
#define LUA_LIMIT_DIVISOR 1
#endif

// Instructions between two looks at a limited run's count.
int const HOOK_STEP = 100;
// A run with a clock looks before every instruction: one instruction may
// take tens of milliseconds (a rehash of a table whose keys share one chain,
// a compare of strings of many zero bytes). It reads the thread's clock,
// which costs a system call, once the monotonic clock, which does not, has
// moved on this much since the last reading: the thread's time cannot
// have moved more.
int64_t const LOOK_NANOSECONDS = 1000000;

int64_t const NO_DEADLINE = INT64_MAX;

// The hook's events: the line events tell the count of strings where a
// visit of a line begins.
int hookMask(bool strings) { return LUA_MASKCOUNT | (strings ? LUA_MASKLINE : 0); }

// The processor time this thread has spent, which a busy machine does not
// stretch as it stretches the time on the wall.
int64_t threadNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

[[noreturn]] void throwTimePassed(lang::String const& name, LuaLimits const& limits) {
    lang::throwError(LuaException(lang::Format("Running {0} took more than {1,#} milliseconds of processor time", name,
                                               static_cast<double>(limits.appliedMilliseconds()))));
}

int64_t monotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

char const NO_CALL_STACK[] = " (call stack not available)";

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

// The text of an error value, or what kind of value it is. It asks the
// interpreter for no memory, since a limited run may have spent it all.
void copyErrorText(char* buffer, int size, lua_State* lua, int index) {
    buffer[0] = 0;
    int type = lua_type(lua, index);
    if (type == LUA_TSTRING) {
        appendText(buffer, size, lua_tostring(lua, index));
    } else {
        char text[64];
        if (type == LUA_TNUMBER)
            std::snprintf(text, sizeof(text), LUA_NUMBER_FMT, lua_tonumber(lua, index));
        else
            std::snprintf(text, sizeof(text), "(error object is a %s value)", lua_typename(lua, type));
        appendText(buffer, size, text);
    }
}

// The interpreter, built as C++, unwinds its own errors by throwing a pointer
// to its jump record; native code must let that pass.
bool interpreterUnwinding() {
    std::type_info* type = abi::__cxa_current_exception_type();
    return type && std::strcmp(type->name(), "P11lua_longjmp") == 0;
}

[[noreturn]] void throwText(char const* text) {
    lang::throwError(LuaException(lang::Format("{0}", lang::String(text))));
}

// String values find the string library through their metatable: text that
// computes data gets none while it runs, so it reaches no library function at
// all.
class StringMethodsHidden {
public:
    explicit StringMethodsHidden(lua_State* lua) : m_lua(lua) {
        lua_pushliteral(lua, "");
        if (!lua_getmetatable(lua, -1))
            lua_pushnil(lua);
        m_saved = lua_gettop(lua);
        lua_pushnil(lua);
        lua_setmetatable(lua, m_saved - 1);
    }

    ~StringMethodsHidden() {
        lua_pushvalue(m_lua, m_saved);
        lua_setmetatable(m_lua, m_saved - 1);
    }

    StringMethodsHidden(StringMethodsHidden const&) = delete;
    StringMethodsHidden& operator=(StringMethodsHidden const&) = delete;

private:
    lua_State* m_lua;
    int m_saved;
};

int nothing(lua_State*) { return 0; }

// Writers that printed numbers with "%g" wrote infinities and NaN as inf,
// -inf, nan and -nan: names of no value in data text, which read as nil, so
// that such a field is absent. Negated, nil gives nil while data text runs.
class NilNegatesToNil {
public:
    explicit NilNegatesToNil(lua_State* lua) : m_lua(lua) {
        lua_pushnil(lua);
        lua_createtable(lua, 0, 1);
        lua_pushcfunction(lua, nothing);
        lua_setfield(lua, -2, "__unm");
        lua_setmetatable(lua, -2);
        lua_pop(lua, 1);
    }

    ~NilNegatesToNil() {
        lua_pushnil(m_lua);
        lua_pushnil(m_lua);
        lua_setmetatable(m_lua, -2);
        lua_pop(m_lua, 1);
    }

    NilNegatesToNil(NilNegatesToNil const&) = delete;
    NilNegatesToNil& operator=(NilNegatesToNil const&) = delete;

private:
    lua_State* m_lua;
};

// A key of the table at that index, as its hash chains see it; strings
// numbered from next (the keys of one table are distinct).
ChainKey chainKey(lua_State* lua, int index, uint32_t& next) {
    switch (lua_type(lua, index)) {
    case LUA_TNUMBER:
        return ChainKey::ofNumber(lua_tonumber(lua, index));
    case LUA_TSTRING: {
        size_t length = 0;
        const char* bytes = lua_tolstring(lua, index, &length);
        return ChainKey::ofString(next++, stringHash(bytes, length));
    }
    case LUA_TBOOLEAN:
        return ChainKey::ofBoolean(lua_toboolean(lua, index));
    default:
        return ChainKey::ofAddress(lua_topointer(lua, index));
    }
}

// Entries visited between two looks at the clock.
int const CHECK_CLOCK_STEP = 256;

// Text that computes data yields data only: a function it made would run,
// once called, without the limits the text ran under. Refuses the table at
// index when a key or a value anywhere in it is no boolean, number, string
// or table, and when the keys of one of its tables crowd the interpreter's
// hash chains (the game's scripts look up the objects of a level by the
// keys of its world at every frame). Stops once the thread's processor time
// passes the deadline.
void checkComputedData(lua_State* lua, int table, lang::String const& name, int64_t deadline, LuaLimits const& limits) {
    lua_newtable(lua);
    int seen = lua_gettop(lua);
    lua_newtable(lua);
    int queue = lua_gettop(lua);
    int queued = 1;
    int visited = 0;
    lua_pushvalue(lua, table);
    lua_rawseti(lua, queue, queued);
    for (int next = 1; next <= queued; ++next) {
        lua_rawgeti(lua, queue, next);
        int current = lua_gettop(lua);
        LinkBudget links(HashChainLimits::RESULT_TABLE_LINKS);
        // The game looks the keys up at every frame; they are built once.
        TableChains keys(0, 0, links, TableChains::REHASHES_FREE);
        uint32_t strings = 0;
        lua_pushnil(lua);
        while (lua_next(lua, current)) {
            if (++visited % CHECK_CLOCK_STEP == 0 && deadline != NO_DEADLINE && threadNanoseconds() >= deadline)
                throwTimePassed(name, limits);
            links.allow(HashChainLimits::LINKS_PER_RESULT_KEY);
            if (!keys.set(chainKey(lua, -2, strings)))
                lang::throwError(LuaException(
                    lang::Format("Data text {0} holds keys that crowd the interpreter's hash chains", name)));
            for (int index = -2; index <= -1; ++index) {
                int type = lua_type(lua, index);
                if (type == LUA_TTABLE) {
                    lua_pushvalue(lua, index);
                    lua_rawget(lua, seen);
                    bool known = lua_toboolean(lua, -1);
                    lua_pop(lua, 1);
                    if (!known) {
                        lua_pushvalue(lua, index);
                        lua_pushboolean(lua, 1);
                        lua_rawset(lua, seen);
                        lua_pushvalue(lua, index);
                        lua_rawseti(lua, queue, ++queued);
                    }
                } else if (type != LUA_TBOOLEAN && type != LUA_TNUMBER && type != LUA_TSTRING) {
                    lang::throwError(LuaException(lang::Format("Data text {0} holds a {1}, which is no data", name,
                                                               lang::String(lua_typename(lua, type)))));
                }
            }
            lua_pop(lua, 1);
        }
        lua_pop(lua, 1);
    }
    lua_pop(lua, 2);
}

} // namespace

LuaState::LuaState()
    : m_lua(lua_newstate(allocate, this)), m_handlerRef(LUA_NOREF), m_raisedRef(LUA_NOREF), m_raisedPending(false) {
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
        // The interpreter makes this text after a protected call has failed,
        // where a limited run's spent memory must not fail it: kept for good.
        lua_pushliteral(m_lua, "error in error handling");
        luaL_ref(m_lua, LUA_REGISTRYINDEX);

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

    openSourceLoaders(m_lua);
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
    size_t length = 0;
    char const* text = lua_tolstring(m_lua, index, &length);
    // Native code takes the text up to its first NUL: "a\0b" and "a\0c"
    // would name one thing.
    if (std::strlen(text) != length) {
        char stack[TYPE_STACK_SIZE] = "";
        appendStackTrace(stack, sizeof(stack), m_lua);
        lang::throwError(LuaException(
            lang::Format("Text at stack position {0} holds a NUL byte{1}", static_cast<double>(index), stack)));
    }
    return text;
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

void LuaState::pushString(lua_State* lua, lang::String const& text) {
    lua_pushlstring(lua, text.c_str(), static_cast<size_t>(text.length()));
}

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

LuaState::DispatchObserver LuaState::sm_dispatchObserver = nullptr;

int LuaState::dispatch(lua_State* lua, int (*method)(LuaState*, LuaFunctor const&)) {
    // The publishing object's liveness cell names the state without the
    // registry lookup of getDispatchData.
    auto const* record = static_cast<DispatchRecord const*>(lua_touserdata(lua, lua_upvalueindex(5)));
    if (!record || !*record->cell)
        return 0;
    LuaState* state = *record->cell;
    // Coroutines have stacks of their own, which the stack operations of the
    // state do not address.
    if (state->m_lua != lua)
        return luaL_error(lua, "Native methods cannot be called from a coroutine");
    if (sm_dispatchObserver)
        sm_dispatchObserver(record->functor.m_object, lua_tostring(lua, lua_upvalueindex(6)));

    try {
        return method(state, record->functor);
    } catch (lang::Throwable const& e) {
        return state->raiseNative(std::current_exception(), e.getMessage().format().c_str());
    } catch (std::exception const& e) {
        return state->raiseNative(std::current_exception(), e.what());
    } catch (...) {
        if (interpreterUnwinding())
            throw;
        return state->raiseUnknown();
    }
}

// Puts the limits of a run in place for its lifetime; with no limits it
// changes nothing. The memory cap counts from what the interpreter holds now.
class LuaState::LimitedRun {
public:
    LimitedRun(LuaState* state, LuaLimits const* limits, lang::String const& name)
        : m_state(state), m_saved(state->m_usage), m_limited(limits != nullptr) {
        if (!limits)
            return;
        m_applied = *limits;
        m_applied.instructions = std::max(1, limits->instructions / LUA_LIMIT_DIVISOR);
        m_applied.memory = limits->memory / LUA_LIMIT_DIVISOR;
        m_applied.allocation = limits->allocation / LUA_LIMIT_DIVISOR;
        m_applied.strings = limits->strings / LUA_LIMIT_DIVISOR;
        Usage& usage = state->m_usage;
        usage.limits = &m_applied;
        usage.name = &name;
        usage.memoryCap = usage.memory + std::min(m_applied.memory, SIZE_MAX - usage.memory);
        usage.allocationLeft = m_applied.allocation;
        usage.instructionsLeft = m_applied.instructions;
        usage.hookStep = std::clamp(m_applied.instructions, 1, HOOK_STEP);
        usage.strings = nullptr;
        usage.stringsLeft = m_applied.strings;
        usage.deadline = NO_DEADLINE;
        usage.blockCap = SIZE_MAX;
        usage.passed = Usage::PASSED_NONE;
        lua_sethook(state->m_lua, countInstructions, LUA_MASKCOUNT, usage.hookStep);
    }

    ~LimitedRun() {
        if (!m_limited)
            return;
        Usage& usage = m_state->m_usage;
        size_t memory = usage.memory;
        usage = m_saved;
        usage.memory = memory;
        lua_sethook(m_state->m_lua, usage.limits ? countInstructions : nullptr,
                    usage.limits ? hookMask(usage.strings != nullptr) : 0, usage.hookStep);
    }

    LimitedRun(LimitedRun const&) = delete;
    LimitedRun& operator=(LimitedRun const&) = delete;

    // The time limit counts compiling too: strings made to share one hash
    // make the compiler's work grow with the square of their number.
    void startClock() {
        Usage& usage = m_state->m_usage;
        if (!m_limited || usage.limits->milliseconds <= 0)
            return;
        usage.deadline = threadNanoseconds() + static_cast<int64_t>(usage.limits->appliedMilliseconds()) * 1000000;
        usage.nextLook = 0;
        everyInstruction();
    }

    // Counts the bytes of strings that the chunk's instructions read, before
    // each instruction; the sites must outlive the run.
    void countStrings(StringSites& sites) {
        if (!m_limited || sites.empty())
            return;
        m_state->m_usage.strings = &sites;
        everyInstruction();
    }

    // Looks at the clock, when it runs, and throws once it has passed.
    void lookAtClock() {
        Usage& usage = m_state->m_usage;
        if (usage.deadline != NO_DEADLINE && threadNanoseconds() >= usage.deadline) {
            usage.passed = Usage::PASSED_TIME;
            m_state->throwLimitPassed();
        }
    }

    // Throws when the run has passed a limit.
    void check() const {
        if (m_state->m_usage.passed != Usage::PASSED_NONE)
            m_state->throwLimitPassed();
    }

private:
    LuaState* m_state;
    Usage m_saved;

    void everyInstruction() {
        Usage& usage = m_state->m_usage;
        usage.hookStep = 1;
        lua_sethook(m_state->m_lua, countInstructions, hookMask(usage.strings != nullptr), usage.hookStep);
    }

    bool m_limited;
    // The limits as this build applies them and its messages state them.
    LuaLimits m_applied;
};

void* LuaState::allocate(void* self, void* block, size_t oldSize, size_t newSize) {
    Usage& usage = static_cast<LuaState*>(self)->m_usage;
    if (newSize == 0) {
        std::free(block);
        usage.memory -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize) {
        const size_t growth = newSize - oldSize;
        const Usage::Passed passed = usage.memory >= usage.memoryCap || growth > usage.memoryCap - usage.memory
                                         ? Usage::PASSED_MEMORY
                                     : newSize > usage.blockCap      ? Usage::PASSED_BLOCK
                                     : growth > usage.allocationLeft ? Usage::PASSED_ALLOCATION
                                                                     : Usage::PASSED_NONE;
        if (passed != Usage::PASSED_NONE) {
            if (usage.passed == Usage::PASSED_NONE)
                usage.passed = passed;
            return nullptr;
        }
        usage.allocationLeft -= growth;
    }
    void* resized = std::realloc(block, newSize);
    if (resized)
        usage.memory = usage.memory - oldSize + newSize;
    return resized;
}

void LuaState::countInstructions(lua_State* lua, lua_Debug* debug) {
    void* self = nullptr;
    lua_getallocf(lua, &self);
    Usage& usage = static_cast<LuaState*>(self)->m_usage;
    // Coroutines keep the hook they were made with after the run is over.
    if (!usage.limits)
        return;
    if (debug->event == LUA_HOOKCOUNT)
        usage.instructionsLeft -= usage.hookStep;
    if (usage.passed == Usage::PASSED_NONE) {
        const size_t strings = usage.strings ? usage.strings->charge(lua, debug) : 0;
        if (usage.instructionsLeft <= 0) {
            usage.passed = Usage::PASSED_INSTRUCTIONS;
        } else if (strings > usage.stringsLeft) {
            usage.passed = Usage::PASSED_STRINGS;
        } else {
            usage.stringsLeft -= strings;
            if (usage.deadline == NO_DEADLINE || monotonicNanoseconds() < usage.nextLook)
                return;
            usage.nextLook = monotonicNanoseconds() + LOOK_NANOSECONDS;
            if (threadNanoseconds() < usage.deadline)
                return;
            usage.passed = Usage::PASSED_TIME;
        }
    }
    // From now on every instruction fails, so that no pcall of the script
    // keeps the run going.
    lua_sethook(lua, countInstructions, LUA_MASKCOUNT, 1);
    lua_pushliteral(lua, "limit passed");
    lua_error(lua);
}

char const* LuaState::readWithinClock(lua_State* lua, void* reader, size_t* size) {
    void* self = nullptr;
    lua_getallocf(lua, &self);
    Usage& usage = static_cast<LuaState*>(self)->m_usage;
    if (!usage.limits)
        return SourceReader::read(lua, reader, size);
    if (usage.passed == Usage::PASSED_NONE && usage.deadline != NO_DEADLINE && threadNanoseconds() >= usage.deadline)
        usage.passed = Usage::PASSED_TIME;
    if (usage.passed != Usage::PASSED_NONE) {
        *size = 0;
        return nullptr;
    }
    return SourceReader::read(lua, reader, size);
}

int LuaLimits::appliedMilliseconds() const { return milliseconds > 0 ? milliseconds * LUA_TIME_LIMIT_SCALE : 0; }

void LuaState::throwLimitPassed() const {
    Usage const& usage = m_usage;
    if (usage.passed == Usage::PASSED_MEMORY)
        lang::throwError(LuaException(lang::Format("Running {0} took more than {1,#} bytes of memory", *usage.name,
                                                   static_cast<double>(usage.limits->memory))));
    if (usage.passed == Usage::PASSED_ALLOCATION)
        lang::throwError(LuaException(lang::Format("Running {0} allocated more than {1,#} bytes", *usage.name,
                                                   static_cast<double>(usage.limits->allocation))));
    if (usage.passed == Usage::PASSED_TIME)
        throwTimePassed(*usage.name, *usage.limits);
    if (usage.passed == Usage::PASSED_BLOCK)
        lang::throwError(LuaException(lang::Format("Running {0} asked for more than {1,#} bytes at once", *usage.name,
                                                   static_cast<double>(usage.limits->block))));
    if (usage.passed == Usage::PASSED_STRINGS)
        lang::throwError(LuaException(lang::Format("Running {0} read more than {1,#} bytes of strings", *usage.name,
                                                   static_cast<double>(usage.limits->strings))));
    lang::throwError(LuaException(lang::Format("Running {0} took more than {1,#} instructions", *usage.name,
                                               static_cast<double>(usage.limits->instructions))));
}

void LuaState::compile(char const* buffer, int count, lang::String const& name, LuaTable* env,
                       LuaLimits const* limits) {
    BufferReader reader(buffer, count > 0 ? static_cast<size_t>(count) : 0);
    load(reader, name, env, limits);
}

void LuaState::compile(io::InputStream* in, int count, lang::String const& name, LuaTable* env,
                       LuaLimits const* limits) {
    StreamReader reader(in, count);
    load(reader, name, env, limits);
}

int64_t LuaState::load(SourceReader& reader, lang::String const& name, LuaTable* env, LuaLimits const* limits,
                       bool data) {
    LuaStackRestore guard(m_lua);
    LimitedRun run(this, limits, name);
    // Data text runs each instruction at most once: it needs no clock.
    if (!data)
        run.startClock();
    // Text from outside is scanned whole before it is compiled.
    std::string collected;
    char const* text = nullptr;
    size_t size = 0;
    if (limits && !reader.whole(text, size)) {
        size_t n = 0;
        while (char const* piece = SourceReader::read(m_lua, &reader, &n))
            collected.append(piece, n);
        text = collected.data();
        size = collected.size();
    }
    BufferReader collectedReader(text, size);
    SourceReader& source = collected.empty() ? reader : collectedReader;
    checkSource(reader, name, limits);
    // Data text without the fields that the interpreter cannot store, when it has any.
    std::string readable;
    if (limits && size > 0 && text[0] != LUA_SIGNATURE[0]) {
        TextRefusal refusal =
            data ? scanDataText(text, size, &readable) : scanCodeText(text, size, [&run] { run.lookAtClock(); });
        if (refusal)
            lang::throwError(
                LuaException(lang::Format("Data text {0} {1} on line {2}", name, lang::String(refusal.reason.c_str()),
                                          static_cast<double>(refusal.line))));
    }
    BufferReader readableReader(readable.data(), readable.size());
    SourceReader& compiled = readable.empty() ? source : readableReader;
    int status = lua_load(m_lua, readWithinClock, &compiled, name.c_str());
    checkSource(compiled, name, limits);
    if (status != 0) {
        checkType(-1, TYPE_STRING);
        lang::throwError(
            LuaException(lang::Format("Error while compiling Lua: {0}", lang::String(lua_tostring(m_lua, -1)))));
    }
    StringSites strings;
    if (data) {
        checkDataCode(m_lua, name);
    } else if (limits) {
        strings = findStringSites(m_lua, name);
        run.countStrings(strings);
    }
    if (env) {
        pushTable(m_lua, env);
        checkType(-2, TYPE_FUNCTION);
        checkType(-1, TYPE_TABLE);
        lua_setfenv(m_lua, -2);
    }
    // Compiling may take large blocks of a large text; what runs need not.
    if (limits && limits->block > 0)
        m_usage.blockCap = limits->block;
    protectedCall(0, 0);
    // The chunk may have caught the failure itself.
    run.check();
    return m_usage.deadline;
}

void LuaState::checkSource(SourceReader const& reader, lang::String const& name, LuaLimits const* limits) {
    if (reader.failure())
        std::rethrow_exception(reader.failure());
    // A text longer than the memory limit could not be held either.
    if (limits && reader.cut() && m_usage.passed == Usage::PASSED_NONE)
        m_usage.passed = Usage::PASSED_MEMORY;
    if (m_usage.passed != Usage::PASSED_NONE)
        throwLimitPassed();
    if (reader.refused())
        throwText(refusalMessage(name.c_str()).c_str());
}

void LuaState::loadData(SourceReader& reader, lang::String const& name, LuaTable* target, LuaLimits const& limits,
                        bool data) {
    try {
        runData(reader, name, target, limits, data);
    } catch (LuaException const&) {
        // A refused text may leave up to its memory limit behind, and the next
        // text's limit would count from there: collect it now.
        lua_gc(m_lua, LUA_GCCOLLECT, 0);
        throw;
    }
}

void LuaState::runData(SourceReader& reader, lang::String const& name, LuaTable* target, LuaLimits const& limits,
                       bool data) {
    LuaStackRestore guard(m_lua);
    pushTable(m_lua, target);
    checkType(-1, TYPE_TABLE);
    int into = lua_gettop(m_lua);
    // The text runs in a table of its own, so that a failure leaves the
    // target as it was and the text sees nothing of it.
    LuaTable scratch(this);
    int64_t deadline = NO_DEADLINE;
    if (data) {
        // Its code reaches no function, and gives no function back.
        NilNegatesToNil negation(m_lua);
        load(reader, name, &scratch, &limits, true);
    } else {
        StringMethodsHidden hidden(m_lua);
        deadline = load(reader, name, &scratch, &limits);
    }
    pushTable(m_lua, &scratch);
    int from = lua_gettop(m_lua);
    if (!data)
        checkComputedData(m_lua, from, name, deadline, limits);
    lua_pushnil(m_lua);
    while (lua_next(m_lua, from)) {
        lua_pushvalue(m_lua, -2);
        lua_insert(m_lua, -2);
        lua_rawset(m_lua, into);
    }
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
    if (native || m_usage.passed != Usage::PASSED_NONE) {
        lua_pop(m_lua, 1);
        if (m_usage.passed != Usage::PASSED_NONE)
            throwLimitPassed();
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

int LuaState::raiseUnknown() {
    lua_Debug ar;
    char const* name = nullptr;
    if (lua_getstack(m_lua, 0, &ar) && lua_getinfo(m_lua, "n", &ar))
        name = ar.name;
    m_nativePending = nullptr;
    lua_pushfstring(m_lua, "Unknown native exception in %s", name ? name : "a native method");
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
    lang::throwError(
        LuaException(lang::Format("Excepted type {0} at stack position {1} but found {2}{3}", toString(expected),
                                  static_cast<double>(index), toString(found), stack)));
}

char const* LuaState::toString(Type type) {
    static char const* const names[] = {"NIL",   "BOOLEAN",  "LIGHTUSERDATA", "NUMBER", "STRING",
                                        "TABLE", "FUNCTION", "USERDATA",      "THREAD"};
    if (type < TYPE_NIL || type > TYPE_THREAD)
        return "INVALID";
    return names[type];
}

} // namespace lua

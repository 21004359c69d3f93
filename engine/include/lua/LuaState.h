#pragma once

#include <lang/Object.h>
#include <lang/String.h>
#include <lua/LuaException.h>
#include <lua/LuaLimits.h>
#include <lua/LuaTable.h>

#include <cstddef>
#include <cstdint>
#include <exception>

struct lua_Debug;
struct lua_State;

namespace io {
class InputStream;
}

namespace lua {

class LuaFunctor;
class SourceReader;
class StringSites;

// One interpreter with its standard libraries. Every table handle, script
// object and stack guard made on a state must be gone before the state.
// Main thread only.
//
// Script numbers are doubles inside the interpreter; every number that crosses
// this interface is a float.
//
// Native code enters scripts only through protected calls (compile, call,
// LuaObject::call, LuaTable::read), so a script error leaves the interpreter
// sound: it arrives as lua::LuaException carrying the script's text and call
// stack, and an exception that a native method threw arrives as itself.
class LuaState : public lang::Object {
public:
    // The interpreter's own type codes.
    enum Type {
        TYPE_NONE = -1,
        TYPE_NIL = 0,
        TYPE_BOOLEAN = 1,
        TYPE_LIGHTUSERDATA = 2,
        TYPE_NUMBER = 3,
        TYPE_STRING = 4,
        TYPE_TABLE = 5,
        TYPE_FUNCTION = 6,
        TYPE_USERDATA = 7,
        TYPE_THREAD = 8,
    };

    // Throws LuaException when no interpreter can be created.
    LuaState();
    ~LuaState();

    LuaState(LuaState const&) = delete;
    LuaState& operator=(LuaState const&) = delete;

    LuaTable& globals() { return m_globals; }

    int top() const;
    void pop(int n);
    Type type(int index);
    bool isBoolean(int index);
    bool isNumber(int index);
    bool isString(int index);

    void push(int index);
    void pushNil();
    void pushBoolean(bool value);
    void pushNumber(float value);
    // A null text pushes nil.
    void pushString(char const* text);
    // The text up to its first NUL byte.
    void pushString(lang::String const& text);
    void pushLightUserData(void* pointer);
    void pushCClosure(int (*function)(lua_State*), int upvalues);
    void newTable();

    // Calls the function below the arguments, protected; the results stay on
    // the stack. Throws as described above, with the function and arguments
    // gone from the stack.
    void call(int args, int results);

    // The kind-tested reads throw LuaException "Excepted type ..." when the
    // value at the index is not exactly of that kind.
    bool toBoolean(int index);
    float toNumber(int index);
    // Valid while the value stays on the stack. A text that holds a NUL
    // byte throws LuaException "Text at stack position {0} holds a NUL
    // byte{1}" (the call stack): every script text that native code takes
    // as a C string, published methods' arguments included, comes here.
    char const* toString(int index);
    LuaTable toTable(int index);
    bool next(int index);
    void setTable(int index);
    void rawSetI(int index, int n);

    static void pushString(lua_State* lua, char const* text);
    static void pushString(lua_State* lua, lang::String const& text);
    // Nil for a null pointer or an empty handle.
    static void pushTable(lua_State* lua, LuaTable const* table);

    // The state and the bound method of the running published closure.
    static void getDispatchData(lua_State* lua, LuaState** state, LuaFunctor* functor);

    // Compiles count bytes as one chunk named name, gives it env as its
    // environment when env is not null, and runs it. A chunk that does not
    // compile throws "Error while compiling Lua: {0}"; precompiled chunks are
    // refused. Stream errors pass through unchanged.
    //
    // With limits, the text is read whole and scanned before it is compiled
    // (a text whose constants crowd the interpreter's hash chains is refused,
    // see scanCodeText), and compiling and running stop with LuaException
    // once the chunk passes one of them, also when the chunk catches that
    // error itself.
    // Outside data goes through LuaTable::readData or readComputedData, which
    // add the rest of what data text needs.
    void compile(char const* buffer, int count, lang::String const& name, LuaTable* env,
                 LuaLimits const* limits = nullptr);
    void compile(io::InputStream* in, int count, lang::String const& name, LuaTable* env,
                 LuaLimits const* limits = nullptr);

    void checkType(int index, Type expected);
    static char const* toString(Type type);

    // The panic function: throws LuaException with the text on top of the
    // stack and the call-stack text.
    [[noreturn]] static int handleError(lua_State* lua);
    // Appends the call-stack text of the running calls to the NUL-terminated
    // text in buffer, never past size bytes.
    static void appendStackTrace(char* buffer, int size, lua_State* lua);

    // The one place where native exceptions meet the interpreter: runs a
    // published method and turns what it throws into a script error, carrying
    // the exception itself across to the native caller. A method whose object
    // is gone does nothing; called from a coroutine it raises a script error.
    static int dispatch(lua_State* lua, int (*method)(LuaState*, LuaFunctor const&));

    // Told of every published method that dispatch runs, before it runs: the
    // publishing object and the name it was published under. Process-wide,
    // for tests and benchmarks that watch the calls scripts make; none by
    // default.
    using DispatchObserver = void (*)(void* object, char const* name);
    static void setDispatchObserver(DispatchObserver observer) { sm_dispatchObserver = observer; }

    lua_State* lua() const { return m_lua; }

private:
    friend class LuaTable;

    static DispatchObserver sm_dispatchObserver;

    // What the interpreter holds, and the limits of the limited run under way
    // (none while limits is null). The allocator reads it from the start, so
    // it comes before m_lua.
    struct Usage {
        enum Passed {
            PASSED_NONE,
            PASSED_INSTRUCTIONS,
            PASSED_MEMORY,
            PASSED_ALLOCATION,
            PASSED_TIME,
            PASSED_BLOCK,
            PASSED_STRINGS
        };

        size_t memory = 0;
        size_t memoryCap = SIZE_MAX;
        size_t allocationLeft = SIZE_MAX;
        // The largest block one allocation may take.
        size_t blockCap = SIZE_MAX;
        LuaLimits const* limits = nullptr;
        lang::String const* name = nullptr;
        int instructionsLeft = 0;
        int hookStep = 0;
        // Where the run's instructions read strings whole, and how many
        // bytes of them they may still read; none when nothing does.
        StringSites* strings = nullptr;
        size_t stringsLeft = SIZE_MAX;
        // Of the thread's processor time, in nanoseconds; none at the most.
        int64_t deadline = INT64_MAX;
        // Of the monotonic clock: when the thread's is next read.
        int64_t nextLook = 0;
        Passed passed = PASSED_NONE;
    };

    Usage m_usage;
    lua_State* m_lua;
    LuaTable m_globals;
    // Registry reference of the message handler of every protected call.
    int m_handlerRef;
    // The binding's own errors (script "error", native failures) leave the
    // raised value in this registry slot, so that the message handler tells
    // them from the interpreter's even after a script's pcall kept one.
    int m_raisedRef;
    bool m_raisedPending;
    // A native exception on its way through the scripts, and the one that the
    // message handler confirmed for the protected call to rethrow.
    std::exception_ptr m_nativePending;
    std::exception_ptr m_nativeCaught;

    class LimitedRun;

    void openLibraries();
    // Runs the chunk the reader gives; with limits, the text is scanned
    // before it is compiled (TextScan.h); data text (LuaTable::readData) is
    // checked to build values only before it runs, and runs without a clock.
    // Returns the run's deadline of processor time, INT64_MAX for none.
    int64_t load(SourceReader& reader, lang::String const& name, LuaTable* env, LuaLimits const* limits,
                 bool data = false);
    // Data text, or with data false, data that code computes: see
    // LuaTable::readData and readComputedData.
    void loadData(SourceReader& reader, lang::String const& name, LuaTable* target, LuaLimits const& limits, bool data);
    void runData(SourceReader& reader, lang::String const& name, LuaTable* target, LuaLimits const& limits, bool data);
    // Throws what the reader met: a failure of its source, a limit passed, a
    // precompiled chunk.
    void checkSource(SourceReader const& reader, lang::String const& name, LuaLimits const* limits);
    void protectedCall(int args, int results);
    [[noreturn]] void throwLimitPassed() const;
    // Raise a script error with the value on top; they never return.
    int raise();
    int raiseNative(std::exception_ptr failure, char const* text);
    int raiseUnknown();

    [[noreturn]] void typeMismatch(int index, Type expected, Type found);
    static void readFunctor(lua_State* lua, LuaFunctor* functor);
    static int scriptError(lua_State* lua);
    static int messageHandler(lua_State* lua);
    static void* allocate(void* self, void* block, size_t oldSize, size_t newSize);
    static void countInstructions(lua_State* lua, lua_Debug* debug);
    // The lua_Reader of a SourceReader that ends the text once a limited
    // run has passed its clock: the compiler runs no instructions to count.
    static char const* readWithinClock(lua_State* lua, void* reader, size_t* size);
};

} // namespace lua

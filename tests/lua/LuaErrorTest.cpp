/*
 * Checks how errors raised by scripts, by the interpreter and by native methods reach C++ as
 * exceptions, and how they reach scripts through pcall. Each test runs chunks in a Probe's table,
 * and failure() turns the LuaException it expects into message text. Script errors gain a call
 * stack with the chunk name and line of each level, ending in (end). Interpreter errors and checks
 * made outside scripts instead say the call stack is not available. Later tests nest native calls
 * into scripts, recurse without end and catch thousands of errors, then confirm the state still
 * runs.
 */
#include "Probe.h"
#include "support/LuaFixture.h"
#include "support/RowName.h"

#include <lua/LuaException.h>

using lua::LuaException;
using lua::LuaTable;
using testsupport::messageOf;

namespace {

class LuaErrorTest : public testsupport::LuaFixture {
protected:
    LuaErrorTest() : probe(state()) { inheritGlobals(probe); }

    // Runs the chunk in the probe's table, as game scripts run, and returns
    // the message of the LuaException it must throw.
    std::string failure(const std::string& source, const char* name = "game") {
        try {
            run(source, &probe, name);
        } catch (const LuaException& e) {
            return messageOf(e);
        }
        // gtest's FAIL only works in functions returning void, so a missing exception is recorded
        // with ADD_FAILURE and an empty message is returned.
        ADD_FAILURE() << "no exception";
        return "";
    }

    Probe probe;
};

// n newlines put the text that follows on line n + 1.
std::string lines(int n) { return std::string(n, '\n'); }

TEST_F(LuaErrorTest, ScriptErrorCarriesTheCallStack) {
    std::string source = lines(11) + "local function f() error(\"boom\") end" + lines(18) + "f()\n";
    EXPECT_EQ("boom\nCall stack:\ngame(12)\ngame(30)\n(end)\n", failure(source));
}

TEST_F(LuaErrorTest, InterpreterErrorHasNoCallStack) {
    EXPECT_EQ("[string \"game\"]:2: attempt to call global 'nope' (a nil value) (call stack not available)",
              failure("local x = 1\nnope()"));
}

TEST_F(LuaErrorTest, ArgumentKindErrorCarriesTheScriptCallStack) {
    EXPECT_EQ("Excepted type NUMBER at stack position 1 but found STRING\nCall stack:\ngame(7)\n(end)\n",
              failure(lines(6) + "number(\"x\")"));
}

TEST_F(LuaErrorTest, NativeExceptionArrivesAsItself) {
    try {
        run("fail(\"saves.lua\")", &probe);
        FAIL() << "no exception";
    } catch (const ProbeFailure& e) {
        EXPECT_EQ("Failed to read saves.lua", messageOf(e));
    }
}

struct RaisedRow {
    const char* name;
    const char* value;
    const char* text;
};

class LuaRaisedValueTest : public LuaErrorTest, public ::testing::WithParamInterface<RaisedRow> {};

TEST_P(LuaRaisedValueTest, ValueWithoutTextIsNamedByItsKind) {
    EXPECT_EQ(std::string(GetParam().text) + "\nCall stack:\ngame(1)\n(end)\n",
              failure(std::string("error(") + GetParam().value + ")"));
}

// Only the number keeps its own text. nil, no argument at all, a table and a boolean are named by
// their kind.
INSTANTIATE_TEST_SUITE_P(Rows, LuaRaisedValueTest,
                         ::testing::Values(RaisedRow{"Nil", "nil", "(error object is a nil value)"},
                                           RaisedRow{"Nothing", "", "(error object is a nil value)"},
                                           RaisedRow{"Table", "{}", "(error object is a table value)"},
                                           RaisedRow{"Boolean", "true", "(error object is a boolean value)"},
                                           RaisedRow{"Number", "1.5", "1.5"}),
                         testsupport::RowName());

TEST_F(LuaErrorTest, UnknownNativeExceptionGetsAClearText) {
    EXPECT_EQ("Unknown native exception in odd\nCall stack:\ngame(2)\n(end)\n", failure("local x = 1\nodd()"));
    // Caught by pcall, the same exception names no method and carries no call stack.
    run("ok, message = pcall(odd)", &probe);
    EXPECT_FALSE(probe.getBoolean("ok"));
    EXPECT_EQ("Unknown native exception in a native method", std::string(probe.getString("message").c_str()));
}

TEST_F(LuaErrorTest, InterpreterErrorsPassThroughNativeMethods) {
    // The error raised by the metatable passes through the native assign unchanged. The last line
    // assigns into a plain table and must not fail.
    run("guarded = setmetatable({}, {__newindex = function() error('guarded') end})\n"
        "ok, message = pcall(assign, guarded, 'k', 1)\n"
        "assign(rawset({}, 'k', 0), 'k', 2)",
        &probe);
    EXPECT_FALSE(probe.getBoolean("ok"));
    EXPECT_EQ("guarded", std::string(probe.getString("message").c_str()));
    EXPECT_EQ(0u, failure("assign(guarded, 'k', 1)").find("guarded\nCall stack:\n"));
}

TEST_F(LuaErrorTest, ErrorTextIsNeverAPattern) {
    // The script's doubled backslash becomes one in the text, and the braces and backslash come
    // through as written.
    EXPECT_EQ("a {0} \\ b\nCall stack:\ngame(1)\n(end)\n", failure("error('a {0} \\\\ b')"));
}

TEST_F(LuaErrorTest, CallStackListsTenLevels) {
    std::string message = failure("local function down(n) if n == 0 then error('deep') end down(n - 1) end\ndown(20)");
    std::string expected = "deep\nCall stack:\n";
    for (int level = 0; level < 10; ++level)
        expected += "game(1)\n";
    EXPECT_EQ(expected + "(end)\n", message);
}

// 3000 characters come back as the first 1999, with no call stack appended.
TEST_F(LuaErrorTest, LongErrorTextIsCut) { EXPECT_EQ(std::string(1999, 'x'), failure("error(string.rep('x', 3000))")); }

TEST_F(LuaErrorTest, CheckTypeOutsideScripts) {
    lua::LuaStackRestore guard(state());
    state()->pushString("s");
    try {
        state()->checkType(-1, lua::LuaState::TYPE_NUMBER);
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        // Outside any script, the position is given as passed, -1, and the call stack is said to
        // be not available.
        EXPECT_EQ("Excepted type NUMBER at stack position -1 but found STRING (call stack not available)",
                  messageOf(e));
    }
}

TEST_F(LuaErrorTest, ScriptPcallSeesTheMessageText) {
    run("ok1, m1 = pcall(error, 'boom')\n"
        "ok2, m2 = pcall(number, 'x')\n"
        "ok3, m3 = pcall(fail, 'f')\n",
        &probe, "game");
    EXPECT_EQ("boom", std::string(probe.getString("m1").c_str()));
    // Through pcall, a script error keeps only its text. A failed argument check keeps its call
    // stack, including a =[C](-1) level. A native exception gives its own message.
    EXPECT_EQ("Excepted type NUMBER at stack position 1 but found STRING\nCall stack:\n=[C](-1)\ngame(2)\n(end)\n",
              std::string(probe.getString("m2").c_str()));
    EXPECT_EQ("Failed to read f", std::string(probe.getString("m3").c_str()));
    EXPECT_FALSE(probe.getBoolean("ok3"));
}

TEST_F(LuaErrorTest, SwallowedNativeExceptionDoesNotResurface) {
    // The exception that pcall swallowed must not be thrown again alongside the later interpreter
    // or script error.
    EXPECT_EQ("[string \"game\"]:1: attempt to call global 'nope' (a nil value) (call stack not available)",
              failure("pcall(fail, 'f') nope()"));
    EXPECT_EQ("later\nCall stack:\ngame(1)\n(end)\n", failure("pcall(fail, 'f') error('later')"));
}

TEST_F(LuaErrorTest, ErrorsCrossNestedScriptCalls) {
    // A native method that calls back into scripts, which fail.
    run("function inner() error('inside') end\n"
        "function innerNative() fail('nested') end\n",
        &probe, "game");
    struct Outer : Probe {
        using Probe::Probe;
        void callInner(lang::String name) { call(name.c_str()); }
    } outer(state());
    inheritGlobals(outer);
    outer.registerMethod("callInner", &outer, &Outer::callInner);
    try {
        run("callInner('missing')", &outer, "outer");
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        // A missing function called from a native method ends in the interpreter's kind of
        // message. 27 is the length of that ending.
        EXPECT_EQ(" (call stack not available)", messageOf(e).substr(messageOf(e).size() - 27));
    }
    struct Relay : Probe {
        Relay(lua::LuaState* lua, Probe* inner) : Probe(lua), target(inner) {
            registerMethod("relay", this, &Relay::relay);
        }
        void relay(lang::String name) { target->call(name.c_str()); }
        Probe* target;
    } relay(state(), &probe);
    try {
        run("relay('inner')", &relay, "outer");
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        // The inner script's error keeps every level, through the relay's =[C](-1) level and on to
        // the outer chunk.
        EXPECT_EQ("inside\nCall stack:\ngame(1)\n=[C](-1)\nouter(1)\n(end)\n", messageOf(e));
    }
    EXPECT_THROW(run("relay('innerNative')", &relay, "outer"), ProbeFailure);
}

TEST_F(LuaErrorTest, RunawayRecursionIsAnError) {
    struct Reentrant : Probe {
        using Probe::Probe;
        void again(lang::String name) { call(name.c_str()); }
    } reentrant(state());
    reentrant.registerMethod("again", &reentrant, &Reentrant::again);
    run("function script() return 1 + script() end\n"
        "function native() again('native') end\n",
        &reentrant, "game");
    // Recursion in pure script and recursion through a native method both end as LuaException. The
    // run below shows the state still works.
    EXPECT_THROW(reentrant.call("script"), LuaException);
    EXPECT_THROW(reentrant.call("native"), LuaException);
    LuaTable env(state());
    run("x = 1", &env);
    EXPECT_EQ(1.0f, env.getNumber("x"));
}

TEST_F(LuaErrorTest, ThousandCaughtErrorsLeaveTheStateSound) {
    run("function scriptError() error('boom') end\n"
        "function interpreterError() local t = nil; return t.x end\n"
        "function nativeError() number('x') end\n"
        "function nativeThrow() fail('x') end\n",
        &probe);
    // Each of the four failure kinds is caught 1000 times, all as lang::Exception, and none may
    // leave values on the Lua stack.
    int top = state()->top();
    const char* roads[] = {"scriptError", "interpreterError", "nativeError", "nativeThrow"};
    int caught = 0;
    for (int i = 0; i < 1000; ++i) {
        for (const char* road : roads) {
            try {
                probe.call(road);
            } catch (const lang::Exception&) {
                ++caught;
            }
        }
    }
    EXPECT_EQ(4000, caught);
    EXPECT_EQ(top, state()->top());
    LuaTable env(state());
    // A loop and a 150-deep recursion confirm the state still runs scripts normally.
    run("local function depth(n) if n == 0 then return 0 end return 1 + depth(n - 1) end\n"
        "total = 0 for i = 1, 100 do total = total + i end\n"
        "deep = depth(150)",
        &env);
    EXPECT_EQ(5050.0f, env.getNumber("total"));
    EXPECT_EQ(150.0f, env.getNumber("deep"));
    EXPECT_EQ(top, state()->top());
}

} // namespace

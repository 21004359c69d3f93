/*
 * Tests how a LuaObject publishes native methods of a Probe to scripts. The fixture builds one
 * Probe on the fixture's state and makes it inherit the globals. Each test runs script text with
 * the probe, or another object, as environment, then checks the probe's log, its table fields, the
 * exceptions raised and the stack top. A table of rows drives the argument checks: each row is a
 * call and the message it must raise before any method body runs. Further tests cover objects
 * destroyed while scripts still reach their tables, the process-wide dispatch observer,
 * coroutines, methods of another object, and calls of script functions by name.
 */
#include "Probe.h"
#include "support/LuaFixture.h"
#include "support/RowName.h"
#include "support/TempDir.h"

#include <lua/LuaException.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using lua::LuaException;
using lua::LuaTable;
using testsupport::messageOf;

namespace {

class LuaObjectTest : public testsupport::LuaFixture {
protected:
    // The probe is built on the fixture's state before the body runs, so it can be made to inherit
    // the globals here, and every test starts from a probe set up the same way.
    LuaObjectTest() : probe(state()) { inheritGlobals(probe); }

    Probe probe;
};

// The three entries are the userdata at index 0, _G and this, as the script's assert checks;
// running with the object as environment makes a bare this resolve to the object itself.
TEST_F(LuaObjectTest, FreshTableHoldsTheObjectTheGlobalsAndItself) {
    lua::LuaObject object(state());
    EXPECT_EQ(3, object.size());
    EXPECT_EQ(state()->globals().size(), object.getTable("_G").size());
    state()->globals().setTable("object", object);
    run("assert(type(object[0]) == 'userdata' and object._G == _G and object.this == object)");
    run("isSelf = (this == _G.object)", &object);
    EXPECT_TRUE(object.getBoolean("isSelf"));
}

TEST_F(LuaObjectTest, ScriptCallsReachTheMethodsWithConvertedArguments) {
    run(testsupport::TempDir::read(testsupport::testDataFile("lua/probe.lua")), &probe, "probe.lua");
    // The log joins each method's entry in call order; numbers appear with six decimals, as in
    // 1.500000.
    EXPECT_EQ("hello;1.500000;true;2.000000,two;tick;tick;ab36TF;4.000000;tick;", probe.log);
    LuaTable results = probe.getTable("results");
    EXPECT_EQ(0.0f, results.getNumber("none"));
    EXPECT_TRUE(results.getBoolean("yes"));
    EXPECT_EQ(1.5f, results.getNumber("half"));
    EXPECT_EQ("abab", std::string(results.getString("twice").c_str()));
    EXPECT_EQ(2.0f, probe.getNumber("twoCount"));
    EXPECT_EQ(42.0f, probe.getNumber("twoFirst"));
    EXPECT_EQ("two", std::string(probe.getString("twoSecond").c_str()));
}

// One parameter row: the name of the test case, the script call, and the message expected before
// the call-stack suffix.
struct KindRow {
    const char* name;
    const char* call;
    const char* message;
};

class LuaDispatchKindTest : public LuaObjectTest, public ::testing::WithParamInterface<KindRow> {};

TEST_P(LuaDispatchKindTest, WrongArgumentKindStopsBeforeTheMethod) {
    try {
        run(GetParam().call, &probe, "game");
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        EXPECT_EQ(std::string(GetParam().message) + "\nCall stack:\ngame(1)\n(end)\n", messageOf(e));
    }
    // An empty log shows that the check raised before the method body ran.
    EXPECT_EQ("", probe.log);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LuaDispatchKindTest,
    ::testing::Values(
        KindRow{"StringForNumber", "number('5')", "Excepted type NUMBER at stack position 1 but found STRING"},
        KindRow{"NumberForString", "note(5)", "Excepted type STRING at stack position 1 but found NUMBER"},
        KindRow{"NilForBoolean", "flag(nil)", "Excepted type BOOLEAN at stack position 1 but found NIL"},
        KindRow{"NumberForBoolean", "flag(1)", "Excepted type BOOLEAN at stack position 1 but found NUMBER"},
        KindRow{"MissingSecondArgument", "pair(1)", "Excepted type STRING at stack position 2 but found INVALID"},
        KindRow{"StringForTheFirstOfTwo", "pair('x', 'y')",
                "Excepted type NUMBER at stack position 1 but found STRING"},
        KindRow{"ColonCallPassesTheTable", "this:number(1)",
                "Excepted type NUMBER at stack position 1 but found TABLE"},
        KindRow{"EleventhOfTwelve", "twelve('a', 'b', 1, 2, 3, 4, 5, 6, 7, true, 1, 8)",
                "Excepted type BOOLEAN at stack position 11 but found NUMBER"},
        // Cut at the NUL, "a\0b" and "a\0c" would be one name.
        KindRow{"TextWithANulByte", "note('a\\0b')", "Text at stack position 1 holds a NUL byte"},
        KindRow{"SecondTextWithANulByte", "pair(1, 'b\\0')", "Text at stack position 2 holds a NUL byte"}),
    testsupport::RowName());

// A colon call passes the table as the first argument. tick takes no parameters, so it still runs,
// unlike number in the ColonCallPassesTheTable row.
TEST_F(LuaObjectTest, ColonCallOfMethodWithoutParametersRuns) {
    run("this:tick()", &probe);
    EXPECT_EQ("tick;", probe.log);
}

// Each published method stays bound to its own object: note reached through the environment,
// through other and through loud logs only into its own object, and LoudProbe's entry carries its
// own prefix.
TEST_F(LuaObjectTest, EachObjectReachesItself) {
    Probe other(state());
    LoudProbe loud(state());
    state()->globals().setTable("other", other);
    state()->globals().setTable("loud", loud);
    run("note('mine') _G.other.note('theirs') _G.loud.note('x')", &probe);
    EXPECT_EQ("mine;", probe.log);
    EXPECT_EQ("theirs;", other.log);
    EXPECT_EQ("loud x;", loud.log);
}

// The destroyed Probe's table stays in the globals. Its methods then return no values, so
// select('#', ...) gives 0 for both calls.
TEST_F(LuaObjectTest, MethodOfAGoneObjectDoesNothing) {
    auto gone = std::make_unique<Probe>(state());
    state()->globals().setTable("gone", *gone);
    gone.reset();
    run("half = select('#', gone.half(2)) two = select('#', gone.two(1))");
    EXPECT_EQ(0.0f, state()->globals().getNumber("half"));
    EXPECT_EQ(0.0f, state()->globals().getNumber("two"));
}

// Filled by the observer lambda, which captures nothing and so records into this global.
std::vector<std::pair<void*, std::string>> g_dispatched;

TEST_F(LuaObjectTest, DispatchObserverHearsEachCallThatRunsByName) {
    g_dispatched.clear();
    lua::LuaState::setDispatchObserver([](void* object, const char* name) { g_dispatched.emplace_back(object, name); });
    auto gone = std::make_unique<Probe>(state());
    state()->globals().setTable("gone", *gone);
    gone.reset();
    // The expected list holds tick, two and half on the probe. half is heard even though pcall
    // catches its failing argument check. The call on the destroyed object is not heard.
    run("tick() two(1, 'x') pcall(half, 'wrong') _G.gone.tick()", &probe);
    lua::LuaState::setDispatchObserver(nullptr);
    // With the observer cleared, this tick is not recorded.
    run("tick()", &probe);
    const std::vector<std::pair<void*, std::string>> expected = {{&probe, "tick"}, {&probe, "two"}, {&probe, "half"}};
    EXPECT_EQ(expected, g_dispatched);
}

// A native method called inside a coroutine raises a script error that mentions coroutine instead
// of running, so the log stays empty; a plain error in a coroutine still comes back as its
// message.
TEST_F(LuaObjectTest, CoroutinesGetScriptErrorsInsteadOfNativeCalls) {
    run("local function resume(f) return coroutine.resume(coroutine.create(f)) end\n"
        "okNative, native = resume(function() note('x') end)\n"
        "okError, raised = resume(function() error('inside') end)",
        &probe);
    EXPECT_FALSE(probe.getBoolean("okNative"));
    EXPECT_NE(std::string::npos, std::string(probe.getString("native").c_str()).find("coroutine"));
    EXPECT_EQ("", probe.log);
    EXPECT_FALSE(probe.getBoolean("okError"));
    EXPECT_EQ("inside", std::string(probe.getString("raised").c_str()));
}

// Both registration calls refuse a method whose object is not the one publishing it. Nothing is
// published under the name, so borrowed reads as nil.
TEST_F(LuaObjectTest, MethodsOfAnotherObjectAreRefused) {
    auto other = std::make_unique<Probe>(state());
    try {
        probe.registerMethod("borrowed", other.get(), &Probe::tick);
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        EXPECT_EQ("Method borrowed must belong to the object that publishes it", messageOf(e));
    }
    EXPECT_THROW(probe.registerLuaMethod("borrowed", other.get(), &Probe::two), LuaException);
    other.reset();
    run("missing = borrowed == nil", &probe);
    EXPECT_TRUE(probe.getBoolean("missing"));
}

TEST_F(LuaObjectTest, PublishingReplacesAndKeepsTheStackTop) {
    int top = state()->top();
    // Registering under an existing name replaces tick with yes and leaves the stack top as it
    // was.
    probe.registerMethod("tick", &probe, &Probe::yes);
    EXPECT_EQ(top, state()->top());
    run("answer = tick()", &probe);
    EXPECT_TRUE(probe.getBoolean("answer"));
    EXPECT_EQ("", probe.log);
}

TEST_F(LuaObjectTest, CallByNamePassesArgumentsAndDropsResults) {
    run("function greet(a, b, n, f) seen = a .. b .. n .. tostring(f) return 1, 2, 3 end", &probe);
    int top = state()->top();
    // The arguments arrive in order, with 0.5f shown as 0.5. The function's three results are
    // dropped, so the top returns to its earlier value.
    probe.call("greet", lang::String("x"), lang::String("y"), 0.5f, true);
    EXPECT_EQ(top, state()->top());
    EXPECT_EQ("xy0.5true", std::string(probe.getString("seen").c_str()));
}

// hidden is found only through the metatable's __index, and call does not reach it. broken raises
// through _G.error with the chunk's call stack. Neither failure leaves anything on the stack.
TEST_F(LuaObjectTest, CallByNameFailures) {
    run("function broken() _G.error('no') end setmetatable(this, {__index = {hidden = function() end}})", &probe,
        "game");
    int top = state()->top();
    try {
        probe.call("hidden");
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        EXPECT_EQ("attempt to call a nil value (call stack not available)", messageOf(e));
    }
    try {
        probe.call("broken");
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        EXPECT_EQ("no\nCall stack:\ngame(1)\n(end)\n", messageOf(e));
    }
    EXPECT_EQ(top, state()->top());
}

} // namespace

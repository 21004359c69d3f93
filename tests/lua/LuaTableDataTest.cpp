#include "support/LoopbackHttpServer.h"
#include "support/LuaFixture.h"
#include "support/RowName.h"

#include <io/ByteArrayInputStream.h>
#include <lua/LuaException.h>
#include <lua/LuaLimits.h>
#include <lua/LuaObject.h>
#include <net/HttpFileInputStream.h>

#include <lua.hpp>

using lua::LuaException;
using lua::LuaLimits;
using lua::LuaTable;
using testsupport::messageOf;

namespace {

// Saved tables and level files read as data: the text must not reach past
// the table it fills, nor take the process down with it.
class LuaTableDataTest : public testsupport::LuaFixture {
protected:
    LuaTableDataTest() : target(state()) { target.setNumber("kept", 1); }

    // Reads text into target under the name "saved.lua"; returns the message
    // of the LuaException, or "" when the read succeeds.
    std::string readData(const std::string& text, const LuaLimits& limits = LuaLimits()) {
        try {
            target.readData(text.data(), static_cast<int>(text.size()), "saved.lua", limits);
        } catch (const LuaException& e) {
            return messageOf(e);
        }
        return "";
    }

    // The interpreter works as before: string methods are back, chunks run.
    void expectSoundState() {
        LuaTable env(state());
        inheritGlobals(env);
        run("upper = ('ab'):upper() total = 0 for i = 1, 10 do total = total + i end", &env);
        EXPECT_EQ("AB", std::string(env.getString("upper").c_str()));
        EXPECT_EQ(55.0f, env.getNumber("total"));
    }

    LuaTable target;
};

const LuaLimits SMALL{1000000, 8 << 20, 64 << 20};

struct HostileRow {
    const char* name;
    const char* text;
    const char* message;
};

class LuaHostileDataTest : public LuaTableDataTest, public ::testing::WithParamInterface<HostileRow> {};

TEST_P(LuaHostileDataTest, FailsCleanlyAndChangesNothing) {
    inheritGlobals(target);
    target.setTable("_G", state()->globals());
    int fields = target.size();
    EXPECT_EQ(GetParam().message, readData(GetParam().text, SMALL));
    EXPECT_EQ(fields, target.size());
    EXPECT_EQ(1.0f, target.getNumber("kept"));
    EXPECT_FALSE(target.isNumber("x"));
    expectSoundState();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LuaHostileDataTest,
    ::testing::Values(
        HostileRow{"PatternMatchingThroughStringMethods", "x = ('a'):rep(200000):find(('a?'):rep(200000))",
                   "[string \"saved.lua\"]:1: attempt to index a string value (call stack not available)"},
        HostileRow{"EndlessFunction", "return (function() while true do end end)()",
                   "Running saved.lua took more than 1000000 instructions"},
        HostileRow{"HugeRepeat", "x = ('x'):rep(2^31-1)",
                   "[string \"saved.lua\"]:1: attempt to index a string value (call stack not available)"},
        HostileRow{"ExitThroughGlobals", "x = _G.os.exit(3)",
                   "[string \"saved.lua\"]:1: attempt to index global '_G' (a nil value) (call stack not available)"},
        HostileRow{"DoublingString", "x = 1 s = 'x' for i = 1, 40 do s = s .. s end",
                   "Running saved.lua took more than 8388608 bytes of memory"},
        HostileRow{"CopyingLoop", "local s = 'x' while true do s = s .. 'x' end",
                   "Running saved.lua allocated more than 67108864 bytes"},
        HostileRow{"GrowingTable", "x = 1 t = {} for i = 1, 1e9 do t[i] = {i} end",
                   "Running saved.lua took more than 8388608 bytes of memory"},
        HostileRow{"DeepRecursion", "local function f() return 1 + f() end x = f()",
                   "[string \"saved.lua\"]:1: stack overflow (call stack not available)"},
        HostileRow{"LibraryFunction", "x = 1 setmetatable(_G, {})",
                   "[string \"saved.lua\"]:1: attempt to call global 'setmetatable' (a nil value) (call stack not "
                   "available)"},
        HostileRow{"SyntaxError", "x = = 1",
                   "Error while compiling Lua: [string \"saved.lua\"]:1: unexpected symbol near '='"},
        HostileRow{"Precompiled", "\033LuaQ x = 1", "Refused to load precompiled chunk saved.lua"},
        HostileRow{"FunctionValue", "x = 1 f = function() while true do end end",
                   "Data text saved.lua holds a function, which is no data"},
        HostileRow{"FunctionDeepInside", "x = {a = {{1, 2, function() end}}}",
                   "Data text saved.lua holds a function, which is no data"},
        HostileRow{"FunctionAsKey", "x = 1 t = {} t.t = t t[t] = {[function() end] = 1}",
                   "Data text saved.lua holds a function, which is no data"}),
    testsupport::RowName());

TEST_F(LuaTableDataTest, DefaultLimitsStopAnEndlessLoop) {
    EXPECT_EQ("Running saved.lua took more than 20000000 instructions", readData("x = 1 while true do end"));
    EXPECT_EQ(1, target.size());
    expectSoundState();
}

// Each compare of two long strings is one instruction that reads megabytes:
// the loop stays far below the instruction limit and takes minutes unless the
// clock stops it.
TEST_F(LuaTableDataTest, TimeLimitStopsFewCostlyInstructions) {
    LuaLimits limits;
    limits.milliseconds = 100;
    EXPECT_EQ("Running saved.lua took more than 100 milliseconds",
              readData("local a = 'x' for i = 1, 20 do a = a .. a end "
                       "local b = a .. 'b' a = a .. 'a' "
                       "for i = 1, 1000000 do x = a < b end",
                       limits));
    EXPECT_EQ(1, target.size());
    expectSoundState();
}

TEST_F(LuaTableDataTest, MemoryLimitHoldsWhileCompiling) {
    std::string text;
    for (int i = 0; text.size() < 200000; ++i)
        text += "v" + std::to_string(i) + " = 'value " + std::to_string(i) + "'\n";
    EXPECT_EQ("Running saved.lua took more than 65536 bytes of memory", readData(text, LuaLimits{1000000, 65536}));
    EXPECT_EQ(1, target.size());
    EXPECT_EQ("", readData(text));
    EXPECT_EQ(std::string("value 7"), target.getString("v7").c_str());
    expectSoundState();
}

// The next run's memory limit counts from what the interpreter holds. What
// stays is the interpreter's own buffer of the last concatenation.
TEST_F(LuaTableDataTest, RefusedRunsLeaveNoGarbage) {
    const int limitKB = int(SMALL.memory / 1024);
    const int before = lua_gc(state()->lua(), LUA_GCCOUNT, 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ("Running saved.lua took more than 8388608 bytes of memory",
                  readData("s = 'x' while true do s = s .. s end", SMALL));
        EXPECT_LT(lua_gc(state()->lua(), LUA_GCCOUNT, 0), before + limitKB / 4) << "after run " << i;
    }
}

TEST_F(LuaTableDataTest, TopLevelFieldsReplaceTheirNamesakes) {
    target.setNumber("a", 0);
    std::string text = "a = 1\nb = {c = 'x', 2}\n";
    io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
    target.readData(&in);
    EXPECT_EQ(1.0f, target.getNumber("a"));
    EXPECT_EQ(1.0f, target.getNumber("kept"));
    EXPECT_EQ(std::string("x"), target.getTable("b").getString("c").c_str());
    EXPECT_EQ(2.0f, target.getTable("b").getNumber(1));
    EXPECT_EQ(3, target.size());
}

// Streams are read to their end, whatever available() knows of them: an HTTP
// body without a length knows nothing.
TEST_F(LuaTableDataTest, StreamsAreReadToTheirEnd) {
    using testsupport::LoopbackHttpServer;
    const std::string text = "a = 1\nb = {c = 'x'}\n";
    const struct {
        const char* name;
        LoopbackHttpServer::Reply reply;
    } rows[] = {
        {"body with a length", LoopbackHttpServer::ok(text)},
        {"body without a length", LoopbackHttpServer::whole("HTTP/1.1 200 OK\r\n\r\n" + text)},
    };
    LoopbackHttpServer server;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        server.push(row.reply);
        net::HttpFileInputStream data(server.url("/level.lua").c_str());
        LuaTable readAsData(state());
        readAsData.readData(&data);
        server.push(row.reply);
        net::HttpFileInputStream script(server.url("/level.lua").c_str());
        LuaTable readAsScript(state());
        readAsScript.read(&script);
        for (const LuaTable* table : {&readAsData, &readAsScript}) {
            EXPECT_EQ(1.0f, table->getNumber("a"));
            EXPECT_EQ(std::string("x"), table->getTable("b").getString("c").c_str());
        }
    }
}

TEST_F(LuaTableDataTest, AStreamLongerThanTheMemoryLimitIsRefused) {
    const std::string text = "x = 1 --" + std::string(70000, '-');
    io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
    try {
        target.readData(&in, LuaLimits{1000000, 65536});
        ADD_FAILURE() << "read";
    } catch (const LuaException& e) {
        EXPECT_EQ("Running ByteArrayInputStream took more than 65536 bytes of memory", messageOf(e));
    }
    EXPECT_EQ(1, target.size());
    expectSoundState();
}

TEST_F(LuaTableDataTest, TextSeesNothingOfTheTableNorTheGlobals) {
    inheritGlobals(target);
    target.setNumber("secret", 5);
    EXPECT_EQ("", readData("x = secret y = print z = _G w = string a = (kept or 0) + 1"));
    EXPECT_EQ(1.0f, target.getNumber("a"));
    EXPECT_EQ(3, target.size());
}

TEST_F(LuaTableDataTest, WrittenTablesReadBackWhole) {
    LuaTable saved(state());
    run("volume = 0.7 name = 'a\"b\\0c' scores = {level1 = {best = 1234567, stars = 3}, [1000001] = true}", &saved);
    std::string text = write(saved);
    EXPECT_EQ("", readData(text));
    EXPECT_EQ(text, write(target).substr(std::string("kept = 1\n").size()));
}

// A native method called by a script reads data, as the game's level loading
// does, and carries on after a failure.
class Loader : public lua::LuaObject {
public:
    explicit Loader(lua::LuaState* state) : lua::LuaObject(state) { registerMethod("load", this, &Loader::load); }

    void load(lang::String text) {
        LuaTable level(m_state);
        try {
            level.readData(text.c_str(), text.length(), "level", SMALL);
            results += "ok;";
        } catch (const LuaException& e) {
            results += messageOf(e) + ";";
        }
    }

    std::string results;
};

TEST_F(LuaTableDataTest, FailuresInsideAScriptCallLeaveTheScriptRunning) {
    Loader loader(state());
    inheritGlobals(loader);
    run("load(\"s = 'x' for i = 1, 40 do s = s .. s end\")\n"
        "load('while true do end')\n"
        "load('local function f() return 1 + f() end f()')\n"
        "load('x = 1')\n"
        "after = ('x'):rep(3)",
        &loader);
    EXPECT_EQ("Running level took more than 8388608 bytes of memory;"
              "Running level took more than 1000000 instructions;"
              "[string \"level\"]:1: stack overflow (call stack not available);"
              "ok;",
              loader.results);
    EXPECT_EQ(std::string("xxx"), loader.getString("after").c_str());
    expectSoundState();
}

} // namespace

#include "support/LuaFixture.h"
#include "support/RowName.h"
#include "support/TempDir.h"

#include <io/ByteArrayInputStream.h>
#include <lua/LuaObject.h>
#include <lua/LuaStackRestore.h>

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <thread>
#include <vector>

using lua::LuaException;
using lua::LuaStackRestore;
using lua::LuaState;
using lua::LuaTable;
using testsupport::messageOf;

namespace {

class LuaStateTest : public testsupport::LuaFixture {};

TEST_F(LuaStateTest, FreshStateHasTheGameLibrariesOnly) {
    std::string source = testsupport::TempDir::read(testsupport::testDataFile("lua/libraries.lua"));
    run(source, nullptr, "libraries.lua");
    state()->globals().pushMember("error");
    EXPECT_TRUE(lua_iscfunction(state()->lua(), -1));
    state()->pop(1);
}

TEST_F(LuaStateTest, ScriptsLoadFilesAsSourceOnly) {
    testsupport::TempDir dir;
    state()->globals().setString("dir", dir.path().c_str());
    run(testsupport::TempDir::read(testsupport::testDataFile("lua/loaders.lua")), nullptr, "loaders.lua");
}

TEST_F(LuaStateTest, RegistryMapsTheInterpreterToItsState) {
    lua_State* lua = state()->lua();
    lua_pushlightuserdata(lua, lua);
    lua_rawget(lua, LUA_REGISTRYINDEX);
    EXPECT_EQ(state(), lua_touserdata(lua, -1));
    lua_pop(lua, 1);
}

TEST_F(LuaStateTest, KindTestsAreExact) {
    LuaStackRestore guard(state());
    state()->pushString("12");
    EXPECT_TRUE(state()->isNumber(-1));
    EXPECT_THROW(state()->toNumber(-1), LuaException);
    state()->pushNumber(12);
    EXPECT_TRUE(state()->isString(-1));
    EXPECT_THROW(state()->toString(-1), LuaException);
    state()->pushBoolean(false);
    EXPECT_TRUE(state()->isBoolean(-1));
    EXPECT_FALSE(state()->isNumber(-1));
    EXPECT_EQ(LuaState::TYPE_NONE, state()->type(state()->top() + 1));
    int top = state()->top();
    state()->pop(0);
    state()->pushString(static_cast<const char*>(nullptr));
    EXPECT_EQ(top + 1, state()->top());
    EXPECT_EQ(LuaState::TYPE_NIL, state()->type(-1));
}

TEST_F(LuaStateTest, StackGuardRestoresTheTop) {
    int top = state()->top();
    {
        lua::LuaStackRestore guard(state());
        state()->pushNil();
        state()->pushNumber(1);
        state()->newTable();
    }
    EXPECT_EQ(top, state()->top());
}

TEST(LuaTypeNames, NamesEveryKindAndInvalidOtherwise) {
    const char* names[] = {"NIL",   "BOOLEAN",  "LIGHTUSERDATA", "NUMBER", "STRING",
                           "TABLE", "FUNCTION", "USERDATA",      "THREAD"};
    for (int type = 0; type <= 8; ++type)
        EXPECT_STREQ(names[type], LuaState::toString(static_cast<LuaState::Type>(type)));
    EXPECT_STREQ("INVALID", LuaState::toString(LuaState::TYPE_NONE));
    EXPECT_STREQ("INVALID", LuaState::toString(static_cast<LuaState::Type>(9)));
}

struct DispatchProbe {
    int method() { return 0; }
} dispatchProbe;

// A hand-written dispatcher: reports whether getDispatchData finds the state
// and the bound method of its closure.
int reportDispatchData(lua_State* lua) {
    LuaState* found = nullptr;
    lua::LuaFunctor functor;
    LuaState::getDispatchData(lua, &found, &functor);
    lua_pushboolean(lua, found && found->lua() == lua && functor.object<DispatchProbe>() == &dispatchProbe &&
                             functor.method<int (DispatchProbe::*)()>() == &DispatchProbe::method);
    return 1;
}

TEST_F(LuaStateTest, DispatchDataNamesTheStateAndTheBoundMethod) {
    lua::LuaObject object(state());
    lua::LuaFunctor functor(&dispatchProbe, &DispatchProbe::method);
    object.registerClosure("report", &functor, reportDispatchData);
    run("found = report()", &object);
    EXPECT_TRUE(object.getBoolean("found"));
}

TEST_F(LuaStateTest, EmptyChunkRunsNothing) { state()->compile("", 0, "empty", nullptr); }

TEST_F(LuaStateTest, ChunkAssignsIntoItsEnvironment) {
    LuaTable env(state());
    run("x = 5", &env);
    EXPECT_EQ(5.0f, env.getNumber("x"));
    EXPECT_FALSE(state()->globals().isNumber("x"));
}

TEST_F(LuaStateTest, SyntaxErrorThrowsAndRunsNothing) {
    LuaTable env(state());
    try {
        run("x = 1\ny = = 2", &env, "broken");
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        EXPECT_EQ("Error while compiling Lua: [string \"broken\"]:2: unexpected symbol near '='", messageOf(e));
    }
    EXPECT_FALSE(env.isNumber("x"));
}

TEST_F(LuaStateTest, EnvironmentHandleWithoutTableIsRefused) {
    LuaTable empty;
    try {
        run("x = 1", &empty);
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        EXPECT_EQ("Excepted type TABLE at stack position -1 but found NIL (call stack not available)", messageOf(e));
    }
}

TEST_F(LuaStateTest, LongStreamReadsInBlocksLikeTheBuffer) {
    std::string source;
    for (int i = 0; source.size() < 5000; ++i)
        source += "v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    LuaTable fromBuffer(state());
    LuaTable fromStream(state());
    run(source, &fromBuffer);
    io::ByteArrayInputStream in(source.data(), static_cast<int>(source.size()));
    state()->compile(&in, in.available(), "stream", &fromStream);
    EXPECT_EQ(fromBuffer.size(), fromStream.size());
    EXPECT_EQ(fromBuffer.getNumber("v400"), fromStream.getNumber("v400"));
    EXPECT_EQ(400.0f, fromStream.getNumber("v400"));
}

// Hands out its bytes in pieces of the given sizes, then the rest.
class PieceStream : public io::InputStream {
public:
    PieceStream(std::string bytes, std::vector<int> pieces) : m_bytes(std::move(bytes)), m_pieces(std::move(pieces)) {}

    int read(void* data, int size) override {
        int n = std::min(size, static_cast<int>(m_bytes.size() - m_at));
        if (m_next < m_pieces.size())
            n = std::min(n, m_pieces[m_next++]);
        std::memcpy(data, m_bytes.data() + m_at, n);
        m_at += n;
        return n;
    }
    bool seek(int, SeekMode) override { return false; }
    int available() const override { return static_cast<int>(m_bytes.size() - m_at); }
    lang::String toString() const override { return "pieces"; }

private:
    std::string m_bytes;
    std::vector<int> m_pieces;
    size_t m_next = 0;
    size_t m_at = 0;
};

TEST_F(LuaStateTest, PrecompiledChunksAreRefused) {
    run("bytecode = string.dump(function() leaked = true end)");
    LuaStackRestore guard(state());
    state()->globals().pushMember("bytecode");
    size_t size = 0;
    const char* dumped = lua_tolstring(state()->lua(), -1, &size);
    std::string bytes(dumped, size);
    ASSERT_EQ(0x1B, bytes[0]);

    EXPECT_THROW(state()->compile(bytes.data(), static_cast<int>(size), "dumped", nullptr), LuaException);
    const std::vector<int> splits[] = {{}, {1}, {1, 1, 1}};
    for (const std::vector<int>& pieces : splits) {
        PieceStream in(bytes, pieces);
        try {
            state()->compile(&in, in.available(), "dumped", nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const LuaException& e) {
            EXPECT_EQ("Refused to load precompiled chunk dumped", messageOf(e));
        }
    }
    // A stream that gives nothing at first has ended: the bytecode behind it is never read.
    PieceStream late(bytes, {0});
    state()->compile(&late, late.available(), "late", nullptr);
    EXPECT_FALSE(state()->globals().isBoolean("leaked"));
}

TEST_F(LuaStateTest, LimitedRunStopsAlsoWhenTheScriptCatches) {
    lua::LuaLimits limits{100000, 1 << 20};
    const char* scripts[] = {"while true do pcall(function() while true do end end) end",
                             "caught = pcall(string.rep, 'x', 2^24)"};
    const char* messages[] = {"Running limited took more than 100000 instructions",
                              "Running limited took more than 1048576 bytes of memory"};
    for (int i = 0; i < 2; ++i) {
        try {
            state()->compile(scripts[i], static_cast<int>(std::strlen(scripts[i])), "limited", nullptr, &limits);
            ADD_FAILURE() << "no exception for " << scripts[i];
        } catch (const LuaException& e) {
            EXPECT_EQ(messages[i], messageOf(e));
        }
    }
    run("big = #string.rep('x', 2^24) loops = 0 for i = 1, 200000 do loops = loops + 1 end");
    EXPECT_EQ(16777216.0f, state()->globals().getNumber("big"));
    EXPECT_EQ(200000.0f, state()->globals().getNumber("loops"));
}

// Runs text under limits in a table that sees the globals; returns the
// message of the LuaException, or "" when the run ends.
std::string runLimited(LuaState* state, LuaTable& env, const std::string& text, const lua::LuaLimits& limits) {
    try {
        state->compile(text.c_str(), static_cast<int>(text.size()), "limited", &env, &limits);
    } catch (const LuaException& e) {
        return messageOf(e);
    }
    return "";
}

// A run that spins is stopped by its count of instructions, to the round,
// on every machine; a loop a round short of it runs to its end. The look
// that finds the limit passed stops the run before its instruction. A text
// whose instructions may read strings (the arithmetic of rounds[#rounds +
// 1]) is looked at before every instruction, so it stops before its
// limit-th; any other is looked at every 100 instructions (every limit's
// worth, below 100) and stops at the first look from its limit on. A
// spinning round takes six instructions after two that make the list: it
// has done (stop - 2) / 6 rounds, rounded down.
TEST_F(LuaStateTest, ASpinningRunStopsAtItsCountOfInstructions) {
    const char* const everyInstruction = "rounds = {} while true do rounds[#rounds + 1] = true end";
    const char* const everyHundred = "rounds = {} while true do table.insert(rounds, true) end";
    const struct {
        int limit;
        const char* text;
        const char* message;
        int rounds;
    } rows[] = {
        // Stops before instruction 100,003.
        {100003, everyInstruction, "Running limited took more than 100003 instructions", 16666},
        // 6 before the loop, 6 a round, 2 to end it: 99,998; a round more, 100,004.
        {100003, "rounds = {} for i = 1, 16665 do rounds[#rounds + 1] = true end", "", 16665},
        // Stops before instruction 100,100.
        {100050, everyHundred, "Running limited took more than 100050 instructions", 16683},
        // 2, 9 a round (a compare makes its own jump), 4 to end: 100,095; a
        // round more, 100,104.
        {100050, "rounds = {} while #rounds < 11121 do table.insert(rounds, true) end", "", 11121},
        // Stops before instruction 50.
        {50, everyHundred, "Running limited took more than 50 instructions", 8},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        SCOPED_TRACE(row.limit);
        lua::LuaLimits limits;
        limits.instructions = row.limit;
        LuaTable env(state());
        inheritGlobals(env);
        EXPECT_EQ(row.message, runLimited(state(), env, row.text, limits));
        LuaStackRestore guard(state());
        env.pushMember("rounds");
        EXPECT_EQ(row.rounds, static_cast<int>(lua_objlen(state()->lua(), -1)));
    }
}

// Instructions that read their strings whole, each in a loop of 200
// rounds: over strings of which a round counts at least 1 MiB (64 KiB of NUL
// bytes compared, each byte counting 16), the count of bytes read stops the
// loop at 16 MiB within 16 rounds, whatever the machine's pace; over strings
// of a thousandth of that size the loop runs to its end. There is no clock:
// the count alone decides.
struct StringWorkRow {
    const char* name;
    const char* round;
    // The length of the strings of which a round counts at least 1 MiB.
    int size;
};

class LuaStringWorkTest : public testsupport::LuaFixture, public ::testing::WithParamInterface<StringWorkRow> {};

TEST_P(LuaStringWorkTest, IsCountedBeforeEachInstruction) {
    lua::LuaLimits limits;
    limits.strings = 16 << 20;
    for (int size : {GetParam().size >> 10, GetParam().size}) {
        SCOPED_TRACE(size);
        LuaTable env(state());
        inheritGlobals(env);
        const std::string n = std::to_string(size);
        const std::string text = "local a = string.rep('x', " + n + ") local b = a .. 'y'\n" +
                                 "local z = string.rep('\\0', " + n + ") local c = string.rep(' ', " + n +
                                 ") .. '1'\n" + "for i = 1, 200 do rounds = i " + GetParam().round + " end";
        const std::string message = runLimited(state(), env, text, limits);
        if (size < GetParam().size) {
            EXPECT_EQ("", message);
            EXPECT_EQ(200.0f, env.getNumber("rounds"));
        } else {
            EXPECT_EQ("Running limited read more than 16777216 bytes of strings", message);
            EXPECT_GE(16.0f, env.isNumber("rounds") ? env.getNumber("rounds") : 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, LuaStringWorkTest,
                         ::testing::Values(StringWorkRow{"Compare", "local x = a < b", 1 << 20},
                                           StringWorkRow{"CompareOfNulBytes", "local x = z <= z", 64 << 10},
                                           StringWorkRow{"JoinOfAStringThatExists", "local x = a .. a", 1 << 20},
                                           StringWorkRow{"Arithmetic", "local x = c + 1", 1 << 20},
                                           StringWorkRow{"NumericFor", "for j = c, 0 do end", 1 << 20}),
                         testsupport::RowName());

// The processor time this thread has spent.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// A native method that holds the run for twice its time limit, asleep or
// busy.
class Holder : public lua::LuaObject {
public:
    Holder(LuaState* state, int milliseconds) : lua::LuaObject(state), m_milliseconds(milliseconds) {
        registerMethod("sleep", this, &Holder::sleep);
        registerMethod("spin", this, &Holder::spin);
    }

    void sleep() { std::this_thread::sleep_for(std::chrono::milliseconds(2 * m_milliseconds)); }

    void spin() {
        const double end = threadSeconds() + 2 * m_milliseconds / 1000.0;
        while (threadSeconds() < end) {
        }
    }

private:
    int m_milliseconds;
};

// The time limit counts the processor time of the thread that runs the
// text: a wait costs it nothing, however long it lasts on the wall.
TEST_F(LuaStateTest, TheTimeLimitCountsProcessorTimeOnly) {
    lua::LuaLimits limits;
    limits.milliseconds = 50;
    Holder holder(state(), limits.appliedMilliseconds());
    const std::string sleeping = "sleep() for i = 1, 1000 do end slept = true";
    state()->compile(sleeping.c_str(), static_cast<int>(sleeping.size()), "limited", &holder, &limits);
    EXPECT_TRUE(holder.getBoolean("slept"));
    const std::string spinning = "spin() for i = 1, 1000 do end spun = true";
    try {
        state()->compile(spinning.c_str(), static_cast<int>(spinning.size()), "limited", &holder, &limits);
        ADD_FAILURE() << "a busy run passed its time limit";
    } catch (const LuaException& e) {
        EXPECT_EQ("Running limited took more than " + std::to_string(limits.appliedMilliseconds()) +
                      " milliseconds of processor time",
                  messageOf(e));
    }
    EXPECT_FALSE(holder.isBoolean("spun"));
}

// Each compare of two strings of 1 MiB is one instruction of a fraction of a
// millisecond. Before each, the thread's clock is read once a millisecond
// has passed on the wall since the last reading: the run stops within twice
// its time limit of the thread's own time, which a busy machine does not
// stretch, where a clock read once a second would let it run for a second.
// The strings are made and first compared before the limited run, whose
// time alone is measured: making them takes the thread sanitizer's build
// over 100 ms of the thread's time.
TEST_F(LuaStateTest, TheTimeLimitStopsARunOfCostlyInstructionsOnTime) {
    lua::LuaLimits limits;
    limits.milliseconds = 2;
    // The bytes of strings the compares read are counted apart (LuaStringWorkTest).
    limits.strings = SIZE_MAX;
    LuaTable env(state());
    inheritGlobals(env);
    run("a = string.rep('x', 2^20) b = a .. 'b' a = a .. 'a' x = a < b", &env);
    const double start = threadSeconds();
    EXPECT_EQ("Running limited took more than " + std::to_string(limits.appliedMilliseconds()) +
                  " milliseconds of processor time",
              runLimited(state(), env, "for i = 1, 1e9 do local x = a < b end", limits));
    EXPECT_LT((threadSeconds() - start) * 1000, 2 * limits.appliedMilliseconds())
        << "milliseconds of this thread's time that the run took";
}

// Numbers cross as floats: script doubles narrow, native floats widen to
// their shortest decimal form.
struct NumberRow {
    const char* name;
    const char* script;
    float native;
    // What a script sees of the float; null when it cannot come back.
    const char* widened;
};

class LuaNumberTest : public testsupport::LuaFixture, public ::testing::WithParamInterface<NumberRow> {};

TEST_P(LuaNumberTest, ScriptValueNarrowsToTheFloat) {
    LuaTable env(state());
    run(std::string("n = ") + GetParam().script, &env);
    EXPECT_EQ(GetParam().native, env.getNumber("n"));
}

TEST_P(LuaNumberTest, FloatWidensToTheScriptValue) {
    if (!GetParam().widened)
        return;
    LuaTable env(state());
    env.setNumber("n", GetParam().native);
    run(std::string("same = n == ") + GetParam().widened, &env);
    EXPECT_TRUE(env.getBoolean("same"));
}

const float INF = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Rows, LuaNumberTest,
    ::testing::Values(
        NumberRow{"OneTenth", "0.1", 0.1f, "0.1"}, NumberRow{"NegativeExact", "-3.25", -3.25f, "-3.25"},
        NumberRow{"PastTheMantissa", "16777217", 16777216.0f, "16777216"},
        NumberRow{"RoundedLarge", "123456789", 123456792.0f, "123456790"},
        NumberRow{"TenBillion", "1e10", 1e10f, "1e10"}, NumberRow{"OneThird", "1/3", 1.0f / 3.0f, "0.33333334"},
        NumberRow{"FractionOfEightDigits", "1.0000001", 1.0000001f, "1.0000001"},
        NumberRow{"SmallFraction", "1e-5", 1e-5f, "1e-5"}, NumberRow{"FractionPowerOfTwo", "0.125", 0.125f, "0.125"},
        // Two shortest forms, 537783930 and 537783940: the nearer one.
        NumberRow{"NearerOfTwoShortest", "537783936", 537783936.0f, "537783940"},
        // A power of two, whose lower neighbour is nearer than its upper one.
        NumberRow{"PowerOfTwo", "2^30", 0x1p30f, "1073741800"},
        // Exactly halfway between two shortest forms, both of which read back
        // as the float: the one with the even last digit.
        NumberRow{"TieDownAtAPowerOfTwo", "2^-12", 0x1p-12f, "0.00024414062"},
        NumberRow{"TieUp", "0.00146484375", 0x1.8p-10f, "0.0014648438"},
        NumberRow{"TieDown", "0.126953125", 0x1.04p-3f, "0.12695312"},
        NumberRow{"TieUpNearOneEighth", "0.130859375", 0x1.0cp-3f, "0.13085938"},
        NumberRow{"TieOfOneDecimalDown", "2097152.25", 2097152.25f, "2097152.2"},
        NumberRow{"TieOfOneDecimalUp", "2097152.75", 2097152.75f, "2097152.8"},
        // Floats from 2^25 lie 4 apart: 33554450, halfway between 33554448
        // (even mantissa) and 33554452 (odd), reads back as the even one only.
        NumberRow{"HalfwayPointOfAnEvenMantissa", "33554448", 33554448.0f, "33554450"},
        NumberRow{"HalfwayPointBesideAnOddMantissa", "33554452", 33554452.0f, "33554452"},
        NumberRow{"SmallestNormal", "2^-126", 0x1p-126f, "1.1754944e-38"},
        NumberRow{"SmallestSubnormal", "2^-149", 0x1p-149f, "1e-45"}, NumberRow{"TenToThe22", "1e22", 1e22f, "1e22"},
        NumberRow{"TenToThe23", "1e23", 1e23f, "1e23"},
        NumberRow{"FloatMax", "3.4028234663852886e38", std::numeric_limits<float>::max(), "3.4028235e38"},
        NumberRow{"OverflowToInfinity", "1e39", INF, nullptr}, NumberRow{"NegativeOverflow", "-1e39", -INF, nullptr},
        NumberRow{"NegativeInfinity", "-1/0", -INF, "-1/0"}),
    testsupport::RowName());

} // namespace

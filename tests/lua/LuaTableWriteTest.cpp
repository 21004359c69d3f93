#include "support/LuaFixture.h"
#include "support/RowName.h"
#include "support/ThrownMessage.h"

#include <io/ByteArrayInputStream.h>
#include <lua/LuaException.h>
#include <lua/LuaStackRestore.h>

#include <initializer_list>
#include <string>
#include <vector>

using lua::LuaException;
using lua::LuaState;
using lua::LuaTable;
using testsupport::messageOf;

namespace {

class LuaTableWriteTest : public testsupport::LuaFixture {
protected:
    LuaTableWriteTest() : env(state()) {}

    // A fresh table filled by reading the text back as data, as the game
    // reads its saves: every text the writer writes builds values only.
    LuaTable readBack(const std::string& text) {
        LuaTable table(state());
        io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
        table.readData(&in);
        return table;
    }

    // Each script run into a table of its own, whose writing must fail with message.
    void expectRefused(std::initializer_list<const char*> scripts, const std::string& message) {
        for (const char* script : scripts) {
            LuaTable table(state());
            inheritGlobals(table);
            run(script, &table);
            try {
                write(table);
                ADD_FAILURE() << "no exception for " << script;
            } catch (const LuaException& e) {
                EXPECT_EQ(message, messageOf(e)) << script;
            }
        }
    }

    // The table t that the script makes, written and read back: both hold
    // the same entries, size of them.
    void expectReadBackEqual(const std::string& script, int size) {
        LuaTable saved(state());
        run(script, &saved);
        try {
            LuaTable pair(state());
            inheritGlobals(pair);
            pair.setTable("written", saved.getTable("t"));
            pair.setTable("read", readBack(write(saved)).getTable("t"));
            run("equal = true count = 0 for _, t in ipairs({written, read}) do\n"
                "    for k, v in pairs(t) do equal = equal and written[k] == v and read[k] == v count = count + 1 end\n"
                "end",
                &pair);
            EXPECT_TRUE(pair.getBoolean("equal"));
            EXPECT_EQ(2 * size, pair.getNumber("count"));
        } catch (const LuaException& e) {
            ADD_FAILURE() << messageOf(e);
        }
    }

    LuaTable env;
};

TEST_F(LuaTableWriteTest, SettingsExampleByteForByte) {
    run("volume = 0.5 audioEnabled = true uid = 'ab\"c' scores = {level1 = 100} list = {1, 2, 3} empty = {}", &env);
    EXPECT_EQ("audioEnabled = true\n"
              "empty = {\n\n}\n"
              "list = {\n    1,2,3\n}\n"
              "scores = {\n    level1 = 100,\n\n}\n"
              "uid = \"ab\\\"c\"\n"
              "volume = 0.5\n",
              write(env));
}

TEST_F(LuaTableWriteTest, NestedTablesCloseAtTheirLevel) {
    run("a = {b = {c = 1}}", &env);
    EXPECT_EQ("a = {\n    b = {\n        c = 1,\n\n    },\n\n}\n", write(env));
}

TEST_F(LuaTableWriteTest, ListOfTables) {
    run("l = {{a = 1}, {a = 2}}", &env);
    EXPECT_EQ("l = {\n    {\n        a = 1,\n\n    },{\n        a = 2,\n\n    }\n}\n", write(env));
}

TEST_F(LuaTableWriteTest, EmptyTableWritesNothing) { EXPECT_EQ("", write(env)); }

struct NumberRow {
    const char* name;
    const char* script;
    const char* text;
};

class LuaTableNumberTest : public LuaTableWriteTest, public ::testing::WithParamInterface<NumberRow> {};

TEST_P(LuaTableNumberTest, NumberTextReadsBackAsTheSameNumber) {
    run(std::string("n = ") + GetParam().script, &env);
    std::string text = write(env);
    EXPECT_EQ(std::string("n = ") + GetParam().text + "\n", text);
    LuaTable back = readBack(text);
    EXPECT_EQ(text, write(back));
    run(std::string("same = n == ") + GetParam().script + " and 1 / n == 1 / (" + GetParam().script + ") or n ~= n",
        &back);
    EXPECT_TRUE(back.getBoolean("same"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LuaTableNumberTest,
    ::testing::Values(
        NumberRow{"Half", "0.5", "0.5"}, NumberRow{"Hundred", "100", "100"}, NumberRow{"Negative", "-3.25", "-3.25"},
        NumberRow{"TenBillion", "1e10", "1e+10"}, NumberRow{"TenThousandth", "0.0001", "0.0001"},
        NumberRow{"HundredThousandth", "0.00001", "1e-05"}, NumberRow{"SevenDigits", "1234567", "1234567"},
        NumberRow{"PastFloatPrecision", "16777217", "16777217"},
        NumberRow{"SevenDigitsWithFraction", "123456.7", "123456.7"}, NumberRow{"NegativeZero", "-(0 + 0)", "-1/(1/0)"},
        NumberRow{"Tenth", "0.1", "0.1"}, NumberRow{"Third", "1/3", "0.3333333333333333"},
        NumberRow{"SumWithError", "0.1 + 0.2", "0.30000000000000004"}, NumberRow{"PastFloatRange", "1e39", "1e+39"},
        NumberRow{"Infinity", "1/0", "1/0"}, NumberRow{"NegativeInfinity", "-1/0", "-1/0"},
        NumberRow{"NotANumber", "0/0", "0/0"}),
    testsupport::RowName());

TEST_F(LuaTableWriteTest, NativeFloatsComeBackAsTheSameFloats) {
    const float values[] = {0.1f, 1234567.0f, 16777216.0f, 123456792.0f, 3.4028235e38f, 1e-30f};
    for (int i = 0; i < 6; ++i)
        env.setNumber(i, values[i]);
    LuaTable saved(state());
    saved.setTable("values", env);
    LuaTable back = readBack(write(saved)).getTable("values");
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(values[i], back.getNumber(i)) << i;
}

// Tables that once came back with less than was written. Each script builds
// t; read back, t must hold the same keys and values, and writing it again
// must give the same bytes.
struct SavedRow {
    const char* name;
    const char* script;
};

class LuaTableSavedTest : public LuaTableWriteTest, public ::testing::WithParamInterface<SavedRow> {};

TEST_P(LuaTableSavedTest, ReadBackLosesNothing) {
    run(GetParam().script, &env);
    std::string text = write(env);
    LuaTable back = readBack(text);
    EXPECT_EQ(text, write(back));
    back.setTable("written", env.getTable("t"));
    inheritGlobals(back);
    run("local function same(a, b)\n"
        "    if type(a) ~= 'table' or type(b) ~= 'table' then return a == b or (a ~= a and b ~= b) end\n"
        "    local function find(k)\n"
        "        if type(k) ~= 'table' then return b[k] end\n"
        "        for bk, bv in pairs(b) do if type(bk) == 'table' and same(k, bk) then return bv end end\n"
        "    end\n"
        "    local count = 0\n"
        "    for k, v in pairs(a) do count = count + 1 if not same(v, find(k)) then return false end end\n"
        "    for k in pairs(b) do count = count - 1 end\n"
        "    return count == 0\n"
        "end\n"
        "ok = same(written, t)",
        &back);
    EXPECT_TRUE(back.getBoolean("ok")) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LuaTableSavedTest,
    ::testing::Values(
        SavedRow{"NumbersKeepEveryDigit",
                 "t = {a = 1234567, b = 16777217, c = 123456.7, d = 2^53, e = -1e-300, f = {1234567.5}}"},
        SavedRow{"NumbersThatWereOneKey", "t = {[1000001] = 'a', [1000002] = 'b', [1000003] = 'c'}"},
        SavedRow{"FractionalAndNegativeKeys", "t = {[0.5] = 'h', [-2.25] = 'm', [1e300] = 'e'}"},
        SavedRow{"SparseIntegerKeysKeepTheirNumbers", "t = {[1] = 'a', [3] = 'c', [10] = 'j'}"},
        SavedRow{"ListWithNamedFieldsAndHoles", "t = {1, 2, nil, 4, x = 5, [-1] = 'n', [0] = 0}"},
        SavedRow{"KeysThatAreNoNames", "t = {['a b'] = 1, [''] = 2, ['end'] = 3, ['1x'] = 4, [true] = 5, [false] = 6}"},
        SavedRow{"ManySubtablesAndShared", "t = {} local s = {1} for i = 1, 300 do t[i] = {i, s, {s}} end"},
        SavedRow{"TableKeys", "t = {[{1}] = 'one', [{2}] = 'two', [{3, x = {}}] = 'three', [{}] = {}}"},
        SavedRow{"NulBytes", "t = {s = 'a\\0b\\0' .. '1', ['k\\0'] = '\\0\\0', ['\\0'] = {['\\0\\0'] = 1}}"},
        // The reader keeps one constant for 0 and -0 in a function.
        SavedRow{"NegativeZeroBesideZero", "local z = 0 t = {a = 0, b = -z, c = {z, -z, 1/0, -1/0}, [-z] = 1/0}"},
        SavedRow{"InfinityUnderANegativeZeroKey", "local z = 0 t = {[-z] = 1/0, x = -1/0}"},
        // More constants than one function of the reader holds (262143: two a field).
        SavedRow{"HundredAndFortyThousandFields", "t = {} for i = 1, 140000 do t['k' .. i] = i + 0.5 end"},
        SavedRow{"ThreeHundredThousandValuesInALongList", "t = {} for i = 1, 300000 do t[i] = 'v' .. i end"},
        SavedRow{"LargeTablesAsKeysAndValues",
                 "local big = {} for i = 1, 140000 do big[i .. ''] = i end t = {[big] = {big}, nested = {big}}"},
        // More list values waiting in registers than one function holds.
        SavedRow{
            "ListsNestedWithTheirLastValue",
            "t = {} local l = t for d = 1, 30 do local n = {} for i = 1, 49 do n[i] = i end l[#l + 1] = n l = n end"}),
    testsupport::RowName());

// Their addresses order them differently in every run: what orders keys
// that write alike is their values' text.
TEST_F(LuaTableWriteTest, TableKeysThatWriteAlikeComeInTheOrderOfTheirValues) {
    run("t = {} for i = 1, 16 do t[{1}] = (i < 10 and 'v0' or 'v') .. i end", &env);
    const std::string text = write(env);
    EXPECT_EQ(text, write(readBack(text)));
    std::string values;
    for (size_t at = 0; (at = text.find("\"v", at)) != std::string::npos; at += 4)
        values += text.substr(at + 1, 3) + " ";
    EXPECT_EQ("v01 v02 v03 v04 v05 v06 v07 v08 v09 v10 v11 v12 v13 v14 v15 v16 ", values);
}

TEST_F(LuaTableWriteTest, SparseKeysAreWrittenWithTheirNumbers) {
    run("t = {[1] = 'a', [3] = 'c', [10] = 'j'}", &env);
    EXPECT_EQ("t = {\n    \"a\",\n    [3] = \"c\",\n    [10] = \"j\",\n\n}\n", write(env));
}

struct TopKeyRow {
    const char* name;
    const char* script;
    const char* key;
};

class LuaTableTopKeyTest : public LuaTableWriteTest, public ::testing::WithParamInterface<TopKeyRow> {};

TEST_P(LuaTableTopKeyTest, KeyThatIsNoNameIsRefusedAtTheTop) {
    inheritGlobals(env);
    run(std::string("fine = 1 local this = getfenv(1) ") + GetParam().script, &env);
    try {
        write(env);
        ADD_FAILURE() << "no exception";
    } catch (const LuaException& e) {
        EXPECT_EQ(std::string("Cannot write the key ") + GetParam().key +
                      " at the top level of a saved table, where only names can stand",
                  messageOf(e));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, LuaTableTopKeyTest,
                         ::testing::Values(TopKeyRow{"Spaces", "this['a b'] = 1", "\"a b\""},
                                           TopKeyRow{"Empty", "this[''] = 1", "\"\""},
                                           TopKeyRow{"Reserved", "this['end'] = 1", "\"end\""},
                                           TopKeyRow{"NulByte", "this['a\\0b'] = 1", "\"a\\000b\""},
                                           TopKeyRow{"ListValue", "this[1] = 'x'", "1"},
                                           TopKeyRow{"Number", "this[1000001] = 'x'", "1000001"},
                                           TopKeyRow{"Boolean", "this[true] = 1", "true"}),
                         testsupport::RowName());

TEST_F(LuaTableWriteTest, StringsAreEscapedAndComeBackExactly) {
    run("s = 'q\"b\\\\n\\nr\\r\\t{0}'", &env);
    std::string text = write(env);
    EXPECT_EQ("s = \"q\\\"b\\\\n\\nr\\r\t{0}\"\n", text);
    EXPECT_EQ(std::string("q\"b\\n\nr\r\t{0}"), readBack(text).getString("s").c_str());
}

TEST_F(LuaTableWriteTest, OnlySavableValuesAndNeverTheGlobals) {
    inheritGlobals(env);
    run("f = print _G = _G sub = {_G = _G, v = 1}", &env);
    LuaTable back = readBack(write(env));
    EXPECT_EQ(1, back.size());
    EXPECT_EQ(1.0f, back.getTable("sub").getNumber("v"));
    EXPECT_EQ(1, back.getTable("sub").size());
}

// Only the globals' own "_G" is the interpreter's: a player may be called _G.
TEST_F(LuaTableWriteTest, AKeyNamedLikeTheGlobalsIsDataAtEveryDepth) {
    run("names = {_G = 'a player called _G'} byName = {_G = {score = 5}} deep = {a = {b = {_G = {_G = true}}}} "
        "_G = {level = 3}",
        &env);
    std::string text = write(env);
    LuaTable back = readBack(text);
    EXPECT_EQ(text, write(back));
    inheritGlobals(back);
    run("ok = names._G == 'a player called _G' and byName._G.score == 5 and deep.a.b._G._G == true "
        "and _G.level == 3",
        &back);
    EXPECT_TRUE(back.getBoolean("ok")) << text;
}

TEST_F(LuaTableWriteTest, MixedTablesKeepEveryValue) {
    run("m = {1, 2, x = 5, y = 6} m[4] = 4 m[-1] = 'n' m['a b'] = 7", &env);
    EXPECT_EQ("m = {\n    1,2,\n    x = 5,\n    y = 6,\n    [-1] = \"n\",\n    [4] = 4,\n    [\"a b\"] = 7,\n\n}\n",
              write(env));

    inheritGlobals(env);
    run("m = {1, 2, 3, x = 5, ['not a name'] = 1, ['end'] = 2} m[10] = 'a' m[true] = 't' m[2.5] = {y = 1}", &env);
    std::string text = write(env);
    LuaTable back = readBack(text);
    inheritGlobals(back);
    run("ok = #m == 3 and m[3] == 3 and m.x == 5 and m['not a name'] == 1 and m['end'] == 2 and m[10] == 'a'\n"
        "    and m[true] == 't' and m[2.5].y == 1",
        &back);
    EXPECT_TRUE(back.getBoolean("ok")) << text;
}

TEST_F(LuaTableWriteTest, TableThatContainsItselfIsRefused) {
    expectRefused({"t = {} t.self = t", "t = {a = {}} t.a.b = {c = t}", "t = {x = 1} t[t] = 1"},
                  "Cannot write a table that contains itself");
    inheritGlobals(env);
    run("shared = {v = 1} t = {a = shared, b = shared}", &env);
    EXPECT_NO_THROW(write(env.getTable("t")));
}

TEST_F(LuaTableWriteTest, SharingThatWouldWriteWithoutEndIsRefused) {
    expectRefused({"shared = {} for i = 1, 40 do shared = {shared, shared} end",
                   // A large table of no tables, met a million times.
                   "shared = {} for i = 1, 100000 do shared[i] = i end\n"
                   "t = {} for i = 1, 1000000 do t[i] = shared end"},
                  "Cannot write more than 1048576 values of a table");
}

// A table shared 2^16 times under growing indentation writes some 12 MB;
// a string beside it brings the text to the limit or one byte past it.
TEST_F(LuaTableWriteTest, TextPastSixteenMiBIsRefused) {
    const size_t limit = 16777216;
    inheritGlobals(env);
    run("shared = {} for i = 1, 16 do shared = {shared, shared} end t = {pad = '', shared = shared}", &env);
    const size_t padding = limit - write(env.getTable("t")).size();
    run("t.pad = string.rep('x', " + std::to_string(padding) + ")", &env);
    EXPECT_EQ(limit, write(env.getTable("t")).size());
    run("t.pad = t.pad .. 'x'", &env);
    EXPECT_EQ("Cannot write more than 16777216 bytes of text for a table",
              thrownMessage<LuaException>([&] { write(env.getTable("t")); }));
}

// Whatever the writer accepts reads back within the reader's default limits:
// the table that costs the reader most for its values (distinct short
// strings as keys and values) at the writer's 1048576 values, and a string
// that brings the text to its 16777216 bytes. One value or byte more is
// refused by the writer.
TEST_F(LuaTableWriteTest, TablesAtTheWritersCapsReadBack) {
    inheritGlobals(env);
    run("local digits = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_'\n"
        "local function short(i)\n"
        "    local s = '' repeat local d = i % 63 s = s .. digits:sub(d + 1, d + 1) i = (i - d) / 63 until i == 0\n"
        "    return s\n"
        "end\n"
        "values = {} for i = 1, 524286 do values['_' .. short(i)] = short(i + 524287) end\n"
        "bytes = string.rep('x', 16777209)",
        &env);
    LuaTable values(state());
    values.setTable("values", env.getTable("values"));
    LuaTable bytes(state());
    bytes.setString("s", env.getString("bytes"));
    const struct {
        const char* name;
        LuaTable& table;
        // The text's size when it is fixed, else 0.
        size_t size;
        const char* grow;
        const char* refusal;
    } rows[] = {
        {"values", values, 0, "values.one = 1", "Cannot write more than 1048576 values of a table"},
        {"bytes", bytes, 16777216, "s = s .. 'x'", "Cannot write more than 16777216 bytes of text for a table"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = write(row.table);
        if (row.size) {
            EXPECT_EQ(row.size, text.size());
        }
        // As the next start reads it: with none of its strings known yet.
        LuaState reader;
        LuaTable back(&reader);
        try {
            back.readData(text.data(), static_cast<int>(text.size()), "saved");
        } catch (const LuaException& e) {
            FAIL() << messageOf(e);
        }
        EXPECT_EQ(text, write(back));
        run(row.grow, &row.table);
        EXPECT_EQ(row.refusal, thrownMessage<LuaException>([&] { write(row.table); }));
    }
}

// Lua 5.1 hashes the integers of one binade that step by 2^k - 1 into one
// chain of a table. Tables of such progressions, as data holds them (counts,
// times, dates), of steps 1 to 65535 with every 2^k - 1 among them, from
// several starts, are written and read back equal: the writer refuses none.
class LuaTableProgressionTest : public LuaTableWriteTest, public ::testing::WithParamInterface<int> {};

TEST_P(LuaTableProgressionTest, EveryStepReadsBack) {
    std::vector<int> steps = {2, 10, 100, 1000, 40000};
    for (int k = 1; k <= 16; ++k)
        steps.push_back((1 << k) - 1);
    for (const char* start : {"0", "1.7e9", "1.7e12", "20230101"}) {
        for (int step : steps) {
            SCOPED_TRACE(std::string(start) + " + " + std::to_string(step) + " * i");
            expectReadBackEqual(std::string("t = {} for i = 1, ") + std::to_string(GetParam()) + " do t[" + start +
                                    " + " + std::to_string(step) + " * i] = i end",
                                GetParam());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, LuaTableProgressionTest, ::testing::Values(1000, 2000, 20000));

// Progressions whose keys share chains of the table they fill or of the
// function's constants are written and read back up to as many keys as
// their look-ups may follow links, 16,777,216 (and 1 for each 2 bytes of
// text); one key more and the writer refuses them, as the reader would.
TEST_F(LuaTableWriteTest, ProgressionsThatShareChainsReadBackWithinTheBudget) {
    const struct {
        const char* start;
        const char* step;
        int size;
        const char* crowded;
    } rows[] = {
        {"1.7e12", "1048575", 3203, "keys"},
        {"1.7e9", "127", 131072, "keys"},
        {"0", "65535", 32767, "constants"},
        {"0", "4294967295", 5974, "keys"},
    };
    const auto progression = [](const char* start, const char* step, int size) {
        return std::string("t = {} for i = 1, ") + std::to_string(size) + " do t[" + start + " + " + step +
               " * i] = i end";
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.start << " + " << row.step << " * i, " << row.size << " keys");
        expectReadBackEqual(progression(row.start, row.step, row.size), row.size);
        const std::string oneMore = progression(row.start, row.step, row.size + 1);
        expectRefused({oneMore.c_str()}, std::string("Cannot write a table that holds ") + row.crowded +
                                             " that crowd the interpreter's hash chains");
    }
}

// Strings of one template, whose counter falls where the interpreter's hash
// does not read, share one chain of its table of strings: compared byte for
// byte up to the counter, or all the way to a counter at their end, they
// are written and read back.
TEST_F(LuaTableWriteTest, StringsOfOneTemplateReadBack) {
    const struct {
        const char* name;
        int size;
        const char* script;
    } rows[] = {
        {"2,532 keys of 197 bytes", 2532,
         "t = {} for i = 1, 2532 do t['a note of some length, level ' .. 10000 + i .. ('y'):rep(163)] = i end"},
        {"8,879 items of 310 bytes", 8879, "t = {} for i = 1, 8879 do t[i] = ('y'):rep(305) .. 10000 + i end"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        expectReadBackEqual(row.script, row.size);
    }
}

// 1,791 strings of 1,000 bytes with a counter in their middle, which the
// interpreter's hash does not read, kept as keys and as a list (3.6 MB of
// text): each new one is compared with those of its chain up to the
// counter, 500 bytes, a link a compare, which the interpreter does in a
// fraction of a second. They are written and read back.
TEST_F(LuaTableWriteTest, LongStringsOfOneHashAsKeysAndAListReadBack) {
    expectReadBackEqual("t = {} for i = 1, 1791 do\n"
                        "    local s = ('x'):rep(495) .. 10000 + i .. ('y'):rep(500)\n"
                        "    t[s] = i t[i] = s\n"
                        "end",
                        2 * 1791);
}

TEST_F(LuaTableWriteTest, DeepNestingIsLimited) {
    inheritGlobals(env);
    run("function nest(n) local t = {v = n} for i = 1, n do t = {t = t} end return t end\n"
        "fits = {t = nest(98)} tooDeep = {t = nest(99)}",
        &env);
    EXPECT_EQ(1, readBack(write(env.getTable("fits"))).size());
    EXPECT_THROW(write(env.getTable("tooDeep")), LuaException);
}

TEST_F(LuaTableWriteTest, MoreNamesThanOneFunctionHoldsReadBackAsData) {
    inheritGlobals(env);
    run("local this = getfenv(1) for i = 1, 130000 do this['k' .. i] = i end", &env);
    std::string text = write(env);
    LuaTable back(state());
    back.readData(text.data(), static_cast<int>(text.size()), "saved");
    EXPECT_EQ(text, write(back));
    EXPECT_EQ(129999.0f, back.getNumber("k129999"));
}

TEST_F(LuaTableWriteTest, NestingTooDeepToReadBackIsRefused) {
    run("t = {} local l = t for d = 1, 98 do local n = {} for i = 1, 49 do n[i] = i end l[#l + 1] = n l = n end", &env);
    EXPECT_EQ("Cannot write tables nested too deeply to be read back",
              thrownMessage<LuaException>([&] { write(env); }));
}

TEST_F(LuaTableWriteTest, RoundTripIsByteIdentical) {
    run("settings = {volume = 0.7, audioEnabled = false, uid = 'a\"b\\\\c\\nd', inf = 1/0, ninf = -1/0, nan = 0/0,\n"
        "    scores = {level1 = {best = 123456789, stars = 3}, level2 = {best = 0.1}},\n"
        "    mixed = {4, 5, 6, name = 'x', ['two words'] = true}, list = {{a = 1}, {b = 2}}}\n"
        "count = 16777217 third = 1/3",
        &env);
    std::string first = write(env);
    std::string second = write(readBack(first));
    EXPECT_EQ(first, second);
    EXPECT_NE(std::string::npos, first.find("    ninf = -1/0,\n"));
    EXPECT_NE(std::string::npos, first.find("best = 123456789,\n"));
}

} // namespace

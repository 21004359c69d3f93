#include "support/LuaFixture.h"
#include "support/RowName.h"

#include <io/ByteArrayInputStream.h>
#include <lua/LuaException.h>
#include <lua/LuaStackRestore.h>

using lua::LuaException;
using lua::LuaState;
using lua::LuaTable;
using testsupport::messageOf;

namespace {

class LuaTableWriteTest : public testsupport::LuaFixture {
protected:
    LuaTableWriteTest() : env(state()) {}

    // A fresh table filled by reading the text back.
    LuaTable readBack(const std::string& text) {
        LuaTable table(state());
        io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
        table.read(&in);
        return table;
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

TEST_P(LuaTableNumberTest, NumberTextComesFromTheFloat) {
    run(std::string("n = ") + GetParam().script, &env);
    std::string text = write(env);
    EXPECT_EQ(std::string("n = ") + GetParam().text + "\n", text);
    EXPECT_EQ(text, write(readBack(text)));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LuaTableNumberTest,
    ::testing::Values(NumberRow{"Half", "0.5", "0.5"}, NumberRow{"Hundred", "100", "100"},
                      NumberRow{"NegativeExact", "-3.25", "-3.25"}, NumberRow{"TenBillion", "1e10", "1e+10"},
                      NumberRow{"TenThousandth", "0.0001", "0.0001"},
                      NumberRow{"HundredThousandth", "0.00001", "1e-05"},
                      NumberRow{"SixDigitsRounded", "1234567", "1.23457e+06"}, NumberRow{"NegativeZero", "-0", "-0"},
                      NumberRow{"OneTenth", "0.1", "0.1"}, NumberRow{"PastTheMantissa", "16777217", "1.67772e+07"},
                      NumberRow{"OneThird", "1/3", "0.333333"}, NumberRow{"OverflowToInfinity", "1e39", "1/0"},
                      NumberRow{"Infinity", "1/0", "1/0"}, NumberRow{"NegativeInfinity", "-1/0", "-1/0"},
                      NumberRow{"NotANumber", "0/0", "0/0"}),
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

TEST_F(LuaTableWriteTest, ListValuesAreRenumbered) {
    run("l = {'a', 'b'} l[5] = 'c'", &env);
    std::string text = write(env);
    EXPECT_EQ("l = {\n    \"a\",\"b\",\"c\"\n}\n", text);
    EXPECT_EQ("c", std::string(readBack(text).getTable("l").getString(3).c_str()));
}

TEST_F(LuaTableWriteTest, MixedTablesKeepEveryValue) {
    run("m = {1, 2, x = 5, y = 6} m[4] = 4 m[-1] = 'n' m['a b'] = 7", &env);
    EXPECT_EQ("m = {\n    1,2,\n    x = 5,\n    y = 6,\n    [-1] = \"n\",\n    [4] = 4,\n    [\"a b\"] = 7,\n\n}\n",
              write(env));

    inheritGlobals(env);
    run("m = {1, 2, 3, x = 5, ['not a name'] = 1, ['end'] = 2} m[10] = 'a' m[true] = 't' m[2.5] = {y = 1}",
        &env);
    std::string text = write(env);
    LuaTable back = readBack(text);
    inheritGlobals(back);
    run("ok = #m == 3 and m[3] == 3 and m.x == 5 and m['not a name'] == 1 and m['end'] == 2 and m[10] == 'a'\n"
        "    and m[true] == 't' and m[2.5].y == 1",
        &back);
    EXPECT_TRUE(back.getBoolean("ok")) << text;
}

TEST_F(LuaTableWriteTest, TableThatContainsItselfIsRefused) {
    inheritGlobals(env);
    const char* cycles[] = {"t = {} t.self = t", "t = {a = {}} t.a.b = {c = t}", "t = {x = 1} t[t] = 1"};
    for (const char* cycle : cycles) {
        LuaTable table(state());
        inheritGlobals(table);
        run(cycle, &table);
        try {
            write(table);
            ADD_FAILURE() << "no exception for " << cycle;
        } catch (const LuaException& e) {
            EXPECT_EQ("Cannot write a table that contains itself", messageOf(e)) << cycle;
        }
    }
    run("shared = {v = 1} t = {a = shared, b = shared}", &env);
    EXPECT_NO_THROW(write(env.getTable("t")));
}

TEST_F(LuaTableWriteTest, DeepNestingIsLimited) {
    inheritGlobals(env);
    run("function nest(n) local t = {v = n} for i = 1, n do t = {t = t} end return t end\n"
        "fits = {t = nest(98)} tooDeep = {t = nest(99)}",
        &env);
    EXPECT_EQ(1, readBack(write(env.getTable("fits"))).size());
    EXPECT_THROW(write(env.getTable("tooDeep")), LuaException);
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
    EXPECT_NE(std::string::npos, first.find("best = 1.23457e+08,\n"));
}

} // namespace

/*
 * Tests a LuaTable handle over a table the fixture builds in env: typed getters that throw
 * LuaException on a wrong kind, kind tests that convert as the interpreter does, setters where a
 * null pointer stores nil, raw field access past metatables, copies that each hold a reference,
 * and read(), which runs a file with the table as its environment. Each test starts from the table
 * t that one statement, run in env, builds.
 */
#include "support/LuaFixture.h"
#include "support/TempDir.h"

#include <io/FileInputStream.h>
#include <lua/LuaException.h>

using lua::LuaException;
using lua::LuaTable;
using testsupport::messageOf;

namespace {

class LuaTableTest : public testsupport::LuaFixture {
protected:
    // The statement runs with env as its environment, so t becomes a field of env rather than a
    // global, and the member t is a second handle to that same table.
    LuaTableTest() : env(state()) {
        run("t = {s = '5', n = 5, b = false, list = {10, 20, {}}, x = 1}", &env);
        t = env.getTable("t");
    }

    LuaTable env;
    LuaTable t;
};

TEST_F(LuaTableTest, GettersRefuseEveryOtherKind) {
    // Each pair is a call and the exact message its LuaException must carry: a missing key reports
    // NIL, and list[3] is a table, so getNumber(3) reports TABLE.
    testsupport::expectLuaErrors({
        {[&] { t.getNumber("missing"); }, "Tried to get value missing from table, but type was NIL instead of NUMBER"},
        {[&] { t.getNumber("s"); }, "Tried to get value s from table, but type was STRING instead of NUMBER"},
        {[&] { t.getString("n"); }, "Tried to get value n from table, but type was NUMBER instead of STRING"},
        {[&] { t.getBoolean("n"); }, "Tried to get value n from table, but type was NUMBER instead of BOOLEAN"},
        {[&] { t.getTable(lang::String("s")); },
         "Tried to get value s from table, but type was STRING instead of TABLE"},
        {[&] { t.getTable("list").getNumber(3); },
         "Tried to get value 3 from table, but type was TABLE instead of NUMBER"},
        {[&] { t.getString(4); }, "Tried to get value 4 from table, but type was NIL instead of STRING"},
    });
}

TEST_F(LuaTableTest, KindTestsFollowTheInterpreterAndNeverThrow) {
    // "s" holds the string '5', which converts to a number, so isNumber is true; in the same way,
    // n = 5 passes isString further down.
    EXPECT_TRUE(t.isNumber("s"));
    EXPECT_TRUE(t.isString("s"));
    EXPECT_EQ("5", std::string(t.getString("s").c_str()));
    EXPECT_TRUE(t.isString("n"));
    EXPECT_EQ(5.0f, t.getNumber(lang::String("n")));
    EXPECT_TRUE(t.isBoolean("b"));
    EXPECT_FALSE(t.getBoolean("b"));
    EXPECT_FALSE(t.isNumber("missing"));
    EXPECT_FALSE(t.isTable("n"));
    EXPECT_TRUE(t.getTable("list").isTable(3));
    EXPECT_TRUE(t.getTable("list").isNumber(1));
}

// Embedded zero bytes must survive both ways, so the checks compare using length() rather than
// stopping at the first zero byte.
TEST_F(LuaTableTest, StringsComeWithEveryByte) {
    run("t.zero = 'a\\0b' t[9] = 'c\\0'", &env);
    const lang::String named = t.getString("zero");
    const lang::String indexed = t.getString(9);
    EXPECT_EQ(std::string("a\0b", 3), std::string(named.c_str(), named.length()));
    EXPECT_EQ(std::string("c\0", 2), std::string(indexed.c_str(), indexed.length()));
    t.setString("back", named);
    t.setString(10, indexed);
    run("ok = t.back == 'a\\0b' and t[10] == 'c\\0'", &env);
    EXPECT_TRUE(env.getBoolean("ok"));
}

// A null table or string pointer stores nil, so the kind test for that key turns false, just as
// remove() does.
TEST_F(LuaTableTest, SettersStoreAndNullStoresNil) {
    t.setTable("sub", t.getTable("list"));
    EXPECT_TRUE(t.isTable("sub"));
    t.setTable("sub", static_cast<const LuaTable*>(nullptr));
    EXPECT_FALSE(t.isTable("sub"));
    t.setTable(lang::String("sub"), t.getTable("list"));
    t.remove("sub");
    EXPECT_FALSE(t.isTable(lang::String("sub")));
    t.setString("s", static_cast<const char*>(nullptr));
    EXPECT_FALSE(t.isString("s"));
    t.setString(7, lang::String("seven"));
    t.setNumber(8, 0.5f);
    t.setBoolean(lang::String("on"), true);
    run("ok = t[7] == 'seven' and t[8] == 0.5 and t.on == true", &env);
    EXPECT_TRUE(env.getBoolean("ok"));
}

// size() counts array and hash keys alike: three indexed values plus x give 4.
TEST_F(LuaTableTest, SizeCountsEveryKey) {
    run("u = {10, 20, 30, x = 1} e = {}", &env);
    EXPECT_EQ(4, env.getTable("u").size());
    EXPECT_EQ(0, env.getTable("e").size());
}

// Assigning a to itself must not drop its reference, and b must keep the table after a leaves
// scope. copy keeps it alive through collectgarbage, while a default-built b has no table, so
// size() throws.
TEST_F(LuaTableTest, HandlesHoldTheirOwnReferences) {
    LuaTable b;
    {
        LuaTable a = t;
        a = a;
        b = a;
        a.setNumber("y", 2);
    }
    EXPECT_EQ(2.0f, b.getNumber("y"));
    LuaTable copy(b);
    b = LuaTable();
    run("collectgarbage()");
    EXPECT_EQ(5.0f, copy.getNumber("n"));
    EXPECT_THROW(b.size(), LuaException);
}

// renew(4) points only this handle at a new empty table.
TEST_F(LuaTableTest, RenewGivesTheHandleAloneANewTable) {
    LuaTable copy = t;
    t.renew(4);
    EXPECT_EQ(0, t.size());
    t.setNumber("n", 6);
    EXPECT_EQ(5.0f, copy.getNumber("n")) << "the copy keeps the old table";
    EXPECT_EQ(5.0f, env.getTable("t").getNumber("n")) << "and so does the field that held it";
}

TEST_F(LuaTableTest, FieldAccessIsRaw) {
    // __index would answer 1 for any key and __newindex would swallow stores; raw access must see
    // neither.
    inheritGlobals(env);
    run("setmetatable(t, {__index = function() return 1 end, __newindex = function() end})", &env);
    EXPECT_FALSE(t.isNumber("missing"));
    t.setNumber("fresh", 3);
    EXPECT_EQ(3.0f, t.getNumber("fresh"));
}

// The file's assignments land in t beside its earlier n, and the globals stay untouched.
TEST_F(LuaTableTest, ReadRunsAFileInTheTable) {
    testsupport::TempDir dir;
    std::string path = dir.write("saved.lua", "a = 1\nb = true\n");
    io::FileInputStream in(path.c_str());
    t.read(&in);
    EXPECT_EQ(1.0f, t.getNumber("a"));
    EXPECT_TRUE(t.getBoolean("b"));
    EXPECT_EQ(5.0f, t.getNumber("n"));
    EXPECT_FALSE(state()->globals().isNumber("a"));
}

// Statements before the failing line stay stored; c = 3 never runs.
TEST_F(LuaTableTest, ReadKeepsWhatRanBeforeAnError) {
    testsupport::TempDir dir;
    io::FileInputStream in(dir.write("broken.lua", "a = 1\nb = nil + 1\nc = 3\n").c_str());
    EXPECT_THROW(t.read(&in), LuaException);
    EXPECT_EQ(1.0f, t.getNumber("a"));
    EXPECT_FALSE(t.isNumber("c"));
}

TEST_F(LuaTableTest, ReadRefusesAPrecompiledFile) {
    testsupport::TempDir dir;
    // The file starts with a precompiled chunk header, and nothing of it may be stored.
    io::FileInputStream in(dir.write("level.lua", std::string("\033LuaQ\0\1\4", 8) + "a = 1").c_str());
    try {
        t.read(&in);
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        EXPECT_EQ("Refused to load precompiled chunk " + dir.file("level.lua"), messageOf(e));
    }
    EXPECT_FALSE(t.isNumber("a"));
}

} // namespace

/*
 * Tests LuaStackTable, a view of a table held in a stack slot, together with LuaStackName and
 * LuaKeptName keys and LuaStackRestore guards. The fixture runs a script that makes the table t in
 * its own env table. Each test takes a view of t inside a restore scope, reads and writes through
 * it, and after the scope checks by script that the writes reached t. Getters throw on a value of
 * the wrong kind, with the same messages that handle getters give.
 */
#include "support/LuaFixture.h"

#include <lua/LuaException.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaStackTable.h>

using lua::LuaException;
using lua::LuaKeptName;
using lua::LuaStackName;
using lua::LuaStackRestore;
using lua::LuaStackTable;
using lua::LuaTable;

namespace {

class LuaStackTableTest : public testsupport::LuaFixture {
protected:
    // s holds the text '5', so the number checks can tell a numeric string from a number.
    LuaStackTableTest() : env(state()) { run("t = {s = '5', n = 2.5, b = false, sub = {k = 'v'}}", &env); }

    LuaTable env;
};

TEST_F(LuaStackTableTest, ReadsAndWritesTheTableOfTheHandle) {
    {
        // Pops the slots that the views and the name push before the block ends.
        LuaStackRestore restore(state());
        LuaStackTable t = LuaStackTable(state(), env).getTable("t");
        const LuaStackName n(state(), "n");
        EXPECT_EQ(2.5f, t.getNumber(n));
        EXPECT_TRUE(t.hasNumber(n));
        EXPECT_FALSE(t.hasNumber("s"));
        // s is text, not a number, so the fallback 7 comes back.
        EXPECT_EQ(7.0f, t.numberOr("s", 7));
        EXPECT_TRUE(t.isBoolean("b"));
        EXPECT_FALSE(t.getBoolean("b"));
        EXPECT_TRUE(t.isTable(lang::String("sub")));
        EXPECT_EQ(std::string("v"), t.getTable("sub").getString("k").c_str());
        t.setNumber(n, 0.1f);
        t.setBoolean("b", true);
        // A new table replaces the old one under the name and is written through.
        t.newTable("sub", 1).setNumber("x", 3);
    }
    // Runs after the guard has popped the views; t.sub.k being nil shows that newTable replaced
    // the old subtable rather than filling it.
    run("ok = t.n == 0.1 and t.b == true and t.sub.x == 3 and t.sub.k == nil", &env);
    EXPECT_TRUE(env.getBoolean("ok"));
}

TEST_F(LuaStackTableTest, GettersRefuseEveryOtherKindAsHandlesDo) {
    LuaStackRestore restore(state());
    const LuaStackTable t = LuaStackTable(state(), env).getTable("t");
    const LuaStackName s(state(), "s");
    testsupport::expectLuaErrors({
        {[&] { t.getNumber("missing"); }, "Tried to get value missing from table, but type was NIL instead of NUMBER"},
        {[&] { t.getNumber(s); }, "Tried to get value s from table, but type was STRING instead of NUMBER"},
        {[&] { t.getString("n"); }, "Tried to get value n from table, but type was NUMBER instead of STRING"},
        {[&] { t.getTable("b"); }, "Tried to get value b from table, but type was BOOLEAN instead of TABLE"},
        {[&] { t.getBoolean("n"); }, "Tried to get value n from table, but type was NUMBER instead of BOOLEAN"},
    });
    // A view cannot be built from a handle that holds no table.
    EXPECT_THROW(LuaStackTable(state(), LuaTable()), LuaException);
}

// Kept names push nothing when made, as the top check after the three of them shows, yet they key
// reads and writes like plain text.
TEST_F(LuaStackTableTest, KeptNamesServeAsTextsDoAndTakeNoSlot) {
    const int top = state()->top();
    const LuaKeptName n(state(), "n");
    const LuaKeptName s(state(), "s");
    const LuaKeptName sub(state(), "sub");
    EXPECT_EQ(top, state()->top());
    {
        LuaStackRestore restore(state());
        LuaStackTable t = LuaStackTable(state(), env).getTable("t");
        float value = 0;
        EXPECT_TRUE(t.readNumber(n, value));
        EXPECT_EQ(2.5f, value);
        EXPECT_FALSE(t.readNumber(s, value));
        EXPECT_EQ(2.5f, value) << "a field that is no number leaves the value alone";
        EXPECT_EQ(std::string("v"), t.getTable(sub).getString("k").c_str());
        // Pushes the value of field s of t, the text '5', not the name.
        t.push(s);
        EXPECT_EQ(std::string("5"), state()->toString(-1));
        // A stack name built from a kept name pushes the name's text, here sub, which then works
        // as a key.
        const LuaStackName pushed(state(), sub);
        EXPECT_EQ(std::string("sub"), state()->toString(-1));
        EXPECT_TRUE(t.isTable(pushed));
        t.setNumber(n, 4);
        testsupport::expectLuaErrors({
            {[&] { t.getNumber(s); }, "Tried to get value s from table, but type was STRING instead of NUMBER"},
        });
    }
    run("ok = t.n == 4", &env);
    EXPECT_TRUE(env.getBoolean("ok"));
}

// replace points the view at b in the same slot without moving the top, so writes after it land in
// b. Replacing with an empty handle throws.
TEST_F(LuaStackTableTest, AViewTakesAnotherTableInItsOwnSlot) {
    run("a = {} b = {}", &env);
    const LuaTable a = env.getTable("a");
    const LuaTable b = env.getTable("b");
    {
        LuaStackRestore restore(state());
        LuaStackTable t(state(), a);
        const int top = state()->top();
        t.setNumber("x", 1);
        t.replace(b);
        EXPECT_EQ(top, state()->top());
        t.setNumber("x", 2);
        EXPECT_THROW(t.replace(LuaTable()), LuaException);
    }
    run("ok = a.x == 1 and b.x == 2", &env);
    EXPECT_TRUE(env.getBoolean("ok"));
}

} // namespace

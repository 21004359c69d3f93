#include "support/CrowdedKeys.h"
#include "support/LoopbackHttpServer.h"
#include "support/LuaFixture.h"
#include "support/RowName.h"

#include "datatext/HashChains.h"

#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <lua/LuaException.h>
#include <lua/LuaLimits.h>
#include <lua/LuaObject.h>
#include <net/HttpFileInputStream.h>

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>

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

    // Reads text into target under the name "saved.lua" as data, or as data
    // that code computes; returns the message of the LuaException, or ""
    // when the read succeeds.
    std::string readData(const std::string& text, const LuaLimits& limits = LuaLimits()) {
        return messageOfRead([&] { target.readData(text.data(), static_cast<int>(text.size()), "saved.lua", limits); });
    }

    std::string readComputedData(const std::string& text, const LuaLimits& limits) {
        return messageOfRead(
            [&] { target.readComputedData(text.data(), static_cast<int>(text.size()), "saved.lua", limits); });
    }

    // The interpreter works as before: string methods are back, chunks run.
    void expectSoundState() {
        LuaTable env(state());
        inheritGlobals(env);
        run("upper = ('ab'):upper() total = 0 for i = 1, 10 do total = total + i end", &env);
        EXPECT_EQ("AB", std::string(env.getString("upper").c_str()));
        EXPECT_EQ(55.0f, env.getNumber("total"));
    }

    // What a failed read leaves: the target as it was, the interpreter sound.
    void expectNothingChanged(int fields) {
        EXPECT_EQ(fields, target.size());
        EXPECT_EQ(1.0f, target.getNumber("kept"));
        EXPECT_FALSE(target.isNumber("x"));
        expectSoundState();
    }

    // A text that the interpreter reads so that interpreterHas holds, which
    // the read refuses as doing more than build values, with that message,
    // changing nothing.
    void expectRefusedWhatTheInterpreterReads(const char* text, const char* interpreterHas, const char* message) {
        SCOPED_TRACE(text);
        LuaTable interpreted(state());
        inheritGlobals(interpreted);
        run(std::string(text) + "\nhas = " + interpreterHas, &interpreted);
        EXPECT_TRUE(interpreted.getBoolean("has"));
        const int fields = target.size();
        EXPECT_EQ(std::string("Data text saved.lua does more than build values: ") + message, readData(text));
        expectNothingChanged(fields);
    }

    LuaTable target;

private:
    template <class Read>
    static std::string messageOfRead(Read read) {
        try {
            read();
        } catch (const LuaException& e) {
            return messageOf(e);
        }
        return "";
    }
};

// A clock of 1 ms, which data text never looks at: what stops a text does
// not depend on how busy the machine is.
const LuaLimits SMALL_DATA{1000000, 8 << 20, 64 << 20, 1};
// Without a clock: each text here is stopped by what it does alone.
const LuaLimits SMALL{1000000, 8 << 20, 64 << 20};

struct HostileRow {
    const char* name;
    const char* text;
    const char* message;
};

// Data text that does more than build values is refused before it runs,
// however little or much the rest would have cost.
class LuaHostileDataTest : public LuaTableDataTest, public ::testing::WithParamInterface<HostileRow> {};

TEST_P(LuaHostileDataTest, IsRefusedBeforeItRuns) {
    const int fields = target.size();
    EXPECT_EQ(GetParam().message, readData(GetParam().text, SMALL_DATA));
    expectNothingChanged(fields);
}

#define REFUSED "Data text saved.lua does more than build values: "
#define NOT_TABLE_TEXT "Data text saved.lua is not table text: "

INSTANTIATE_TEST_SUITE_P(
    Rows, LuaHostileDataTest,
    ::testing::Values(
        HostileRow{"EndlessLoop", "x = 1 while true do end", REFUSED "a loop on line 1"},
        HostileRow{"CountedLoop", "t = {}\nfor i = 1, 1e9 do t[i] = i end", REFUSED "a loop on line 2"},
        HostileRow{"CopyingLoop", "local s = 'x' while true do s = s .. 'x' end", REFUSED "a variable on line 1"},
        HostileRow{"Concatenation", "x = 'a' .. 'b'", REFUSED "a concatenation on line 1"},
        // Each compare may read megabytes, as many times as a loop runs.
        HostileRow{"StringCompare", "x = 'xxxxxxxx' < 'xxxxxxxy'", REFUSED "a comparison on line 1"},
        HostileRow{"Condition", "x = 1 if x then y = 2 end", REFUSED "a jump on line 1"},
        HostileRow{"Recursion", "local function f() return 1 + f() end x = f()", REFUSED "a variable on line 1"},
        HostileRow{"RecursionThroughAnArgument", "x = (function(f) return f(f) end)(1)", REFUSED "a call on line 1"},
        HostileRow{"CallOfANameInAGroup", "t = {} ;(function() x = t() end)()", REFUSED "a call on line 1"},
        // A name assigned in a function is assigned as much as one of the chunk.
        HostileRow{"NameAssignedInAGroup", "t = {} ;(function() inf = {} end)() x = inf",
                   REFUSED "a variable (inf) on line 1"},
        // A field left out keeps its lines: the read of inf is on line 5.
        HostileRow{"ReadBelowAFieldLeftOut", "inf = 1\nt = {[nan] = 1,\n\n}\nx = inf",
                   REFUSED "a variable (inf) on line 5"},
        HostileRow{"StringMethod", "x = ('x'):rep(2^31-1)", NOT_TABLE_TEXT "unexpected '(' on line 1"},
        HostileRow{"LibraryFunction", "x = 1 setmetatable(_G, {})", REFUSED "a call on line 1"},
        HostileRow{"TailCall", "return (function() end)()", NOT_TABLE_TEXT "unexpected 'return' on line 1"},
        HostileRow{"ArithmeticOnAString", "x = '99999999' / 1", REFUSED "arithmetic on line 1"},
        HostileRow{"FunctionValue", "x = 1 f = function() while true do end end", REFUSED "a function value on line 1"},
        HostileRow{"FunctionDeepInside", "x = {a = {{1, 2, function() end}}}", REFUSED "a function value on line 1"},
        HostileRow{"FunctionAsKey", "x = {[function() end] = 1}", REFUSED "a function value on line 1"},
        HostileRow{"FunctionReturned", "x = (function() return function() end end)()",
                   REFUSED "a function value on line 1"},
        HostileRow{"FunctionCaptured", "f = function() end x = (function() return f end)()",
                   REFUSED "a function value on line 1"},
        HostileRow{"SyntaxError", "x = = 1", NOT_TABLE_TEXT "unexpected '=' on line 1"},
        HostileRow{"Precompiled", "\033LuaQ x = 1", "Refused to load precompiled chunk saved.lua"}),
    testsupport::RowName());

#undef REFUSED
#undef NOT_TABLE_TEXT

// The table writer's own text: numbers it has no literal for, and the
// pieces of tables too large for one function, each made and called once.
TEST_F(LuaTableDataTest, WhatTheWriterWritesBuildsValues) {
    EXPECT_EQ("", readData("a = 1/0 b = -1/0 c = 0/0 d = -1/(1/0)\n"
                           "e = (function(t)\n    t.x = 1\n    ;(function()\n        t[2] = {y = true}\n    end)()\n"
                           "    return t\nend)({})\n"
                           ";(function()\n    f = false\nend)()\n"));
    EXPECT_EQ(1.0f, target.getTable("e").getNumber("x"));
    EXPECT_TRUE(target.getTable("e").getTable(2).getBoolean("y"));
    EXPECT_FALSE(target.getBoolean("f"));
    EXPECT_TRUE(std::isinf(target.getNumber("a")));
}

// A list stores its items 50 at a time, numbering each store by a field of
// the instruction that counts to 511 only: past 25,550 items the number takes
// the word after the instruction, which is no instruction of its own.
TEST_F(LuaTableDataTest, ListsPastTheStoresTheInstructionCanNumberReadBackWhole) {
    std::string text = "x = {";
    for (int i = 1; i <= 30000; ++i)
        text += std::to_string(i) + ",";
    text += "}";
    LuaTable saved(state());
    run("list = {} for i = 1, 30000 do list[i] = -i end", &saved);
    for (const std::string& data : {text, write(saved)}) {
        EXPECT_EQ("", readData(data));
    }
    EXPECT_EQ(30000, target.getTable("x").size());
    EXPECT_EQ(30000.0f, target.getTable("x").getNumber(30000));
    EXPECT_EQ(30000, target.getTable("list").size());
    EXPECT_EQ(-30000.0f, target.getTable("list").getNumber(30000));
}

// The scan's chains hold strings where the interpreter's do only if it
// hashes them as Lua 5.1 does: the values of lstring.c's formula, which
// reads every byte of a string under 32 bytes and one byte in each step of
// a longer one, on both sides of each length where the step changes.
TEST(StringHashTest, IsTheInterpretersAtEachLength) {
    const struct {
        const char* bytes;
        uint32_t hash;
    } rows[] = {
        {"", 0u},
        {"t", 149u},
        {"abc", 198887u},
        {"w7919", 235991113u},
        {"level17", 917046243u},
        {"edited_level123", 1329520765u},
        {"a note of some length for level", 3465793204u},
        {"a note of some length for level1", 1968596430u},
        {"a note of some length for level 10001", 3993342678u},
        {"a note of some length for level 10001yyyyyyyyyyyyyyyyyyyyyyyyyyyy", 3981590065u},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.hash, lua::stringHash(row.bytes, std::strlen(row.bytes))) << row.bytes;
}

// Keys chosen to fall in one hash chain of the interpreter make every store
// walk the chain. The scan before compiling follows the chains of the table
// of strings, of each function's constants and of each table the text
// builds, on the keys alone, and refuses a text whose keys crowd them past
// its budget: the same number of keys spread as a hash spreads them reads.
TEST_F(LuaTableDataTest, TextsWhoseKeysShareAChainAreRefusedBeforeTheyCompile) {
    using namespace testsupport;
    // The same strings with their first byte escaped, which the lexer gives
    // apart from the text; two bytes longer each, the text has a budget of
    // some 4,000 links more.
    const auto escaped = [](std::vector<std::string> keys) {
        for (std::string& key : keys)
            key.replace(1, 1, "\\95");
        return keys;
    };
    const struct {
        const char* name;
        int keys;
        std::string crowded;
        std::string spread;
        const char* message;
        // A level's text, of which the scan follows the constants, and the
        // check of its result the tables.
        const char* computedMessage;
    } rows[] = {
        {"numbers", 5000, keyedTable("t", numberKeys(5000, 8192, KEYS_IN_ONE_CHAIN)),
         keyedTable("t", numberKeys(5000, 8192, KEYS_SPREAD)),
         "Data text saved.lua holds keys that crowd the interpreter's hash chains on line 5002",
         "Data text saved.lua holds keys that crowd the interpreter's hash chains"},
        {"strings", 4000, keyedTable("t", stringKeys(4000, KEYS_IN_ONE_CHAIN)),
         keyedTable("t", stringKeys(4000, KEYS_SPREAD)),
         "Data text saved.lua holds constants that crowd the interpreter's hash chains on line 3504",
         "Data text saved.lua holds constants that crowd the interpreter's hash chains on line 3761"},
        {"escaped strings", 4000, keyedTable("t", escaped(stringKeys(4000, KEYS_IN_ONE_CHAIN))),
         keyedTable("t", escaped(stringKeys(4000, KEYS_SPREAD))),
         "Data text saved.lua holds constants that crowd the interpreter's hash chains on line 3505",
         "Data text saved.lua holds constants that crowd the interpreter's hash chains on line 3762"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int fields = target.size();
        EXPECT_EQ(row.message, readData(row.crowded));
        EXPECT_EQ(row.computedMessage, readComputedData(row.crowded, SMALL));
        expectNothingChanged(fields);
        EXPECT_EQ("", readData(row.spread));
        EXPECT_EQ(row.keys, target.getTable("t").size());
    }
}

// A table constructor makes room for its fields at once, rounded up to a
// power of two, and its keys fall in the chains of that room: numbers that
// spread in a table of 65,536 nodes and share one chain of 32,768 crowd a
// constructor of 32,768 fields and read in one of 32,769; numbers that share
// one chain of 16,384 read in constructors of 32,768 fields, three of which
// grown to that size one key at a time would have crowded. Other constants
// come first, so that the function's table of constants is past 32,768
// nodes when the numbers come, and only the constructors' chains count.
TEST_F(LuaTableDataTest, AConstructorsKeysFallInTheChainsOfTheRoomItMakes) {
    using namespace testsupport;
    const std::vector<std::string> spread = numberKeys(32800, 0, KEYS_SPREAD);
    const struct {
        int chain;
        int chained;
        int fields;
        int tables;
        const char* message;
    } rows[] = {
        {32768, 20000, 32768, 1,
         "Data text saved.lua holds keys that crowd the interpreter's hash chains on line 65572"},
        {32768, 20000, 32769, 1, ""},
        {16384, 16384, 32768, 3, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fields);
        SCOPED_TRACE(row.chain);
        std::vector<std::string> keys = numberKeys(row.chained, row.chain, KEYS_IN_ONE_CHAIN);
        keys.insert(keys.end(), spread.begin(), spread.begin() + (row.fields - row.chained));
        std::string text = keyedTable("u", spread);
        for (int i = 1; i <= row.tables; ++i)
            text += keyedTable(("t" + std::to_string(i)).c_str(), keys);
        EXPECT_EQ(row.message, readData(text));
    }
}

// Whatever the writer writes reads back: a table whose keys the reader would
// refuse is refused before anything is written.
TEST_F(LuaTableDataTest, TheWriterRefusesWhatTheReaderWould) {
    using namespace testsupport;
    for (const std::string& table : {keyedTable("t", numberKeys(5000, 8192, KEYS_IN_ONE_CHAIN)),
                                     keyedTable("t", stringKeys(4000, KEYS_IN_ONE_CHAIN))}) {
        LuaTable saved(state());
        run(table, &saved);
        io::ByteArrayOutputStream out(0);
        try {
            saved.write(&out, 0, false);
            ADD_FAILURE() << "written";
        } catch (const LuaException& e) {
            EXPECT_EQ(0u, messageOf(e).find("Cannot write a table that holds ")) << messageOf(e);
            EXPECT_NE(std::string::npos, messageOf(e).find(" that crowd the interpreter's hash chains"));
        }
        EXPECT_EQ(0, out.buffer().size());
    }
}

// The look-ups of one text may follow 16,777,216 links of the interpreter's
// hash chains and 1 more for each 2 bytes of the text, all its tables and
// strings together. The n-th key stored in one chain of a table follows
// n - 2 links, and as many in the function's table of constants, whose
// rehashes as it grows are charged too: 4,103 keys in one chain read
// within the links their text allows (some 16.9 million), 4,104 do not.
// 100,000 bytes more of text allow 50,000 more: 4,110 keys then read and
// 4,111 do not.
// A field of value nil leaves its node to the next key of that main
// position, in whatever chain the node lies: chains then run through one
// another, and such a table is followed link by link. Here the key after
// two nil fields takes the node of the second, in the chain of main
// position 8,190; 4,001 keys of its own then hang there, and each of 4,000
// more keys of main position 5 walks them all: some 16 million links, past
// the text's budget. Counted by main position, each chain would hold some
// 4,000 keys, 8 million links: the same keys with no value nil read. Each
// key is a number whose halves add up, modulo the 8,191 of the table's
// 8,192 nodes, to its main position, and to spread values modulo the
// larger tables of constants the function has by then (8,300 strings come
// first).
TEST_F(LuaTableDataTest, AValueNilThatJoinsChainsIsFollowedLinkByLink) {
    const uint32_t nodes = 8192;
    const uint32_t modulus = nodes - 1;
    const auto text = [modulus](const char* nilValue) {
        std::string t = "pad = {";
        for (int i = 0; i < 8300; ++i)
            t += "'p" + std::to_string(i) + "',\n";
        t += "}\nt = {\n";
        uint32_t n = 0;
        const auto field = [&](uint32_t main, const char* value) {
            ++n;
            const uint32_t high = 0x40000000u + n;
            const uint32_t low = main + modulus * (nodes + 2 + n) - high;
            const uint64_t bits = uint64_t{high} << 32 | low;
            double key;
            std::memcpy(&key, &bits, sizeof key);
            char numeral[32];
            std::snprintf(numeral, sizeof numeral, "%.17g", key);
            t += std::string("[") + numeral + "] = " + value + ",\n";
        };
        // The first takes node 5; the next two, free nodes from the top:
        // 8,191 (no number's main position) and 8,190.
        field(5, "1");
        field(5, nilValue);
        field(5, nilValue);
        for (int i = 0; i <= 4000; ++i)
            field(modulus - 1, "1");
        for (int i = 0; i < 4000; ++i)
            field(5, "1");
        return t + "}\n";
    };
    EXPECT_EQ("Data text saved.lua holds keys that crowd the interpreter's hash chains on line 16307",
              readData(text("nil")));
    EXPECT_EQ("", readData(text("1")));
    EXPECT_EQ(8004, target.getTable("t").size());
}

// Within that budget, a table between braces of more than 8 fields is
// charged the links its fields follow: 100 tables of the 64 shortest names
// of one main position of their 64 nodes (2,016 links each) are too many
// after a piece of 5,740 keys of one chain, which reads beside as many
// tables of names that spread. The piece's groups keep its keys out of the
// table of constants that the names go in.
TEST_F(LuaTableDataTest, KeysOfOneTextAreCountedToOneBudget) {
    using namespace testsupport;
    const std::string padding = "pad = \"" + std::string(100000, 'x') + "\"\n";
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
    const std::set<std::string> reserved{"do", "if", "in", "or", "and", "end", "for", "nil", "not"};
    const auto smallTables = [&](bool onePosition) {
        std::string fields;
        std::vector<bool> taken(64, false);
        for (int i = 0, names = 0; names < 64; ++i) {
            std::string name;
            for (int n = i; n >= 0; n = n / 53 - 1)
                name += letters[static_cast<size_t>(n % 53)];
            const uint32_t position = lua::stringHash(name.data(), name.size()) & 63;
            if (reserved.count(name) == 0 && (onePosition ? position == 0 : !taken[position])) {
                taken[position] = true;
                fields += name + "=1,";
                ++names;
            }
        }
        std::string text = "s = {\n";
        for (int i = 0; i < 100; ++i)
            text += "{" + fields + "},\n";
        return text + "}\n";
    };
    const std::string crowdedTables = smallTables(true);
    const std::string spreadTables = smallTables(false);
    const struct {
        int keys;
        const std::string* before;
        const char* message;
    } rows[] = {
        {4103, nullptr, ""},
        {4104, nullptr, "Data text saved.lua holds keys that crowd the interpreter's hash chains on line 4106"},
        {4110, &padding, ""},
        {4111, &padding, "Data text saved.lua holds keys that crowd the interpreter's hash chains on line 4114"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.keys);
        const std::string table = keyedTable("t", numberKeys(row.keys, 8192, KEYS_IN_ONE_CHAIN));
        EXPECT_EQ(row.message, readData((row.before ? *row.before : "") + table));
    }
    EXPECT_EQ(4110, target.getTable("t").size());
    std::vector<std::string> statements;
    for (const std::string& key : numberKeys(5740, 8192, KEYS_IN_ONE_CHAIN))
        statements.push_back("t[" + key + "] = 1\n");
    const std::string piece = pieceTable("t", statements, 50);
    EXPECT_EQ("Data text saved.lua holds constants that crowd the interpreter's hash chains on line 6045",
              readData(piece + crowdedTables));
    EXPECT_EQ("", readData(piece + spreadTables));
    EXPECT_EQ(5740, target.getTable("t").size());
}

// A piece's table takes the keys of all its groups: 20,000 keys of one
// chain of 32,768 nodes in groups of 50, whose functions' constants spread,
// crowd it alone.
TEST_F(LuaTableDataTest, APiecesTableIsChargedBesideItsGroupsConstants) {
    using namespace testsupport;
    for (const KeySpread spread : {KEYS_IN_ONE_CHAIN, KEYS_SPREAD}) {
        std::vector<std::string> statements;
        for (const std::string& key : numberKeys(20000, 32768, spread))
            statements.push_back("t[" + key + "] = 1\n");
        SCOPED_TRACE(spread);
        EXPECT_EQ(spread == KEYS_SPREAD
                      ? ""
                      : "Data text saved.lua holds keys that crowd the interpreter's hash chains on line 17042",
                  readData(pieceTable("t", statements, 50)));
    }
}

// A string the text repeats is looked up twice in its function's table of
// constants, as the lexer reads it and as the compiler codes it, each time
// along its chain: strings of one hash as keys of one table and again as the
// items of another follow, 2,171 of them, the links the budget allows, and
// 2,172 more than it.
TEST_F(LuaTableDataTest, RepeatedStringsAreCountedAtEachLookUp) {
    using namespace testsupport;
    const struct {
        int keys;
        const char* message;
    } rows[] = {
        {2171, ""},
        {2172, "Data text saved.lua holds constants that crowd the interpreter's hash chains on line 4248"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.keys);
        const std::vector<std::string> keys = stringKeys(row.keys, KEYS_IN_ONE_CHAIN);
        std::string text = "t = {\n";
        for (const std::string& key : keys)
            text += "[" + key + "] = 1,\n";
        text += "}\nu = {\n";
        for (const std::string& key : keys)
            text += key + ",\n";
        EXPECT_EQ(row.message, readData(text + "}\n"));
    }
}

// Writers that printed numbers with "%g" wrote infinities and NaN as inf,
// -inf, nan and -nan: names of no value, which read as nil. Such fields are
// absent and the rest of the text reads.
TEST_F(LuaTableDataTest, NumbersWrittenAsNamesOfNoValueReadAsAbsent) {
    EXPECT_EQ("", readData("a = inf\nb = -inf\nc = nan\nd = -nan\ne = 1\nt = {inf, -nan, 3, x = nan, y = -inf}\n"));
    for (const char* name : {"a", "b", "c", "d"}) {
        target.pushMember(name);
        EXPECT_EQ(lua::LuaState::TYPE_NIL, state()->type(-1)) << name;
        state()->pop(1);
    }
    EXPECT_EQ(1.0f, target.getNumber("e"));
    const LuaTable t = target.getTable("t");
    EXPECT_EQ(1, t.size());
    EXPECT_EQ(3.0f, t.getNumber(3));
    expectSoundState();
}

// A text that gives such a name a value and reads it, before or after, has
// the interpreter read the value where the name stands after the assignment
// (a field of that key, t[5]): the text is refused with the name and the
// line of its second use, never read without the field.
TEST_F(LuaTableDataTest, ANameTheTextAssignsIsRefusedWhereItIsRead) {
    const struct {
        const char* text;
        const char* interpreterHas;
        const char* message;
    } rows[] = {
        {"inf = 5\nt = {[inf] = 1}", "t[5] == 1", "a variable (inf) on line 2"},
        {"nan = 5\nx = nan", "x == 5", "a variable (nan) on line 2"},
        {"inf = 5\nt = {a = -inf}", "t.a == -5", "a variable (inf) on line 2"},
        {"nan = 5\nt = (function(t)\n    t[nan] = 1\n    return t\nend)({})", "t[5] == 1",
         "a variable (nan) on line 3"},
        {"t = {x = nan}\n;(function()\n    nan = 5\nend)()", "t.x == nil and nan == 5", "a variable (nan) on line 3"},
    };
    for (const auto& row : rows)
        expectRefusedWhatTheInterpreterReads(row.text, row.interpreterHas, row.message);
}

// A text that stores nil to keys its table lacks, the table full: Lua 5.1
// makes a node for each such key, and rehashes the table at each store,
// counting its whole array part. A table of 16,384 items and one key of
// its hash part that takes nil at 0.5, 1.5, 2.5 ... (all of one main
// position of its two nodes) is charged 4,098 links a store, some 4,000
// instructions of the interpreter's (16,384 items counted): 4,100 such
// stores read, within the 16,777,216 links and 1 for each 2 bytes of the
// text, one more does not.
TEST_F(LuaTableDataTest, ATableEmptiedAsItFillsIsChargedEachRehash) {
    using testsupport::emptiedAsItFills;
    const int NIL_STORES = 4100;
    EXPECT_EQ("", readData(emptiedAsItFills("x", 16384, NIL_STORES)));
    EXPECT_EQ(16385, target.getTable("x").size());
    EXPECT_EQ("Data text saved.lua holds keys that crowd the interpreter's hash chains on line 20489",
              readData(emptiedAsItFills("x", 16384, NIL_STORES + 1)));
}

// A piece's parameter holds the piece's table, in the piece and in pieces
// within it: read as a key or a value, it is that table, not a global of no
// value, and the text is refused with its name and line, never read
// without the field.
TEST_F(LuaTableDataTest, APiecesParameterReadAsAValueIsRefused) {
    const struct {
        const char* text;
        const char* interpreterHas;
        const char* message;
    } rows[] = {
        {"x = (function(t) t[t] = 1 t.b = 2 return t end)({})", "x[x] == 1 and x.b == 2", "a variable (t) on line 1"},
        {"x = (function(t)\n    t.self = {t}\n    return t\nend)({})", "x.self[1] == x", "a variable (t) on line 2"},
        {"x = (function(t)\n    t.inner = (function(u)\n        u[t] = 1\n        return u\n    end)({})\n    return t\nend)({})",
         "x.inner[x] == 1", "a variable (t) on line 3"},
    };
    for (const auto& row : rows)
        expectRefusedWhatTheInterpreterReads(row.text, row.interpreterHas, row.message);
}

// Keys of no value (nil, NaN), which the interpreter refuses to store, in
// every place that data text holds keys: their fields read as absent, with
// all they hold, and the rest reads as the text without them.
struct AbsentKeyRow {
    const char* name;
    const char* text;
    const char* without;
};

class LuaTableAbsentKeyTest : public LuaTableDataTest, public ::testing::WithParamInterface<AbsentKeyRow> {};

TEST_P(LuaTableAbsentKeyTest, FieldIsAbsentAndTheRestReads) {
    const auto readAlone = [&](const char* text) {
        target = LuaTable(state());
        EXPECT_EQ("", readData(text)) << text;
        return write(target);
    };
    EXPECT_EQ(readAlone(GetParam().without), readAlone(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LuaTableAbsentKeyTest,
    ::testing::Values(
        AbsentKeyRow{"Infinity", "t = {[inf] = 1, a = 2}", "t = {a = 2}"},
        AbsentKeyRow{"MinusInfinity", "t = {[-inf] = 1, a = 2}", "t = {a = 2}"},
        AbsentKeyRow{"NaN", "t = {[nan] = 1; a = 2}", "t = {a = 2}"},
        AbsentKeyRow{"MinusNaN", "t = {a = 2, [-nan] = 1}", "t = {a = 2}"},
        AbsentKeyRow{"ZeroByZero", "t = {[0/0] = 1, [-0/0] = 2, [1/(0/0)] = 3, [1/0] = 4}", "t = {[1/0] = 4}"},
        AbsentKeyRow{"Nil", "t = {[nil] = 1, a = 2}", "t = {a = 2}"},
        AbsentKeyRow{"Nested", "t = {a = {b = {[inf] = 1, c = 2}, [nan] = {[inf] = 3}}}", "t = {a = {b = {c = 2}}}"},
        AbsentKeyRow{"InAList", "t = {1, [nan] = {2, [inf] = 3}, 4, [inf] = (function(t) t[nan] = 5 return t end)({})}",
                     "t = {1, 4}"},
        AbsentKeyRow{"Piece",
                     "t = (function(t)\n    t[inf] = 1; t.b = 2\n    t[-nan] = {c = 3}\n    t[0/0] = 4\n"
                     "    return t\nend)({})",
                     "t = {b = 2}"},
        AbsentKeyRow{"PieceGroups",
                     "t = (function(t)\n    t[nan] = 1\n    ;(function()\n"
                     "        t.a = (function(u) u[inf] = 2 return u end)({})\n        t[inf] = 3\n"
                     "        ;(function() t[-inf] = 4 end)() t.c = 5\n    end)()\n    return t\nend)({})",
                     "t = {a = {}, c = 5}"},
        AbsentKeyRow{"LineEnds", "t = {[inf] = 'a\\\r\nb',\r\n\r[nan] = 1, c = 2}\n\rx = 1", "t = {c = 2}\nx = 1"}),
    testsupport::RowName());

// Data text that builds values meets its limits only by its size: each
// text here passes one of them alone, stated as a number.
TEST_F(LuaTableDataTest, LimitsOfDataText) {
    std::string statements;
    for (int i = 0; i < 2000; ++i)
        statements += "x = 1\n";
    // Each table takes 16 KB when it is made, from a few instructions, and
    // is garbage once the next is made.
    std::string nils;
    for (int i = 0; i < 1000; ++i)
        nils += "nil,";
    std::string tables;
    for (int i = 0; i < 1000; ++i)
        tables += "x = {" + nils + "}\n";
    const struct {
        const char* name;
        const std::string& text;
        LuaLimits limits;
        const char* message;
    } rows[] = {
        {"instructions", statements, LuaLimits{1000, 64 << 20, 256 << 20},
         "Running saved.lua took more than 1000 instructions"},
        {"allocation", tables, LuaLimits{1000000, 64 << 20, 4 << 20},
         "Running saved.lua allocated more than 4194304 bytes"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.message, readData(row.text, row.limits));
        expectNothingChanged(1);
    }
}

// Each table of data that code computes may follow 65,536 links of its hash
// chains, and 64 more for each of its keys. The n-th key in one chain
// follows n - 1 links: 432 keys in one chain follow 93,096 of the 93,184
// links their table allows, 433 follow 93,528 of 93,248. The allowance is
// each table's own, and 200,000 keys that spread, more than 65,536 links
// alone would hold, read.
TEST_F(LuaTableDataTest, EachComputedTableFollowsItsChainsWithinItsAllowance) {
    using namespace testsupport;
    const std::string crowded = "Data text saved.lua holds keys that crowd the interpreter's hash chains";
    const struct {
        const char* name;
        std::string text;
        std::string message;
    } rows[] = {
        {"432 keys in one chain", keyedTable("t", numberKeys(432, 512, KEYS_IN_ONE_CHAIN)), ""},
        {"433 keys in one chain", keyedTable("t", numberKeys(433, 512, KEYS_IN_ONE_CHAIN)), crowded},
        {"three tables of 432 keys in one chain",
         keyedTable("t1", numberKeys(432, 512, KEYS_IN_ONE_CHAIN)) +
             keyedTable("t2", numberKeys(432, 512, KEYS_IN_ONE_CHAIN)) +
             keyedTable("t3", numberKeys(432, 512, KEYS_IN_ONE_CHAIN)),
         ""},
        {"200,000 keys that spread", "t = {} for i = 1, 200000 do t[i / 7] = i end", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.message, readComputedData(row.text, LuaLimits()));
    }
}

// Data that code computes runs within the limits alone.
class LuaHostileComputedDataTest : public LuaTableDataTest, public ::testing::WithParamInterface<HostileRow> {};

TEST_P(LuaHostileComputedDataTest, FailsCleanlyAndChangesNothing) {
    inheritGlobals(target);
    target.setTable("_G", state()->globals());
    const int fields = target.size();
    EXPECT_EQ(GetParam().message, readComputedData(GetParam().text, SMALL));
    expectNothingChanged(fields);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LuaHostileComputedDataTest,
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
    EXPECT_EQ("Running saved.lua took more than 20000000 instructions",
              readComputedData("x = 1 while true do end", LuaLimits()));
    EXPECT_EQ(1, target.size());
    expectSoundState();
}

// Each compare of two long strings is one instruction that reads megabytes:
// the loop stays far below the instruction limit and takes minutes unless the
// clock, the thread's processor time, stops it.
TEST_F(LuaTableDataTest, TimeLimitStopsFewCostlyInstructions) {
    LuaLimits limits;
    limits.milliseconds = 20;
    // The bytes of strings the compares read are counted apart (LuaStringWorkTest).
    limits.strings = SIZE_MAX;
    EXPECT_EQ("Running saved.lua took more than " + std::to_string(limits.appliedMilliseconds()) +
                  " milliseconds of processor time",
              readComputedData("local a = 'x' for i = 1, 20 do a = a .. a end "
                               "local b = a .. 'b' a = a .. 'a' "
                               "for i = 1, 1000000 do x = a < b end",
                               limits));
    EXPECT_EQ(1, target.size());
    expectSoundState();
}

// Lua 5.1's compiler walks a loop's list of breaks to its end to add one:
// breaks in blocks of one loop take time that grows with the square of
// their number. Thirty thousand of them, 400 KB of text, take seconds to
// compile, and the few instructions that then run would never meet the
// clock: it holds while compiling.
TEST_F(LuaTableDataTest, TimeLimitHoldsWhileCompiling) {
    std::string text = "if false then while true do ";
    for (int i = 0; i < 30000; ++i)
        text += "do break end ";
    text += "end end";
    LuaLimits limits;
    limits.milliseconds = 10;
    EXPECT_EQ("Running saved.lua took more than " + std::to_string(limits.appliedMilliseconds()) +
                  " milliseconds of processor time",
              readComputedData(text, limits));
    EXPECT_EQ(1, target.size());
    expectSoundState();
}

// The scan before compiling looks at the clock as it goes: a text long to
// scan, which the scan would refuse at its end, is stopped by a clock of 1
// ms first (half a megabyte of names takes far longer on any machine);
// without a clock the scan refuses it.
TEST_F(LuaTableDataTest, TimeLimitHoldsWhileScanning) {
    std::string text = "x = {";
    for (int i = 0; text.size() < (512 << 10); ++i)
        text += "n" + std::to_string(i) + ",";
    text += "}\n";
    for (int i = 0; i < 4097; ++i)
        text += "y = 1 + 1 ";
    LuaLimits limits;
    EXPECT_EQ("Data text saved.lua computes more than 4096 constants while it compiles on line 2",
              readComputedData(text, limits));
    limits.milliseconds = 1;
    EXPECT_EQ("Running saved.lua took more than " + std::to_string(limits.appliedMilliseconds()) +
                  " milliseconds of processor time",
              readComputedData(text, limits));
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

// The memory limit counts from what the interpreter holds when the read
// begins: a string doubled to 4 MiB, which takes some 11 MiB at its height
// (the halves, the join and the interpreter's buffer for it), reads under
// a limit of 16 MiB in an interpreter that holds 8 MiB already.
TEST_F(LuaTableDataTest, TheMemoryLimitCountsFromWhatTheInterpreterHolds) {
    run("held = string.rep('x', 8 * 2^20)");
    EXPECT_LE(8 << 10, lua_gc(state()->lua(), LUA_GCCOUNT, 0));
    ASSERT_EQ("", readComputedData("s = 'x' for i = 1, 22 do s = s .. s end", LuaLimits{1000000, 16 << 20}));
    EXPECT_EQ(4 << 20, target.getString("s").length());
}

// The next run's memory limit counts from what the interpreter holds. What
// stays is the interpreter's own buffer of the last concatenation.
TEST_F(LuaTableDataTest, RefusedRunsLeaveNoGarbage) {
    const int limitKB = int(SMALL.memory / 1024);
    const int before = lua_gc(state()->lua(), LUA_GCCOUNT, 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ("Running saved.lua took more than 8388608 bytes of memory",
                  readComputedData("s = 'x' while true do s = s .. s end", SMALL));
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
    EXPECT_EQ("", readComputedData("x = secret y = print z = _G w = string a = (kept or 0) + 1", SMALL));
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

// Names that begin a reserved word, or that one begins, are names: as keys
// and as names the text assigns, in data and in levels, and as the writer
// writes them back.
TEST_F(LuaTableDataTest, NamesNextToReservedWordsReadAndWriteBack) {
    for (const std::string name : {"fo", "no", "en", "loc", "retur", "whil", "el", "thenx"}) {
        SCOPED_TRACE(name);
        const std::string text = name + " = 1\nt = {" + name + " = 2}\n";
        for (const bool computed : {false, true}) {
            target = LuaTable(state());
            ASSERT_EQ("", computed ? readComputedData(text, SMALL) : readData(text));
            EXPECT_EQ(1.0f, target.getNumber(name.c_str()));
            EXPECT_EQ(2.0f, target.getTable("t").getNumber(name.c_str()));
        }
        const std::string written = write(target);
        target = LuaTable(state());
        EXPECT_EQ("", readData(written));
        EXPECT_EQ(written, write(target));
    }
}

// A native method called by a script reads data that code computes, as the
// game's level loading does, and carries on after a failure.
class Loader : public lua::LuaObject {
public:
    explicit Loader(lua::LuaState* state) : lua::LuaObject(state) { registerMethod("load", this, &Loader::load); }

    void load(lang::String text) {
        LuaTable level(m_state);
        try {
            level.readComputedData(text.c_str(), text.length(), "level", SMALL);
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

// A list of the numerals from..to, one a line.
std::string listOf(const std::vector<std::string>& keys, size_t from, size_t to) {
    std::string text = "{\n";
    for (size_t i = from; i < to; ++i)
        text += keys[i] + ",\n";
    return text + "}";
}

// A level's function that gives that list, after the statements of body.
std::string functionOf(const char* name, const std::vector<std::string>& keys, size_t from, size_t to,
                       const char* body = "") {
    return std::string("local function ") + name + "() " + body + "return " + listOf(keys, from, to) + " end\n";
}

// Each function of a level's text keeps constants of its own: numbers of one
// chain split between two functions, or between a function and the chunk
// after it, read, also when loops inside the function close blocks of their
// own before it ends; the same numbers in one function crowd its constants
// past the budget.
TEST_F(LuaTableDataTest, EachFunctionOfALevelKeepsItsOwnConstants) {
    using namespace testsupport;
    const std::vector<std::string> keys = numberKeys(20000, 32768, KEYS_IN_ONE_CHAIN);
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } rows[] = {
        {"two functions", functionOf("a", keys, 0, 10000) + functionOf("b", keys, 10000, 20000) + "x = 1\n", ""},
        {"a function and the chunk", functionOf("a", keys, 0, 10000) + "t = " + listOf(keys, 10000, 20000) + "\n", ""},
        {"a function with loops and the chunk",
         functionOf("a", keys, 0, 10000, "while false do end for i = 1, 2 do end ") +
             "t = " + listOf(keys, 10000, 20000) + "\n",
         ""},
        {"one function", functionOf("a", keys, 0, 20000) + "x = 1\n",
         "Data text saved.lua holds constants that crowd the interpreter's hash chains on line 16385"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.message, readComputedData(row.text, SMALL));
    }
}

// A function's constants are grown once more when it closes, as if the 16
// the compiler may make unseen were among them; the lexer puts in every name
// it reads, reserved words too, and the name after the function's end, read
// before the function is closed. Numbers that spread in a table of 32,768
// nodes and share one chain of 65,536 read 32,750 to a function, beside
// "return" and "end", and 32,751, or 32,750 and a name after the end, make
// its table grow into that chain. In data text, a statement of a piece that
// the interpreter would not store (t[nan] = 1) is compiled as "do end", its
// line end kept: 32,749 numbers read to a group beside "t", "nan" (t.nan), 1
// and "end"; with such a statement after them, the text compiled has "do"
// one more, and is refused where the group ends, on that line of the text.
TEST_F(LuaTableDataTest, AClosingFunctionCountsWhatItsTableMayYetTake) {
    using namespace testsupport;
    const std::vector<std::string> keys = numberKeys(32751, 65536, KEYS_IN_ONE_CHAIN);
    const auto piece = [&keys](bool leftOut) {
        std::vector<std::string> statements{"t.nan = 1\n"};
        for (size_t i = 0; i < 32749; ++i)
            statements.push_back("t[" + keys[i] + "] = 1\n");
        if (leftOut)
            statements.push_back("t[nan] = 1\n");
        return pieceTable("x", statements);
    };
    const struct {
        const char* name;
        std::string text;
        bool data;
        const char* message;
    } rows[] = {
        {"32,750 numbers", "x = 1\n" + functionOf("f", keys, 0, 32750), false, ""},
        {"32,751 numbers", "x = 1\n" + functionOf("f", keys, 0, 32751), false,
         "Data text saved.lua holds constants that crowd the interpreter's hash chains on line 32755"},
        {"32,750 numbers and a name after them", functionOf("f", keys, 0, 32750) + "x = 1\n", false,
         "Data text saved.lua holds constants that crowd the interpreter's hash chains on line 32753"},
        {"a group's 32,749 numbers", piece(false), true, ""},
        {"a group's 32,749 numbers and a statement left out", piece(true), true,
         "Data text saved.lua holds constants that crowd the interpreter's hash chains on line 32754"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.message, row.data ? readData(row.text) : readComputedData(row.text, SMALL));
    }
}

// Lua 5.1 numbers a function's constants in 18 bits: compiling the
// 262,144th of one function fails ("constant table overflow", with no line).
// The scan counts them as the compiler makes them and refuses such a text
// with the line of that constant, before the compiler runs. 262,143 fields
// given 1 in a group of a piece hold 262,144 constants, the piece's table t,
// which the lexer puts in the group's table of constants too, being none of
// them; one field fewer reads.
TEST_F(LuaTableDataTest, AFunctionsConstantsPastTheInterpretersLimitAreRefusedWithTheirLine) {
    const auto piece = [](int fields) {
        std::vector<std::string> statements;
        for (int i = 1; i <= fields; ++i)
            statements.push_back("t.k" + std::to_string(i) + " = 1\n");
        return testsupport::pieceTable("t", statements, statements.size());
    };
    std::string text = piece(262143);
    lua_State* lua = state()->lua();
    ASSERT_EQ(LUA_ERRRUN, luaL_loadbuffer(lua, text.data(), text.size(), "saved.lua"));
    EXPECT_STREQ("constant table overflow", lua_tostring(lua, -1));
    lua_pop(lua, 1);
    // Lines: the piece's head, the group's, then a field a line.
    EXPECT_EQ("Data text saved.lua holds more than 262143 constants in one function on line 262145", readData(text));
    text = piece(262142);
    EXPECT_EQ("", readData(text));
    EXPECT_EQ(262142, target.getTable("t").size());
}

// The interpreter compares a new string with each of its chain of the same
// length up to the first byte that differs: each string reached is charged a
// link, and each compare one more for each 512 bytes it reads. 3,600
// strings of 1,024 bytes and one hash that differ in their first bytes
// follow a link a compare, some 6.5 million, and more in their table of
// constants, within the 18,627,620 links their 3,700,808 bytes allow
// (16,777,216 and 1 for each 2 bytes); differing from their 600th byte on,
// 2 a compare, past it.
TEST_F(LuaTableDataTest, AStringCompareIsChargedTheBytesItReads) {
    const struct {
        int differingFrom;
        const char* message;
    } rows[] = {
        {3, ""},
        {600, "Data text saved.lua holds constants that crowd the interpreter's hash chains on line 2400"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.differingFrom);
        // The hash reads every 33rd byte, from the last on: those at 33, 66 ... 1023.
        std::string text = "t = {\n";
        for (int i = 0; i < 3600; ++i) {
            std::string item(1024, '_');
            item[row.differingFrom] = static_cast<char>('a' + i % 26);
            item[row.differingFrom + 1] = static_cast<char>('a' + i / 26 % 26);
            item[row.differingFrom + 2] = static_cast<char>('a' + i / 676);
            text += "\"" + item + "\",\n";
        }
        text += "}\n";
        EXPECT_EQ(3700808u, text.size());
        EXPECT_EQ(row.message, readData(text));
    }
}

// A string the text names again and again walks its chain of the table of
// all strings at each look-up: strings of one hash, then the oldest of them
// named again, right after the others or between new strings of its chain
// that lengthen the walk; up to the count the budget allows, and one more.
TEST_F(LuaTableDataTest, AStringNamedAgainWalksItsChainEachTime) {
    using namespace testsupport;
    const std::vector<std::string> keys = stringKeys(1000, KEYS_IN_ONE_CHAIN);
    const struct {
        int before;
        int repeats;
        const char* message;
    } rows[] = {
        {1000, 5997, ""},
        {1000, 5998, "Data text saved.lua holds constants that crowd the interpreter's hash chains on line 7001"},
        {500, 5639, ""},
        {500, 5640, "Data text saved.lua holds constants that crowd the interpreter's hash chains on line 7143"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.before << " keys before, " << row.repeats << " repeats");
        std::string text = "t = {\n";
        for (int k = 0; k < row.before; ++k)
            text += keys[k] + ",\n";
        text += "}\nu = {\n";
        for (int k = row.before; k < 1000; ++k)
            text += keys[0] + ",\n" + keys[k] + ",\n";
        for (int i = 0; i < row.repeats; ++i)
            text += keys[0] + ",\n";
        EXPECT_EQ(row.message, readData(text + "}\n"));
    }
}

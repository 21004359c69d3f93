#include "support/CrowdedKeys.h"
#include "support/LuaFixture.h"

#include "datatext/HashChains.h"
#include "datatext/TextScan.h"

#include <lua/LuaException.h>
#include <lua/LuaTable.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using lua::LuaException;
using lua::LuaTable;
using testsupport::messageOf;

namespace {

// Saved tables whose scan with bounds gives no verdict, so that they are
// scanned again link by link.
class LuaTableScanAgainTest : public testsupport::LuaFixture {
protected:
    LuaTableScanAgainTest() : target(state()) {}

    // Reads text into a fresh target as data; the message of the
    // LuaException, or "" when the read succeeds.
    std::string readData(const std::string& text) {
        target = LuaTable(state());
        try {
            target.readData(text.data(), static_cast<int>(text.size()), "saved.lua");
        } catch (const LuaException& e) {
            return messageOf(e);
        }
        return "";
    }

    LuaTable target;
};

// A field left out ([nan] = 1, which the interpreter would not store) makes
// a readable text apart from the text. A piece that stores nil leaves a
// node that a later key may take over, out of its chain, which no bound
// tells: the scan with bounds refuses it, and the text is read only if it
// is scanned again link by link, which makes the readable text again. Read
// back, the table holds exactly its other fields, as the same text without
// the field left out does. With a call on its last line, the text is
// refused where the call stands, as the scan link by link finds it in the
// text, line by line: not where the bound gave up.
TEST_F(LuaTableScanAgainTest, AFieldLeftOutOfATextScannedAgainReadsBackOnce) {
    using namespace testsupport;
    const std::string table =
        "x = 1\n" + keyedTable("t", numberKeys(3, 0, KEYS_SPREAD)) + pieceTable("u", {"t.a = nil\n", "t.b = 2\n"});
    std::string leftOut = table;
    leftOut.insert(leftOut.find('{') + 2, "[nan] = 1,\n");
    ASSERT_EQ("", readData(table));
    const std::string expected = write(target);
    ASSERT_EQ(3, target.getTable("t").size());
    ASSERT_EQ(1, target.getTable("u").size());

    EXPECT_EQ("", readData(leftOut));
    EXPECT_EQ(expected, write(target));

    // Lines: x, t's opening, [nan], 3 keys, t's closing, u's 7 (the store of
    // nil on the 10th), then the call.
    EXPECT_EQ("Data text saved.lua does more than build values: a call on line 15", readData(leftOut + "y = f()\n"));
    EXPECT_EQ(0, target.size());
}

// A text whose chains stay at 32 keys or fewer, which the bound charges past
// its budget while following it link by link costs next to nothing: a name
// read again and again in a main position of the chunk's constants that 31
// other names share. The bound charges each read the 31 links of the 32
// keys there twice (as the lexer and as the compiler look the name up),
// where the name, the first of its chain, is found at once: 400,000 reads
// of "a," charge some 25 million links against a budget of some 17
// million. Such a text is scanned again link by link, and reads. Before the names, 63 numbers
// and "t" fill the constants to 64 keys, so that the name is the first key
// of the table of 128 nodes that the 65th key makes; a group of 300 names
// makes the table of all strings large enough that the 31 are no chain of
// the name's there.
TEST_F(LuaTableScanAgainTest, ATextThatSpendsTheBoundsBudgetIsScannedAgainLinkByLink) {
    const auto position = [](const std::string& name) { return lua::stringHash(name.data(), name.size()) & 255; };
    const std::string name = "a";
    ASSERT_NE(position(name) & 127, position("t") & 127);
    std::string text = "(function()\n";
    for (int i = 1; i <= 300; ++i)
        text += "g" + std::to_string(i) + " = 1\n";
    text += "end)()\nt = {\n";
    int numbers = 0;
    for (int i = 1; numbers < 63; ++i) {
        const double n = i + 0.5;
        uint32_t halves[2];
        std::memcpy(halves, &n, sizeof halves);
        if ((halves[0] + halves[1]) % 127 == (position(name) & 127))
            continue;
        text += std::to_string(n) + ",\n";
        ++numbers;
    }
    text += name + ",\n";
    int shared = 0;
    for (int i = 0; shared < 31; ++i) {
        const std::string other = "n" + std::to_string(i);
        if ((position(other) & 127) != (position(name) & 127) || position(other) == position(name))
            continue;
        text += other + ",\n";
        ++shared;
    }
    for (int i = 0; i < 400000; ++i)
        text += name + ",";
    text += "\n}\n";
    EXPECT_EQ("", readData(text));
    EXPECT_EQ(63, target.getTable("t").size());
    EXPECT_EQ(2, lua::scanDataText(text.data(), text.size()).scans);
}

// A text whose links followed link by link spend the budget alone has its
// verdict after one scan: a scan again would follow them too. 32,767 names,
// then nil given to new names: each such store rehashes the globals, which
// are followed link by link, some 41,000 links a store. Keys of one chain
// that the bounds and the links together charge past the budget are
// scanned again, link by link, for the verdict.
TEST_F(LuaTableScanAgainTest, ATextWhoseLinksFollowedSpendTheBudgetIsScannedOnce) {
    using namespace testsupport;
    std::string names;
    for (int i = 1; i <= 32767; ++i)
        names += "n" + std::to_string(i) + " = 1\n";
    for (int i = 1; i <= 400; ++i)
        names += "m" + std::to_string(i) + " = nil\n";
    const struct {
        const char* name;
        std::string text;
        int line;
        int scans;
    } rows[] = {
        {"nil given to new names", names, 33139, 1},
        {"numbers of one chain", keyedTable("t", numberKeys(4104, 8192, KEYS_IN_ONE_CHAIN)), 4106, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const lua::TextRefusal refusal = lua::scanDataText(row.text.data(), row.text.size());
        EXPECT_EQ("holds keys that crowd the interpreter's hash chains", refusal.reason);
        EXPECT_EQ(row.line, refusal.line);
        EXPECT_EQ(row.scans, refusal.scans);
    }
}

// A group takes marks on the strings of the chunk it names, and gives them
// back as it closes: the chunk then knows those strings for its own, and its
// bound grows as its table does. 480 names the chunk holds, named by each
// of 31 groups and by the chunk after each, leave the chunk 481 keys, and
// then 512 more that share one main position of its 1,024 nodes, one chain:
// the name read 200,000 times after them, deep in that chain, walks its 480
// keys and more at each read, past the text's budget. Had the groups kept
// the marks, the chunk's bound would have counted each name again after each
// group, in a table 16 times as large where the 512 spread over 16 main
// positions of 32, and let the text through. The table of all strings,
// grown past 16,384 chains by a group of 17,000 names first, spreads them too.
TEST_F(LuaTableScanAgainTest, TheChunkKnowsItsStringsAgainAfterEachGroup) {
    const auto hash = [](const std::string& name) { return lua::stringHash(name.data(), name.size()); };
    std::string text = "(function()\n";
    for (int i = 0; i < 17000; ++i)
        text += "f" + std::to_string(i) + " = 1\n";
    text += "end)()\n";
    // Names of one main position of 1,024 nodes, 32 in each of 16 of 16,384;
    // the others, no two in one main position of 512 nodes or more, nor in
    // theirs or that of "u".
    const uint32_t position = hash("k0") & 1023;
    std::vector<std::string> chained;
    int inClass[16] = {};
    for (int i = 0; chained.size() < 512; ++i) {
        const std::string name = "k" + std::to_string(i);
        const uint32_t h = hash(name);
        if ((h & 1023) == position && inClass[h >> 10 & 15] < 32) {
            ++inClass[h >> 10 & 15];
            chained.push_back(name);
        }
    }
    std::vector<std::string> shared;
    std::vector<bool> taken(512, false);
    taken[hash("u") & 511] = true;
    taken[position & 511] = true;
    for (int i = 0; shared.size() < 480; ++i) {
        const std::string name = "s" + std::to_string(i);
        const uint32_t h = hash(name);
        if (!taken[h & 511]) {
            taken[h & 511] = true;
            shared.push_back(name);
        }
    }
    std::string list;
    for (const std::string& name : shared)
        list += name + ",";
    text += "u = {" + list + "}\n";
    for (int group = 0; group < 31; ++group)
        text += ";(function() u = {" + list + "} end)()\nu = {" + list + "}\n";
    text += "u = {\n";
    for (const std::string& name : chained)
        text += name + ",\n";
    // The 514th key, the first after the table grew to 1,024 nodes: deep in the chain.
    for (int i = 0; i < 200000; ++i)
        text += chained[32] + ",";
    text += "\n}\n";
    EXPECT_EQ("Data text saved.lua holds constants that crowd the interpreter's hash chains on line " +
                  std::to_string(17002 + 1 + 2 * 31 + 1 + 512 + 1),
              readData(text));
}

} // namespace

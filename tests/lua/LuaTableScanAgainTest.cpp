#include "support/CrowdedKeys.h"
#include "support/LuaFixture.h"

#include <lua/LuaException.h>
#include <lua/LuaTable.h>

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
// a readable text apart from the text; a chain of 33 keys of one hash, past
// the 32 a scan with bounds takes on trust, has the text scanned again link
// by link, which makes the readable text again. Read back, the table holds
// exactly its other fields, as the same text without the field left out
// does. With a call on its last line, the text is refused where the call
// stands, as the scan link by link finds it in the text, line by line:
// not where the bound gave up.
TEST_F(LuaTableScanAgainTest, AFieldLeftOutOfATextScannedAgainReadsBackOnce) {
    using namespace testsupport;
    const std::string chained = keyedTable("t", stringKeys(33, KEYS_IN_ONE_CHAIN));
    const std::string table = "x = 1\n" + chained;
    std::string leftOut = table;
    leftOut.insert(leftOut.find('{') + 2, "[nan] = 1,\n");
    ASSERT_EQ("", readData(table));
    const std::string expected = write(target);
    ASSERT_EQ(33, target.getTable("t").size());

    EXPECT_EQ("", readData(leftOut));
    EXPECT_EQ(expected, write(target));

    // Lines: x, t's opening, [nan], 33 keys, t's closing, then the call.
    EXPECT_EQ("Data text saved.lua does more than build values: a call on line 38", readData(leftOut + "y = f()\n"));
    EXPECT_EQ(0, target.size());
}

} // namespace

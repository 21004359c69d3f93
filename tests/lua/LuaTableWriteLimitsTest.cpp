#include "support/LuaFixture.h"

#include <lua/LuaException.h>
#include <lua/LuaTable.h>

#include <string>

using lua::LuaException;
using lua::LuaTable;
using testsupport::messageOf;

namespace {

// The writer puts at most 250,000 constants in one function, as it counts
// them (a name, a value that is no table, a table between braces with all
// of its own), well inside the 262,143 the reader's compiler takes: past
// them, statements go on in a group, a function of its own. A table goes
// between braces only with at most half of them, so that a statement of a
// key and a value between braces fits one function.
class LuaTableWriteLimitsTest : public testsupport::LuaFixture {
protected:
    LuaTableWriteLimitsTest() : saved(state()) {}

    // The text of saved, which must read back as data.
    std::string writtenAndReadBack() {
        const std::string text = write(saved);
        LuaTable back(state());
        try {
            back.readData(text.data(), static_cast<int>(text.size()), "saved");
        } catch (const LuaException& e) {
            ADD_FAILURE() << messageOf(e);
        }
        return text;
    }

    // The groups the text opens.
    static size_t groups(const std::string& text) {
        size_t count = 0;
        for (size_t at = text.find("(function()\n"); at != std::string::npos; at = text.find("(function()\n", at + 1))
            ++count;
        return count;
    }

    LuaTable saved;
};

int const FUNCTION_CONSTANTS = 250000;

// Names of lists of 49 trues, 50 constants each as the writer counts them,
// fill the chunk's function to exactly 250,000: no group. A name of an empty
// table, one constant more, comes last in the order of the names and opens
// the one group.
TEST_F(LuaTableWriteLimitsTest, AGroupOpensAtTheFirstConstantPastWhatAFunctionTakes) {
    inheritGlobals(saved);
    run("local this = getfenv(1) for i = 1, " + std::to_string(FUNCTION_CONSTANTS / 50) +
            " do local list = {} for j = 1, 49 do list[j] = true end this['k' .. i] = list end",
        &saved);
    std::string text = writtenAndReadBack();
    EXPECT_EQ(0u, groups(text));
    run("zz = {}", &saved);
    text = writtenAndReadBack();
    EXPECT_EQ(1u, groups(text));
    EXPECT_EQ(text.size() - std::string("(function()\n    zz = {\n\n    }\nend)()\n").size(),
              text.find("(function()\n"))
        << "the group opened elsewhere than at the last statement";
}

// A table of 125,001 distinct numbers, one past the half of 250,000 that a
// table between braces may hold, as the key of a table of 137,143 others:
// between braces, both would put 262,144 constants in one function, one more
// than the reader's compiler takes. The key goes in a function of its own.
TEST_F(LuaTableWriteLimitsTest, ATablePastHalfAFunctionsConstantsIsNoTableBetweenBraces) {
    const int key = FUNCTION_CONSTANTS / 2 + 1;
    const int value = 262143 + 1 - key;
    run("local key = {} for i = 1, " + std::to_string(key) + " do key[i] = i + 0.5 end\n" +
            "local value = {} for i = 1, " + std::to_string(value) + " do value[i] = -i - 0.5 end\n" +
            "t = {[key] = value}",
        &saved);
    writtenAndReadBack();
}

} // namespace

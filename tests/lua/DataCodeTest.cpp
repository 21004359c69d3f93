#include "support/LuaFixture.h"

#include "datatext/DataCode.h"

#include <lua/LuaException.h>
#include <lua/LuaStackRestore.h>

#include <lua.hpp>

#include <cstring>
#include <string>

using lua::LuaException;
using testsupport::messageOf;

namespace {

class DataCodeTest : public testsupport::LuaFixture {
protected:
    // The code check of the text compiled alone, as no scan looked at it
    // first: the message of its LuaException, or "" when it passes.
    std::string checked(const char* text) {
        lua::LuaStackRestore restore(state());
        lua_State* lua = state()->lua();
        EXPECT_EQ(0, luaL_loadbuffer(lua, text, std::strlen(text), "saved.lua")) << lua_tostring(lua, -1);
        try {
            lua::checkDataCode(lua, "saved.lua");
        } catch (const LuaException& e) {
            return messageOf(e);
        }
        return "";
    }
};

// A name that the text assigns in a function inside the chunk, however deep,
// holds a value where the chunk reads it: the code check refuses the read on
// its own, as it must where nothing else looked at the names. Names that no
// function assigns give nil.
TEST_F(DataCodeTest, ANameAssignedInAnInnerFunctionIsAVariableWhereverItIsRead) {
    const struct {
        const char* text;
        const char* message;
    } rows[] = {
        {"t = {} ;(function() inf = {} end)() x = inf", "a variable on line 1"},
        {"t = {}\n;(function() y = 1 ;(function() nan = 1 end)() end)()\nx = -nan", "a variable on line 3"},
        {"inf = 5\n;(function() x = inf end)()", "a variable on line 2"},
        {"x = inf ;(function() y = -nan end)()", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.message ? std::string("Data text saved.lua does more than build values: ") + row.message : "",
                  checked(row.text));
    }
}

} // namespace

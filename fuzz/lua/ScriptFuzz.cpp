// Script text run with the game's own globals. Whatever road a chunk takes to
// load another (loadstring, load, loadfile, dofile, require), bytecode must be
// refused: the interpreter runs it unchecked, and a mutated chunk soon crashes.
// Each input runs within limits, so that slow scripts do not pass for hangs.
// Files are kept to the target's scratch folder, and what would end the
// process, start other processes or recurse without bound in the string
// library is taken away.
#include <lang/Throwable.h>
#include <lua/LuaLimits.h>
#include <lua/LuaState.h>

#include "support/Scratch.h"

#include <lua.hpp>

#include <cstddef>
#include <cstdint>

namespace {

// Instructions, memory, allocation and time a fraction of what a saved
// table may take, so that a text that runs up to a limit costs milliseconds,
// not seconds: inputs are a few kilobytes. Time counts ten times over in
// this sanitized build.
const lua::LuaLimits LIMITS{200000, 4 << 20, 16 << 20, 100};

const char CONFINE[] = R"lua(
local scratch = ...
local open, loadfile, dofile, require = io.open, loadfile, dofile, require
local match, find, gmatch, gsub, rep = string.match, string.find, string.gmatch, string.gsub, string.rep
local type, error = type, error

-- Plain names only, taken in the scratch folder; standard input is never read.
local function plain(name)
    if type(name) ~= "string" or not match(name, "^[%w_]+%.?[%w_]*$") then
        error("not a plain name", 3)
    end
    return name
end
local function inScratch(name)
    return scratch .. "/" .. plain(name)
end

getmetatable(io.stdout).__metatable = false
io = {open = function(name, mode) return open(inScratch(name), mode) end}
loadfile = function(name) return loadfile(inScratch(name)) end
dofile = function(name) return dofile(inScratch(name)) end
require = function(name) return require(plain(name)) end
package.path = scratch .. "/?.lua"
os = {time = os.time, clock = os.clock, date = os.date}
print, newproxy, coroutine = function() end, nil, nil

-- The matcher recurses once per pattern item without a limit, and an empty
-- string repeats without asking for memory.
local function short(f)
    return function(s, pattern, ...)
        if type(pattern) == "string" and #pattern > 200 then
            error("pattern too long", 2)
        end
        return f(s, pattern, ...)
    end
end
string.match, string.find, string.gmatch, string.gsub = short(match), short(find), short(gmatch), short(gsub)
string.rep = function(s, n) return s == "" and "" or rep(s, n) end
)lua";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        lua::LuaState state;
        lua_State* lua = state.lua();
        luaL_loadbuffer(lua, CONFINE, sizeof(CONFINE) - 1, "=confine");
        lua_pushstring(lua, fuzzsupport::scratchFolder());
        lua_call(lua, 1, 0);
        try {
            state.compile(reinterpret_cast<const char*>(data), static_cast<int>(size), "fuzz", nullptr, &LIMITS);
        } catch (const lang::Throwable&) {
        }
    }
    fuzzsupport::emptyScratchFolder();
    return 0;
}

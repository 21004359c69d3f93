-- Files that scripts load, run or require must be source text; `dir` is a fresh folder.
local dumped = string.dump(function() return "binary" end)
local file = io.open(dir .. "/bin.lua", "wb")
file:write(dumped)
file:close()
file = io.open(dir .. "/src.lua", "w")
file:write("return 'source'")
file:close()

local chunk, message = loadfile(dir .. "/bin.lua")
assert(chunk == nil and message == "Refused to load precompiled chunk " .. dir .. "/bin.lua", message)
assert(loadfile(dir .. "/src.lua")() == "source")
assert(not pcall(dofile, dir .. "/bin.lua"))
assert(dofile(dir .. "/src.lua") == "source")

package.path = dir .. "/?.lua"
assert(require("src") == "source")
local ok, err = pcall(require, "bin")
assert(not ok and err:find("Refused to load precompiled chunk", 1, true), err)

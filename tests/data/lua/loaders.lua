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

-- A first line for the shell is skipped, as the interpreter does, and what
-- follows it is checked the same way.
file = io.open(dir .. "/hashbin.lua", "wb")
file:write("#!/usr/bin/lua\n" .. dumped)
file:close()
file = io.open(dir .. "/hashsrc.lua", "w")
file:write("#!/usr/bin/lua\nlocal x = nil + 1")
file:close()

chunk, message = loadfile(dir .. "/hashbin.lua")
assert(chunk == nil and message == "Refused to load precompiled chunk " .. dir .. "/hashbin.lua", message)
ok, err = pcall(dofile, dir .. "/hashbin.lua")
assert(not ok and err:find("Refused to load precompiled chunk", 1, true), err)
ok, err = pcall(require, "hashbin")
assert(not ok and err:find("Refused to load precompiled chunk", 1, true), err)
ok, err = pcall(loadfile(dir .. "/hashsrc.lua"))
assert(not ok and err:find("hashsrc.lua:2:", 1, true), err)
chunk, message = loadfile(dir .. "/missing.lua")
assert(chunk == nil and message:find("cannot open " .. dir .. "/missing.lua", 1, true), message)

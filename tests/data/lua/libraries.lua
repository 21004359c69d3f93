-- The libraries a fresh state offers scripts, and what it keeps from them.
for _, name in ipairs({ "string", "table", "math", "io", "os", "package" }) do
    assert(type(_G[name]) == "table", name .. " missing")
end
assert(debug == nil, "debug library must not be opened")
assert(io.popen == nil, "io.popen must be gone")
assert(package.loadlib == nil and package.cpath == nil, "native module loading must be gone")
assert(#package.loaders == 2, "only the preload and source searchers stay")
assert(type(io.open) == "function" and type(os.time) == "function")
assert(pcall(error, "x") == false)
-- Scripts load source text only.
local dumped = string.dump(function() return 1 end)
local chunk, message = loadstring(dumped, "dumped")
assert(chunk == nil and message == "Refused to load precompiled chunk dumped", message)
local served = false
chunk, message = load(function() if served then return nil end served = true return dumped end, "reader")
assert(chunk == nil and message == "Refused to load precompiled chunk reader", message)
assert(loadstring("return 1 + 1")() == 2)
-- The first piece decides, however the reader splits the chunk.
local pieces = {dumped:sub(1, 1), dumped:sub(2)}
chunk, message = load(function() return table.remove(pieces, 1) end, "split")
assert(chunk == nil and message == "Refused to load precompiled chunk split", message)
assert(loadstring("\n" .. dumped) == nil)

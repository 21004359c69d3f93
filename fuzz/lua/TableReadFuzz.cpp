// Saved tables and downloaded levels are outside text run into a table:
// read any bytes, then write the table back out.
#include <io/ByteArrayInputStream.h>
#include <io/OutputStream.h>
#include <lang/Throwable.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class Discard : public io::OutputStream {
public:
    void write(const void*, int) override {}
    lang::String toString() const override { return "Discard"; }
};

// Keeps chunks from running forever or taking all memory: the fuzzer looks
// for crashes, not for scripts that are slow by design.
struct Budget {
    lua_Alloc allocate;
    void* data;
    size_t used;
};

const size_t MEMORY_LIMIT = 64 << 20;

void* limitedAllocate(void* ud, void* block, size_t oldSize, size_t newSize) {
    Budget* budget = static_cast<Budget*>(ud);
    if (newSize > oldSize && budget->used + (newSize - oldSize) > MEMORY_LIMIT)
        return nullptr;
    void* result = budget->allocate(budget->data, block, oldSize, newSize);
    if (result || newSize == 0)
        budget->used = budget->used + newSize - oldSize;
    return result;
}

void stopRunaway(lua_State* lua, lua_Debug*) { luaL_error(lua, "instruction budget spent"); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua::LuaState state;
    Budget budget;
    budget.allocate = lua_getallocf(state.lua(), &budget.data);
    budget.used = static_cast<size_t>(lua_gc(state.lua(), LUA_GCCOUNTB, 0)) + 1024u * lua_gc(state.lua(), LUA_GCCOUNT, 0);
    lua_setallocf(state.lua(), limitedAllocate, &budget);
    lua_sethook(state.lua(), stopRunaway, LUA_MASKCOUNT, 1000000);

    lua::LuaTable table(&state);
    io::ByteArrayInputStream in(data, static_cast<int>(size));
    Discard out;
    try {
        table.read(&in);
    } catch (const lang::Throwable&) {
    }
    try {
        table.write(&out, 0, false);
    } catch (const lang::Throwable&) {
    }
    lua_sethook(state.lua(), nullptr, 0, 0);
    lua_setallocf(state.lua(), budget.allocate, budget.data);
    return 0;
}

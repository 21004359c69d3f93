// Saved tables and downloaded levels are outside text read as data into a
// table: read any bytes, write the table back out, read that text again and
// write it once more, which must give the same bytes.
#include <io/ByteArrayOutputStream.h>
#include <lang/Throwable.h>
#include <lua/LuaLimits.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Small enough that slow texts do not pass for hangs.
const lua::LuaLimits LIMITS{200000, 16 << 20};

// The table's text, or false when the writer refuses the table.
bool written(const lua::LuaTable& table, io::ByteArrayOutputStream& out) {
    try {
        table.write(&out, 0, false);
        return true;
    } catch (const lang::Throwable&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua::LuaState state;
    lua::LuaTable table(&state);
    try {
        table.readData(reinterpret_cast<const char*>(data), static_cast<int>(size), "fuzz", LIMITS);
    } catch (const lang::Throwable&) {
        return 0;
    }
    io::ByteArrayOutputStream first(0);
    if (!written(table, first))
        return 0;
    lua::LuaTable again(&state);
    io::ByteArrayOutputStream second(0);
    // What the writer made must read back, within the same limits, as the same text.
    again.readData(first.buffer().begin(), first.buffer().size(), "written", LIMITS);
    if (!written(again, second) || first.buffer().size() != second.buffer().size() ||
        std::memcmp(first.buffer().begin(), second.buffer().begin(), first.buffer().size()) != 0)
        std::abort();
    return 0;
}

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
#include <string>

namespace {

// Instructions, memory and allocation a fraction of what a saved table may
// take, so that a text that runs up to a limit costs milliseconds, not
// seconds: inputs are a few kilobytes. Data text needs no clock.
const lua::LuaLimits LIMITS{200000, 4 << 20, 16 << 20};

// The table's text, or false when the writer refuses the table.
bool written(const lua::LuaTable& table, std::string& text) {
    io::ByteArrayOutputStream out(0);
    try {
        table.write(&out, 0, false);
    } catch (const lang::Throwable&) {
        return false;
    }
    text.assign(out.buffer().begin(), out.buffer().size());
    return true;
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
    std::string first;
    if (!written(table, first))
        return 0;
    // What the writer made reads back as the same text, unless it is too big
    // for the limits ("Running written took more than ..." or "... allocated
    // more than ...").
    lua::LuaTable again(&state);
    try {
        again.readData(first.data(), static_cast<int>(first.size()), "written", LIMITS);
    } catch (const lang::Throwable& e) {
        if (std::string(e.getMessage().format().c_str()).find("Running written ") != 0)
            std::abort();
        return 0;
    }
    std::string second;
    if (!written(again, second) || first != second)
        std::abort();
    return 0;
}

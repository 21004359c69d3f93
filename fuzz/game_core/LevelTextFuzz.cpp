// Runs arbitrary bytes as a level text through the level loader, with the
// limits it has in the game: every input must end within them, and leave the
// interpreter fit to load the next level.
#include <LevelFile.h>

#include <lang/Throwable.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

using gamecore::LevelFile;

namespace {

lang::Array<unsigned char> bytes(const void* data, size_t size) {
    lang::Array<unsigned char> text;
    text.resize(static_cast<int>(size));
    if (size > 0)
        std::memcpy(text.begin(), data, size);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua::LuaState state;
    lua::LuaTable level(&state);
    try {
        LevelFile::load(level, bytes(data, size), "fuzz");
    } catch (const lang::Throwable&) {
    }
    lua::LuaTable next(&state);
    const char good[] = "world = {b = {x = 1}}";
    LevelFile::load(next, bytes(good, sizeof good - 1), "next");
    if (next.getTable("world").getTable("b").getNumber("x") != 1)
        __builtin_trap();
    return 0;
}

/*
 * Gives every level source a single reading path: a size check on what the stream has left,
 * decryption with the bundle key, then a run of the text into the caller's table under the
 * GameLimits budget. read covers undecrypted input; load serves text that is already decrypted.
 */
#include "LevelFile.h"

#include "GameLimits.h"
#include <gamecrypt/EncryptedFile.h>

#include <io/IOException.h>
#include <io/InputStream.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <lua/LuaLimits.h>
#include <lua/LuaTable.h>

namespace gamecore {

void LevelFile::read(io::InputStream& in, const lang::String& name, const lang::Array<unsigned char>& key,
                     lua::LuaTable& level, lang::Array<unsigned char>& text) {
    // Levels are read and run on the main thread: a larger one would stall the frames.
    if (in.available() > GameLimits::MAX_LEVEL_FILE) {
        lang::throwError(
            io::IOException(lang::Format("{0} is larger than {1,#} bytes", in.toString(), GameLimits::MAX_LEVEL_FILE)));
    }
    gamecrypt::EncryptedFile::read(in, key, text);
    load(level, text, name);
}

void LevelFile::load(lua::LuaTable& table, const lang::Array<unsigned char>& text, const lang::String& name) {
    lua::LuaLimits limits;
    limits.instructions = GameLimits::MAX_LEVEL_INSTRUCTIONS;
    limits.memory = GameLimits::MAX_LEVEL_MEMORY;
    limits.allocation = GameLimits::MAX_LEVEL_ALLOCATION;
    limits.milliseconds = GameLimits::MAX_LEVEL_MILLISECONDS;
    limits.block = GameLimits::MAX_LEVEL_BLOCK;
    limits.strings = GameLimits::MAX_LEVEL_STRINGS;
    // name only labels messages; the text's length is passed, so no terminating zero is needed.
    table.readComputedData(reinterpret_cast<const char*>(text.begin()), text.size(), name, limits);
}

} // namespace gamecore

#pragma once

#include <lang/Array.h>
#include <lang/String.h>

namespace io {
class InputStream;
}

namespace lua {
class LuaTable;
}

namespace gamecore {

// The one reading path of levels, whatever their source (the game data, the
// user's folder, the level server). A level file is the level text encrypted
// with the bundle data key (EncryptedFile); the text may compute the level
// with code, and runs as lua::LuaTable::readComputedData runs it, within the
// level limits of GameLimits.
class LevelFile {
public:
    // Decrypts the rest of the stream into text, then runs the text, named
    // name in messages (the file or the address it came from), into level
    // (load). Throws io::IOException "{0} is larger than {1} bytes" for more
    // than GameLimits::MAX_LEVEL_FILE bytes left, before reading any, and the
    // failures of EncryptedFile::read and of load.
    static void read(io::InputStream& in, const lang::String& name, const lang::Array<unsigned char>& key,
                     lua::LuaTable& level, lang::Array<unsigned char>& text);

    // Runs the text, named name in messages, within the level limits of
    // GameLimits, and stores its top-level names in table. Throws
    // lua::LuaException, leaving the table as it was.
    static void load(lua::LuaTable& table, const lang::Array<unsigned char>& text, const lang::String& name);
};

} // namespace gamecore

/*
 * Decrypts a level's bytes with the key into text, then loads that text into a Lua table as a data
 * chunk named NAME. load also takes text that is already plain.
 */
#include <LevelFile.h>

#include <EncryptedFile.h>

#include <io/InputStream.h>
#include <lua/LuaTable.h>

char const* const LevelFile::NAME = "ByteArrayInputStream";

void LevelFile::read(io::InputStream& in, const lang::Array<unsigned char>& key, lua::LuaTable& level,
                     lang::Array<unsigned char>& text) {
    EncryptedFile::read(in, key, text);
    load(level, text, NAME);
}

void LevelFile::load(lua::LuaTable& table, const lang::Array<unsigned char>& text, const lang::String& name) {
    table.readData(reinterpret_cast<const char*>(text.begin()), text.size(), name);
}

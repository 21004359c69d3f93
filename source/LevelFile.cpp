#include <LevelFile.h>

#include <EncryptedFile.h>

#include <io/InputStream.h>
#include <lua/LuaTable.h>

void LevelFile::read(io::InputStream& in, const lang::Array<unsigned char>& key, lua::LuaState* state,
                     lang::Array<unsigned char>& text) {
    EncryptedFile::read(in, key, text);
    lua::LuaTable check(state);
    load(check, text, "dummy");
}

void LevelFile::load(lua::LuaTable& table, const lang::Array<unsigned char>& text, const lang::String& name) {
    table.readData(reinterpret_cast<const char*>(text.begin()), text.size(), name);
}

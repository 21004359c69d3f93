#include <gamecore/SavedTables.h>

#include <gamecrypt/CipherKey.h>
#include <gamecrypt/EncryptedFile.h>

#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <io/AtomicFileOutputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <io/IOException.h>
#include <lua/LuaTable.h>

#include <cstring>

namespace gamecore {

SavedTables::SavedTables(const gamecrypt::CipherKey& key) : m_key(key) {}

SavedTables::Found SavedTables::read(const lang::String& fileName, lua::LuaTable& table, bool plainAccepted) {
    const lang::String path = io::AppDataInputStream::path(fileName);
    if (!io::AppDataInputStream::exists(fileName))
        return FOUND_NONE;
    try {
        lang::Array<unsigned char> plain;
        try {
            io::AppDataInputStream in(fileName);
            gamecrypt::EncryptedFile::read(in, m_key, plain);
            table.readData(reinterpret_cast<const char*>(plain.begin()), plain.size(), fileName);
            return FOUND_ENCRYPTED;
        } catch (const io::IOException&) {
            throw;
        } catch (const lang::Exception&) {
            if (!plainAccepted)
                throw;
        }
        // Plain text of a whole number of blocks passes for cipher text about
        // once in 256 and decrypts to what does not read: whether it does not
        // decrypt or does not read, it may be an earlier version's plain text,
        // and what that text does not read for is the reason given.
        io::AppDataInputStream in(fileName);
        gamecrypt::EncryptedFile::readAll(in, plain);
        table.readData(reinterpret_cast<const char*>(plain.begin()), plain.size(), fileName);
        return FOUND_PLAIN;
    } catch (const lang::Exception& e) {
        m_unreadable.keepAside(path, e.getMessage().format());
        throw;
    }
}

void SavedTables::write(const lang::String& fileName, const lua::LuaTable& table) {
    io::ByteArrayOutputStream text(0);
    table.write(&text, 0, false);
    const lang::Array<char>& written = text.buffer();
    // What the next start could not read back must not replace what it can.
    lua::LuaTable(table.getState()).readData(written.begin(), written.size(), fileName);
    lang::Array<unsigned char> plain;
    if (written.size() > 0)
        std::memcpy(plain.append(written.size()), written.begin(), written.size());
    const lang::String path = io::AppDataOutputStream::path(fileName);
    m_unreadable.beforeWriting(path);
    io::AtomicFileOutputStream out(path);
    gamecrypt::EncryptedFile::write(out, m_key, plain);
    out.commit();
}

} // namespace gamecore

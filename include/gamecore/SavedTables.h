#pragma once

#include <gamecrypt/UnreadableFiles.h>

#include <lang/String.h>

namespace gamecrypt {
class CipherKey;
}

namespace lua {
class LuaTable;
}

namespace gamecore {

// The tables that the game keeps in the user's folder (io::AppDataOutputStream):
// the saves and the game service's state. Each file is a table's data text
// encrypted with the persistence key (gamecrypt::EncryptedFile, which caps
// the file for writer and reader alike), written beside the file and renamed
// over it (io::AtomicFileOutputStream), and only once the text reads back. A
// file that cannot be read is moved aside (gamecrypt::UnreadableFiles) and
// never written over. Main thread only.
class SavedTables {
public:
    // The key must outlive it.
    explicit SavedTables(const gamecrypt::CipherKey& key);

    enum Found { FOUND_NONE, FOUND_ENCRYPTED, FOUND_PLAIN };

    // Reads the file's table into table (lua::LuaTable::readData); FOUND_NONE
    // when nothing is there. With plainAccepted a file that does not decrypt
    // under the key, or whose decrypted text does not read, is read as plain
    // data text (FOUND_PLAIN): what an earlier version wrote so. A file that
    // cannot be read is moved aside and its failure thrown (lua::LuaException
    // for its text), table left as it was; with plainAccepted one that reads
    // neither way fails by what its plain text does not read for. A name
    // refused by the user's folder throws io::IOException.
    Found read(const lang::String& fileName, lua::LuaTable& table, bool plainAccepted = false);

    // Writes table as the file. Throws, leaving the file as it was:
    // lua::LuaException when the text is refused by the writer or would not
    // read back, io::IOException when the file would pass the cipher's cap,
    // cannot be written, or cannot be read and was not moved aside.
    void write(const lang::String& fileName, const lua::LuaTable& table);

private:
    const gamecrypt::CipherKey& m_key;
    gamecrypt::UnreadableFiles m_unreadable;
};

} // namespace gamecore

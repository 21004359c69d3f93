/*
 * Loads and saves script code and tables as files. Bundle files are read from the host's path and
 * decrypted with the bundle key. Persistent tables are read from and written to app data with the
 * persistence key. saveLuaFile can also write a table unencrypted to the host's path. Load
 * failures are caught: script errors are logged as events, other errors show a dialog or are
 * passed over, so the game keeps running with what it had.
 */
#include <GameLua.h>

#include <EncryptedFile.h>
#include <GameFlurry.h>
#include <GameHost.h>

#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <io/AtomicFileOutputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <io/FileInputStream.h>
#include <lang/Debug.h>

namespace {

// Logs an event carrying the file name and the exception's message.
void logLoadFailure(const lang::String& fileName, const lang::Throwable& e) {
    GameFlurry::Parameters parameters;
    parameters["Filename"] = fileName;
    parameters["Reason"] = e.getMessage().format();
    GameFlurry::logEvent("Load failed", parameters);
}

} // namespace

void GameLua::loadLuaFile(const lang::String& fileName, const lang::String& tableName) {
    try {
        io::FileInputStream in(m_host->path(fileName));
        lang::Array<unsigned char> plain;
        EncryptedFile::read(in, m_bundleDataKey, plain);
        io::ByteArrayInputStream text(plain.begin(), plain.size());
        // An empty table name runs the file's text in the state itself; otherwise the text is read
        // as a table and stored under that name.
        if (tableName.length() > 0) {
            lua::LuaTable table(m_state);
            table.read(&text);
            setTable(tableName, table);
        } else {
            read(&text);
        }
    } catch (const lua::LuaException& e) {
        // Script errors are logged and printed, but show no dialog.
        logLoadFailure(fileName, e);
        lang::Debug::printf("Unable to compile lua file %s\n", fileName.c_str());
    } catch (const lang::Exception& e) {
        lang::Debug::printf("Unable to load lua file %s\n", fileName.c_str());
        e.showExceptionDialog();
    }
}

// Compiles decrypted script code, then calls updateValues; m_gameLogicLoaded is set only when both
// succeed.
void GameLua::compile(const lang::String& path) {
    try {
        io::FileInputStream in(path);
        lang::Array<unsigned char> plain;
        EncryptedFile::read(in, m_bundleDataKey, plain);
        m_state->compile(reinterpret_cast<const char*>(plain.begin()), plain.size(), in.toString(), this);
        call("updateValues");
        m_gameLogicLoaded = true;
    } catch (const lang::Exception& e) {
        e.showExceptionDialog();
        GameFlurry::logEvent("Loading gamelogic failed", "Reason", e.getMessage().format());
    }
}

// A table always comes back. For a missing or undecryptable file it is empty; otherwise it holds
// whatever readData filled in.
lua::LuaTable GameLua::loadPersistentFile(const lang::String& fileName) {
    lua::LuaTable table(m_state);
    try {
        io::AppDataInputStream in(fileName);
        lang::Array<unsigned char> plain;
        EncryptedFile::read(in, m_persistenceKey, plain);
        table.readData(reinterpret_cast<const char*>(plain.begin()), plain.size(), fileName);
    } catch (const lua::LuaException& e) {
        logLoadFailure(fileName, e);
    } catch (const lang::Exception&) {
        // Missing or not decryptable: the game starts that table afresh.
    }
    return table;
}

void GameLua::saveLuaFile(lang::String fileName, lang::String tableName, bool encrypted) {
    // Does nothing at all when tableName does not name a table.
    if (!isTable(tableName))
        return;
    io::ByteArrayOutputStream text(0);
    getTable(tableName).write(&text, 0, false);
    const lang::Array<char>& written = text.buffer();
    if (encrypted) {
        lang::Array<unsigned char> plain;
        // The char buffer is copied byte by byte into the unsigned array that EncryptedFile::write
        // takes.
        plain.resize(written.size());
        for (int i = 0; i < written.size(); ++i)
            plain[i] = static_cast<unsigned char>(written[i]);
        // Encrypted files go to app data, where loadPersistentFile reads them; plain ones go to
        // the host path that checkForLuaFile tests.
        io::AtomicFileOutputStream out(io::AppDataOutputStream::path(fileName));
        EncryptedFile::write(out, m_persistenceKey, plain);
        out.commit();
    } else {
        io::AtomicFileOutputStream out(m_host->path(fileName));
        out.write(written.begin(), written.size());
        out.commit();
    }
}

// Existence is tested by opening the file, so any exception, not only a missing file, gives false.
bool GameLua::checkForLuaFile(lang::String fileName) {
    try {
        io::FileInputStream in(m_host->path(fileName));
        return true;
    } catch (const lang::Exception&) {
        return false;
    }
}

void GameLua::createDirectory(lang::String) {}

bool GameLua::checkDirectory(lang::String) { return false; }

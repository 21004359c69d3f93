/*
 * Loads and saves script files and script tables. Bundled files are decrypted with m_bundleDataKey
 * and then run in the state, read into a named global table, or compiled as the game logic.
 * Persistent tables are read and written by file name through m_savedTables. Failures are caught
 * here: load errors go to analytics, the console or a dialog. A failed encrypted save alerts the
 * player only once until a save succeeds again.
 */
#include "GameLua.h"

#include <gamecore/GameFlurry.h>
#include <gamecore/GameHost.h>
#include <gamecrypt/EncryptedFile.h>

#include <io/AppDataInputStream.h>
#include <io/AtomicFileOutputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <io/FileInputStream.h>
#include <lang/Debug.h>

#include <cstdio>

namespace gamecore {

namespace {

// Fails the build if the encrypted file's text limit and the table writer's text limit ever
// differ.
static_assert(gamecrypt::EncryptedFile::MAX_TEXT == lua::LuaTable::MAX_TEXT,
              "every table text the writer writes is stored encrypted");

// What the player is told, once, when a save fails; standard error has the why.
char const* const SAVE_FAILED_TITLE = "Progress not saved";
char const* const SAVE_FAILED_TEXT =
    "Your progress could not be saved. The game goes on, keeps your last saved progress and tries again at the "
    "next save.";

// Sends one analytics event that carries the file name and the exception's message.
void logLoadFailure(const lang::String& fileName, const lang::Throwable& e) {
    GameFlurry::Parameters parameters;
    parameters["Filename"] = fileName;
    parameters["Reason"] = e.getMessage().format();
    GameFlurry::logEvent("Load failed", parameters);
}

} // namespace

// An empty tableName runs the decrypted text in the state itself rather than reading it into a
// table. The LuaException handler is listed first so it is tried before the general one.
void GameLua::loadLuaFile(const lang::String& fileName, const lang::String& tableName) {
    try {
        io::FileInputStream in(m_host->path(fileName));
        lang::Array<unsigned char> plain;
        gamecrypt::EncryptedFile::read(in, m_bundleDataKey, plain);
        io::ByteArrayInputStream text(plain.begin(), plain.size());
        if (tableName.length() > 0) {
            lua::LuaTable table(m_state);
            table.read(&text);
            setTable(tableName, table);
        } else {
            read(&text);
        }
    } catch (const lua::LuaException& e) {
        logLoadFailure(fileName, e);
        lang::Debug::printf("Unable to compile lua file %s\n", fileName.c_str());
    } catch (const lang::Exception& e) {
        lang::Debug::printf("Unable to load lua file %s\n", fileName.c_str());
        e.showExceptionDialog();
    }
}

// m_gameLogicLoaded is set only after both the compile and updateValues succeed, so any failure
// leaves it as it was.
void GameLua::compile(const lang::String& path) {
    try {
        io::FileInputStream in(path);
        lang::Array<unsigned char> plain;
        gamecrypt::EncryptedFile::read(in, m_bundleDataKey, plain);
        m_state->compile(reinterpret_cast<const char*>(plain.begin()), plain.size(), in.toString(), this);
        call("updateValues");
        m_gameLogicLoaded = true;
    } catch (const lang::Exception& e) {
        e.showExceptionDialog();
        GameFlurry::logEvent("Loading gamelogic failed", "Reason", e.getMessage().format());
    }
}

// On any failure an empty table comes back, so callers always get a table.
lua::LuaTable GameLua::loadPersistentFile(const lang::String& fileName) {
    lua::LuaTable table(m_state);
    try {
        m_savedTables.read(fileName, table);
    } catch (const lua::LuaException& e) {
        logLoadFailure(fileName, e);
    } catch (const lang::Exception&) {
        // Moved aside with its line: the table starts afresh.
    }
    return table;
}

bool GameLua::savedTablePresent(const lang::String& fileName) const {
    try {
        // A failing existence check counts as no file.
        return io::AppDataInputStream::exists(fileName);
    } catch (const lang::Exception&) {
        return false;
    }
}

void GameLua::saveLuaFile(lang::String fileName, lang::String tableName, bool encrypted) {
    // Nothing is written when the name holds no table.
    if (!isTable(tableName))
        return;
    // Exceptions on this unencrypted path are not caught here and reach the caller. The text is
    // written through an atomic stream and is only committed at the end.
    if (!encrypted) {
        io::ByteArrayOutputStream text(0);
        getTable(tableName).write(&text, 0, false);
        io::AtomicFileOutputStream out(m_host->path(fileName));
        out.write(text.buffer().begin(), text.buffer().size());
        out.commit();
        return;
    }
    try {
        savePersistentFile(fileName, tableName);
        // Reset on success, so the next failure tells the player again.
        m_saveFailureShown = false;
    } catch (const lang::Exception& e) {
        lang::Debug::report("Saving %s failed: %s; the saved file stays as it was\n", fileName.c_str(),
                            e.getMessage().format().c_str());
        if (m_saveFailureShown)
            return;
        m_saveFailureShown = true;
        // The alert can itself throw. It is caught so that a failed save never goes beyond this
        // call.
        try {
            showAlertBox(SAVE_FAILED_TITLE, SAVE_FAILED_TEXT);
        } catch (const lang::Exception& alert) {
            lang::Debug::report("The player could not be told: %s\n", alert.getMessage().format().c_str());
        }
    }
}

void GameLua::savePersistentFile(const lang::String& fileName, const lang::String& tableName) {
    m_savedTables.write(fileName, getTable(tableName));
}

bool GameLua::checkForLuaFile(lang::String fileName) {
    try {
        // Opening the file is the test: success means it exists, and the stream closes when it
        // leaves scope.
        io::FileInputStream in(m_host->path(fileName));
        return true;
    } catch (const lang::Exception&) {
        return false;
    }
}

// Does nothing, and checkDirectory always reports that no directory is present.
void GameLua::createDirectory(lang::String) {}

bool GameLua::checkDirectory(lang::String) { return false; }

} // namespace gamecore

/*
 * Tests the game's file handling through GameFixture: data scripts loaded into tables, the game
 * logic script, and encrypted saves in the user folder. Each test places its files with helpers
 * such as writeDataScript and writeSavedFile before start() creates the game, which reads the
 * saves. The captured stdout and stderr and the recorded analytics events carry the game's
 * reports. Unreadable saves and keys are moved aside under '.unreadable-' names, and writes go
 * through temporaries that a later start removes. A failed save leaves the old file in place and
 * tells the player through showSystemPopup, once per run of failures.
 */
#include <GameLua.h>
#include <gamecrypt/UnreadableFiles.h>

#include <io/AtomicFileOutputStream.h>
#include <io/FileBundle.h>
#include <io/FileInputStream.h>

#include "game_core/Bytes.h"
#include "game_core/GameFixture.h"
#include "support/AbandonedTemporary.h"
#include "support/ExitedProcess.h"
#include "support/FileSizeLimit.h"
#include "support/ReadOnlyFolder.h"
#include "support/RowName.h"
#include "support/SyncRecorder.h"

#include <encrypt.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using gamecore::GameLua;
using gamecrypt::decrypt;
using gamecrypt::encrypt;
using gamecrypt::UnreadableFiles;

using testsupport::TempDir;

namespace {

// Each test starts the game object once its files are in place.
class GameLuaFiles : public GameFixture {
protected:
    // Every file of the user's folder, with its bytes.
    std::string userFiles() const {
        // Joins each file as name=contents; comparing two listings shows whether any file was
        // added, removed or changed.
        std::string listing;
        for (const auto& entry : std::filesystem::directory_iterator(user.path()))
            listing += entry.path().filename().string() + "=" + TempDir::read(entry.path().string()) + ";";
        return listing;
    }
};

// loadLuaFile runs a data script into the named table, or into the global table when the name is
// empty. A successful load raises no analytics event.
TEST_F(GameLuaFiles, DataScriptsFillANamedTableOrTheGameTable) {
    start();
    writeDataScript("scripts/starLimits.lua", "level1 = {10, 20, 30}");
    writeDataScript("scripts/loadlist.lua", "a = 1");
    game().loadLuaFile("scripts/starLimits.lua", "starTable");
    game().loadLuaFile("scripts/loadlist.lua", "");
    EXPECT_EQ("20", evaluate("starTable.level1[2]"));
    EXPECT_EQ("1", evaluate("a"));
    EXPECT_TRUE(analytics.events.empty());
}

// A missing file, and one written unencrypted with data.write, only print an EXCEPTION line to
// stdout. A script that fails to run or to compile raises one 'Load failed' event, with its file
// name and reason.
TEST_F(GameLuaFiles, DataScriptFailuresAreReportedAndStartUpGoesOn) {
    start();
    testing::internal::CaptureStdout();
    game().loadLuaFile("scripts/missing.lua", "t1");
    data.write("scripts/plain.lua", "b = 2");
    game().loadLuaFile("scripts/plain.lua", "t2");
    EXPECT_EQ("EXCEPTION: Failed to open " + data.file("scripts/missing.lua") + "\nEXCEPTION: Failed to decrypt " +
                  data.file("scripts/plain.lua") + "\n",
              testing::internal::GetCapturedStdout());
    EXPECT_TRUE(analytics.events.empty());

    writeDataScript("scripts/broken.lua", "c = 3\n_G.error('stop here')\nd = 4");
    game().loadLuaFile("scripts/broken.lua", "");
    writeDataScript("scripts/syntax.lua", "e = = 5");
    game().loadLuaFile("scripts/syntax.lua", "t3");
    ASSERT_EQ(2u, analytics.events.size());
    EXPECT_EQ(0u, analytics.events[0].find("Load failed {")) << analytics.events[0];
    EXPECT_NE(std::string::npos, analytics.events[0].find("Filename=scripts/broken.lua"));
    EXPECT_NE(std::string::npos, analytics.events[0].find("Reason=stop here"));
    EXPECT_NE(std::string::npos, analytics.events[1].find("Reason=Error while compiling Lua: "));
    EXPECT_EQ("3", evaluate("c")) << "what ran before the error stays";
    EXPECT_EQ("nil", evaluate("d"));
    // A failed load creates none of its named tables.
    EXPECT_EQ("nil nil nil", evaluate("_G.tostring(t1) .. ' ' .. _G.tostring(t2) .. ' ' .. _G.tostring(t3)"));
}

// compile runs the logic script and then calls its updateValues; steps records that order.
TEST_F(GameLuaFiles, TheGameLogicRunsThenItsUpdateValues) {
    start();
    writeDataScript("scripts/gamelogic.lua", "steps = 'ran;' function updateValues() steps = steps .. 'updated;' end");
    game().compile(data.file("scripts/gamelogic.lua").c_str());
    EXPECT_TRUE(game().gameLogicLoaded());
    EXPECT_EQ("ran;updated;", evaluate("steps"));
}

// One way the game logic can fail, with the reason expected at the start of both the analytics
// event and the printed line.
struct LogicFailure {
    const char* name;
    const char* text; // null: the file is missing
    const char* reason;
};

class GameLogicFailure : public GameLuaFiles, public testing::WithParamInterface<LogicFailure> {};

TEST_P(GameLogicFailure, IsReportedAndLeavesTheLogicUnloaded) {
    const LogicFailure& row = GetParam();
    start();
    if (row.text)
        writeDataScript("gamelogic.lua", row.text);
    testing::internal::CaptureStdout();
    game().compile(data.file("gamelogic.lua").c_str());
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(game().gameLogicLoaded());
    ASSERT_EQ(1u, analytics.events.size());
    // For a missing file the reason is 'Failed to open ' followed by the path.
    std::string reason = std::string(row.reason) + (row.text ? "" : data.file("gamelogic.lua"));
    EXPECT_EQ(0u, analytics.events[0].find("Loading gamelogic failed {Reason=" + reason)) << analytics.events[0];
    EXPECT_EQ(0u, printed.find("EXCEPTION: " + reason)) << printed;
}

// NoUpdateValues runs but fails when the game calls the updateValues it never defined.
INSTANTIATE_TEST_SUITE_P(GameLua, GameLogicFailure,
                         testing::Values(LogicFailure{"Missing", nullptr, "Failed to open "},
                                         LogicFailure{"SyntaxError", "x = = 1", "Error while compiling Lua: "},
                                         LogicFailure{"RunTimeError", "_G.error('broken logic')", "broken logic"},
                                         LogicFailure{"NoUpdateValues", "x = 1", "attempt to call a nil value"}),
                         testsupport::RowName());

// Saves present before start are read into their tables. The damaged levelStarLimits.lua gives an
// empty levelStarTable, one analytics event and a stderr report, and its bytes are moved aside
// unchanged. The stray settings.lua.tmp does not stop settings.lua from loading.
TEST_F(GameLuaFiles, SavedTablesAreReadAtStartUp) {
    writeSavedFile("highscores.lua", "level1 = 1200");
    writeSavedFile("settings.lua", "volume = 0.25\naudioEnabled = false");
    const std::string bad = TempDir::read(writeSavedFile("levelStarLimits.lua", "bad = = text"));
    user.write("settings.lua.tmp", "left by a save that never finished");
    testing::internal::CaptureStderr();
    start();
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ("1200", evaluate("highscores.level1"));
    EXPECT_EQ("0.25 false", evaluate("settings.volume .. ' ' .. _G.tostring(settings.audioEnabled)"));
    EXPECT_EQ("table", evaluate("_G.type(levelStarTable)"));
    ASSERT_EQ(1u, analytics.events.size());
    EXPECT_EQ(0u, analytics.events[0].find("Load failed {")) << analytics.events[0];
    EXPECT_NE(std::string::npos, analytics.events[0].find("Filename=levelStarLimits.lua"));
    const std::vector<std::string> aside = user.filesStartingWith("levelStarLimits.lua.unreadable-");
    ASSERT_EQ(1u, aside.size());
    EXPECT_EQ(bad, TempDir::read(aside[0]));
    EXPECT_EQ(0u, reported.find("kivo: " + user.file("levelStarLimits.lua") + " cannot be read (")) << reported;
}

// loadPersistentFile on an absent file returns an empty table, with no report, no event and no
// file created.
TEST_F(GameLuaFiles, MissingSavesGiveEmptyTablesQuietly) {
    start();
    testing::internal::CaptureStderr();
    lua::LuaTable table = game().loadPersistentFile("nothing.lua");
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(0, table.size());
    EXPECT_TRUE(analytics.events.empty());
    EXPECT_EQ("", userFiles());
}

struct UnreadableRow {
    const char* name;
    // The file's bytes, made from a valid save of "volume = 0.75\nname = ..."
    std::string (*bytes)(const std::string& valid, const std::string& key);
};

class UnreadableSave : public GameLuaFiles, public testing::WithParamInterface<UnreadableRow> {};

// The game starts the table afresh, its next save writes a new file, and
// the old bytes stay beside it for whoever can mend them.
TEST_P(UnreadableSave, IsKeptAsideAndTheGameStartsAfresh) {
    const std::string valid =
        TempDir::read(writeSavedFile("settings.lua", "volume = 0.75\nname = '" + std::string(100, 'n') + "'"));
    const std::string old = GetParam().bytes(valid, persistenceKey);
    std::filesystem::remove(user.file("settings.lua"));
    // The AFolder row makes settings.lua a folder holding one file, and the whole folder is moved
    // aside.
    if (std::string(GetParam().name) == "AFolder")
        user.write("settings.lua/inside", old);
    else
        user.write("settings.lua", old);
    testing::internal::CaptureStderr();
    start();
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ("0", evaluate("#settings + (settings.volume or 0)"));
    const std::vector<std::string> aside = user.filesStartingWith("settings.lua.unreadable-");
    ASSERT_EQ(1u, aside.size()) << reported;
    EXPECT_EQ(0u, reported.find("kivo: " + user.file("settings.lua") + " cannot be read (")) << reported;
    EXPECT_NE(std::string::npos, reported.find("): kept as " + aside[0] + ", and the game starts it afresh\n"))
        << reported;

    run("settings.volume = 0.5 saveLuaFile('settings.lua', 'settings', true)");
    EXPECT_EQ("volume = 0.5\n", readSavedFile("settings.lua"));
    EXPECT_EQ(old, TempDir::read(aside[0] + (std::string(GetParam().name) == "AFolder" ? "/inside" : "")));
}

// Encrypted under a 32-byte key made by pattern, not the game's key.
std::string otherKey(const std::string&, const std::string&) {
    lang::Array<unsigned char> cipher;
    EXPECT_TRUE(encrypt(bytes(pattern(32, 99)), bytes("volume = 0.75"), cipher));
    return text(cipher);
}
// A save's size is a multiple of 16, so half of it plus 3 is odd and ends inside a block.
std::string cutInTheMiddle(const std::string& valid, const std::string&) {
    return valid.substr(0, valid.size() / 2 + 3);
}
// Drops the whole last block, so the length is still a multiple of 16.
std::string cutAtABlock(const std::string& valid, const std::string&) { return valid.substr(0, valid.size() - 16); }
std::string byteFlipped(const std::string& valid, const std::string&) {
    std::string damaged = valid;
    // The first block's text comes out as noise.
    damaged[3] ^= 0x5a;
    return damaged;
}
// A valid save's text, left unencrypted.
std::string plainText(const std::string&, const std::string&) { return "volume = 0.75"; }
// A file of zero bytes.
std::string empty(const std::string&, const std::string&) { return ""; }
// Encrypted with the game's key, but the text defines a function.
std::string withAFunction(const std::string&, const std::string& key) {
    lang::Array<unsigned char> cipher;
    EXPECT_TRUE(encrypt(bytes(key), bytes("volume = 0.75 f = function() end"), cipher));
    return text(cipher);
}

// Saves are data: not even the strings' methods are there to call.
std::string callingOut(const std::string&, const std::string& key) {
    // Encrypted with the game's key; the text calls a string method.
    lang::Array<unsigned char> cipher;
    EXPECT_TRUE(encrypt(bytes(key), bytes("volume = ('0.75'):len()"), cipher));
    return text(cipher);
}

// AFolder reuses plainText only to have bytes for the file inside the folder.
INSTANTIATE_TEST_SUITE_P(GameLua, UnreadableSave,
                         testing::Values(UnreadableRow{"AnotherKey", otherKey}, UnreadableRow{"Cut", cutInTheMiddle},
                                         UnreadableRow{"CutAtABlock", cutAtABlock},
                                         UnreadableRow{"ByteFlipped", byteFlipped},
                                         UnreadableRow{"PlainText", plainText}, UnreadableRow{"Empty", empty},
                                         UnreadableRow{"HoldsAFunction", withAFunction},
                                         UnreadableRow{"CallsOutOfTheData", callingOut},
                                         UnreadableRow{"AFolder", plainText}),
                         testsupport::RowName());

// Copies of one file kept aside within one second take the names that
// follow the first: none replaces another.
TEST(UnreadableFiles, CopiesKeptAsideWithinOneSecondAllStay) {
    // Three keepAside calls, each on a freshly written settings.lua, must move three contents
    // aside and leave no settings.lua.
    TempDir dir;
    const std::string path = dir.file("settings.lua");
    const std::vector<std::string> copies = {"first", "second", "third"};
    testing::internal::CaptureStderr();
    for (const std::string& bytes : copies) {
        dir.write("settings.lua", bytes);
        EXPECT_TRUE(UnreadableFiles().keepAside(path.c_str(), "damaged"));
    }
    const std::string reported = testing::internal::GetCapturedStderr();
    const std::vector<std::string> aside = dir.filesStartingWith("settings.lua.unreadable-");
    ASSERT_EQ(3u, aside.size()) << reported;
    EXPECT_FALSE(std::filesystem::exists(path));
    std::vector<std::string> kept;
    for (const std::string& file : aside)
        kept.push_back(TempDir::read(file));
    // Sorted, the contents can be compared whatever names they were given.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(copies, kept) << "none lost, whatever the seconds";
    // Within one second the names are the date, then the date with -2, -3.
    if (aside[2].compare(0, aside[0].size(), aside[0]) == 0) {
        EXPECT_EQ(aside[0] + "-2", aside[1]);
        EXPECT_EQ(aside[0] + "-3", aside[2]);
        for (size_t i = 0; i < copies.size(); ++i)
            EXPECT_EQ(copies[i], TempDir::read(aside[i])) << aside[i];
    }
}

// While the folder is read-only, start can neither read nor move the damaged file and says so. The
// next save, with the folder writable again, first moves the damaged bytes aside and only then
// writes, with no popup.
TEST_F(GameLuaFiles, AnUnreadableSaveThatCannotBeMovedIsNeverWrittenOver) {
    user.write("settings.lua", "damaged");
    {
        testsupport::ReadOnlyFolder readOnly(user.path());
        // The test needs a filesystem that supports the immutable flag.
        if (!readOnly.supported())
            GTEST_SKIP() << "no immutable flag on " << user.path();
        testing::internal::CaptureStderr();
        start();
        const std::string reported = testing::internal::GetCapturedStderr();
        EXPECT_EQ(0u, reported.find("kivo: " + user.file("settings.lua") + " cannot be read (")) << reported;
        EXPECT_NE(std::string::npos, reported.find("nor moved aside")) << reported;
    }
    testing::internal::CaptureStderr();
    run("function showSystemPopup(title, text) told = (told or 0) + 1 end "
        "settings.volume = 0.5 saveLuaFile('settings.lua', 'settings', true)");
    const std::string reported = testing::internal::GetCapturedStderr();
    const std::vector<std::string> aside = user.filesStartingWith("settings.lua.unreadable-");
    ASSERT_EQ(1u, aside.size()) << reported;
    EXPECT_EQ("damaged", TempDir::read(aside[0]));
    EXPECT_EQ("volume = 0.5\n", readSavedFile("settings.lua"));
    EXPECT_EQ("nil", evaluate("told"));
}

// Without its key the saves cannot be read: they are kept aside as any
// unreadable save, and a new key made.
TEST_F(GameLuaFiles, AMissingOrBrokenKeyKeepsTheSavesAsideAndMakesANewOne) {
    // One pass has no key file and the other a key file of 33 bytes. In each, start writes a new
    // 32-byte key, reports why, and moves highscores.lua aside because it cannot be decrypted. A
    // broken key is also kept aside under kivo.
    for (const char* broken : {"", "33 bytes: a key and a line end..\n"}) {
        const std::string saved = TempDir::read(writeSavedFile("highscores.lua", "level1 = 1200"));
        const std::string keyFile = config.file("kivo/persistence.key");
        std::filesystem::remove(keyFile);
        if (*broken)
            config.write("kivo/persistence.key", broken);
        testing::internal::CaptureStderr();
        start();
        const std::string reported = testing::internal::GetCapturedStderr();
        EXPECT_EQ("0", evaluate("#highscores")) << reported;
        const std::string newKey = TempDir::read(keyFile);
        ASSERT_EQ(32u, newKey.size());
        EXPECT_NE(persistenceKey, newKey);
        if (*broken) {
            const std::vector<std::string> keyAside = config.filesStartingWith("persistence.key.unreadable-", "kivo");
            ASSERT_EQ(1u, keyAside.size()) << reported;
            EXPECT_EQ(broken, TempDir::read(keyAside[0]));
            EXPECT_EQ(0u, reported.find("kivo: " + keyFile + " cannot be read (it holds 33 bytes instead of 32)"))
                << reported;
        } else {
            EXPECT_EQ(0u, reported.find("kivo: " + keyFile + " was missing and is made anew")) << reported;
        }
        const std::vector<std::string> aside = user.filesStartingWith("highscores.lua.unreadable-");
        ASSERT_EQ(1u, aside.size()) << reported;
        EXPECT_EQ(saved, TempDir::read(aside[0]));
        // Under a new random key the text decrypts to noise (about one time in
        // 256 the padding even passes and the noise fails to compile instead).
        EXPECT_NE(std::string::npos, reported.find(user.file("highscores.lua") + " cannot be read (")) << reported;

        // The next save must decrypt with the new key.
        run("highscores.level2 = 10 saveLuaFile('highscores.lua', 'highscores', true)");
        lang::Array<unsigned char> plain;
        EXPECT_TRUE(decrypt(bytes(newKey), bytes(TempDir::read(user.file("highscores.lua"))), plain));
        EXPECT_EQ("level2 = 10\n", text(plain));
        // Stopping, removing the aside copies and restoring the test key let the next pass start
        // alike.
        stop();
        for (const std::string& file : aside)
            std::filesystem::remove(file);
        config.write("kivo/persistence.key", persistenceKey);
    }
}

// The name holds a quote, a newline and a backslash, so the writer must escape them. The saved
// file holds no plain text and is a multiple of 16 bytes. Reloading through loadPersistentFile and
// setTable brings every value back, nested tables included, and leaves no temporary.
TEST_F(GameLuaFiles, SettingsComeBackAsTheyWereSaved) {
    start();
    run("settings = {name = 'say \"hi\"\\nthen \\\\ bye', volume = 0.5, audioEnabled = false, uid = 'p1',"
        "             levels = {solved = 3, names = {'one', 'two'}}}");
    run("saveLuaFile('settings.lua', 'settings', true)");
    const std::string saved = TempDir::read(user.file("settings.lua"));
    EXPECT_EQ(std::string::npos, saved.find("volume")) << "never plain text";
    EXPECT_EQ(0u, saved.size() % 16);
    EXPECT_NE(std::string::npos, readSavedFile("settings.lua").find("volume = 0.5\n"));

    game().setTable("settings", game().loadPersistentFile("settings.lua"));
    EXPECT_EQ("say \"hi\"\nthen \\ bye", evaluate("settings.name"));
    EXPECT_EQ("0.5 false p1 3 two",
              evaluate("settings.volume .. ' ' .. _G.tostring(settings.audioEnabled) .. ' ' .. settings.uid .. ' ' .. "
                       "settings.levels.solved .. ' ' .. settings.levels.names[2]"));
    EXPECT_TRUE(user.filesStartingWith("settings.lua.tmp").empty());
}

// Notes of one template whose counter falls where the interpreter's string
// hash does not read share one of its chains: saved, and read as the next
// start reads them.
TEST_F(GameLuaFiles, SettingsWithThousandsOfNotesOfOneTemplateComeBack) {
    // Each key is 29 + 5 + 163 = 197 characters long. Saving must print nothing, and the reload
    // must find all 2600 keys and the last one's value.
    start();
    run("settings.notes = {} for i = 1, 2600 do "
        "settings.notes['a note of some length, level ' .. 10000 + i .. ('y'):rep(163)] = i end");
    testing::internal::CaptureStderr();
    run("saveLuaFile('settings.lua', 'settings', true)");
    EXPECT_EQ("", testing::internal::GetCapturedStderr());

    game().setTable("settings", game().loadPersistentFile("settings.lua"));
    EXPECT_EQ("2600 2600", evaluate("(function() local n = 0 for _ in _G.pairs(settings.notes) do n = n + 1 end "
                                    "return n .. ' ' .. settings.notes['a note of some length, level 12600' .. "
                                    "('y'):rep(163)] end)()"));
}

// highscores now holds a number and 'nothing' names no table, so both saves are skipped and every
// file of the user folder stays as it was.
TEST_F(GameLuaFiles, ANameThatHoldsNoTableLeavesTheFileAlone) {
    writeSavedFile("highscores.lua", "level1 = 5");
    start();
    const std::string before = userFiles();
    run("highscores = 7 saveLuaFile('highscores.lua', 'highscores', true) saveLuaFile('new.lua', 'nothing', true)");
    EXPECT_EQ(before, userFiles());
}

// A save killed before its rename leaves its temporary: the old save stays,
// the next start removes the temporary, and a new save is flushed to the disk
// before it replaces the old one.
TEST_F(GameLuaFiles, AnInterruptedSaveKeepsTheOldFileAndItsTemporaryGoesAtTheNextStart) {
    writeSavedFile("settings.lua", "volume = 0.75");
    // writing keeps this process's own temporary open for the whole test; abandonedTemporary adds
    // one attributed to an exited process.
    io::AtomicFileOutputStream writing(user.file("settings.lua").c_str());
    const std::vector<std::string> running = user.filesStartingWith("settings.lua.tmp");
    testsupport::abandonedTemporary(user.file("settings.lua"), testsupport::exitedProcess(),
                                    "volume = 0.1 -- a save killed before its rename");
    start();
    EXPECT_EQ("0.75", evaluate("settings.volume"));
    // Start removed only the abandoned temporary, and the running one is still there.
    EXPECT_EQ(running, user.filesStartingWith("settings.lua.tmp"));
    testsupport::SyncRecorder syncs;
    run("settings.volume = 0.5 saveLuaFile('settings.lua', 'settings', true)");
    EXPECT_EQ("volume = 0.5\n", readSavedFile("settings.lua"));
    // The save syncs its own temporary exactly once before it replaces settings.lua.
    ASSERT_EQ(1u, syncs.synced().size());
    EXPECT_EQ(0u, syncs.synced()[0].find(user.file("settings.lua.tmp-"))) << syncs.synced()[0];
    EXPECT_EQ(running, user.filesStartingWith("settings.lua.tmp"));
}

// Every file the game writes into the user's folder is written beside it
// first: the next start removes the temporaries of each that a killed
// writer left, and never a running writer's.
TEST_F(GameLuaFiles, TemporariesOfEveryWriterGoAtTheNextStart) {
    // Each of the eight file names gets a temporary from a dead process. After start, the only
    // '.tmp-' files left are the open temporary of daily.lua.
    io::AtomicFileOutputStream writing(user.file("daily.lua").c_str());
    const std::vector<std::string> running = user.filesStartingWith("daily.lua.tmp");
    const pid_t dead = testsupport::exitedProcess();
    for (const char* name : {"settings.lua", "highscores.lua", "levelStarLimits.lua", "scores2.lua", "daily.lua",
                             "gameservice.lua", "rating.properties", "device-id"})
        testsupport::abandonedTemporary(user.file(name), dead, "left by a killed writer");
    start();
    std::vector<std::string> temporaries;
    for (const auto& entry : std::filesystem::directory_iterator(user.path())) {
        if (entry.path().filename().string().find(".tmp-") != std::string::npos)
            temporaries.push_back(entry.path().string());
    }
    EXPECT_EQ(running, temporaries);
}

// The player is told once, the game goes on, and the next save tries again.
TEST_F(GameLuaFiles, AFullDiskKeepsTheOldSaveAndTellsThePlayerOnce) {
    // Under a file size limit of 1024 bytes the save fails. Two failed saves give two stderr lines
    // but one popup. A save after the limit is lifted succeeds, and the next failure tells the
    // player again.
    writeSavedFile("settings.lua", "volume = 0.75");
    start();
    run("function showSystemPopup(title, text) told = (told or '') .. title .. ': ' .. text .. ';' end");
    const std::string before = userFiles();
    run("settings.volume = 0.5 settings.long = '" + std::string(2000, 'x') + "'");
    std::string reported;
    {
        // Room for the captured report, not for the save.
        testsupport::FileSizeLimit full(1024);
        testing::internal::CaptureStderr();
        run("saveLuaFile('settings.lua', 'settings', true) saveLuaFile('settings.lua', 'settings', true)");
        reported = testing::internal::GetCapturedStderr();
    }
    // 2032 bytes is the encrypted size of the settings holding the 2000-character string.
    const std::string line = "kivo: Saving settings.lua failed: Failed to write 2032 bytes to " +
                             user.file("settings.lua") + "; the saved file stays as it was\n";
    EXPECT_EQ(line + line, reported);
    EXPECT_EQ(before, userFiles()) << "the old file, and nothing else";
    EXPECT_EQ("Progress not saved: Your progress could not be saved. The game goes on, keeps your last saved progress "
              "and tries again at the next save.;",
              evaluate("told"));

    run("saveLuaFile('settings.lua', 'settings', true)");
    EXPECT_EQ(0u, readSavedFile("settings.lua").find("long = ")) << "saved once the disk has room";
    {
        testsupport::FileSizeLimit full(1024);
        testing::internal::CaptureStderr();
        run("settings.more = 1 saveLuaFile('settings.lua', 'settings', true)");
        EXPECT_NE("", testing::internal::GetCapturedStderr());
    }
    const std::string told = evaluate("told");
    EXPECT_EQ(2, std::count(told.begin(), told.end(), ';')) << "told again after a good save";
}

// Opening for writing fails in the read-only folder; the player is told once, the old file stays,
// and the same save succeeds once the folder is writable again.
TEST_F(GameLuaFiles, AReadOnlyFolderFailsTheSaveAndTheGamePlaysOn) {
    writeSavedFile("settings.lua", "volume = 0.75");
    start();
    run("function showSystemPopup(title, text) told = (told or 0) + 1 end settings.volume = 0.5");
    {
        testsupport::ReadOnlyFolder readOnly(user.path());
        if (!readOnly.supported())
            GTEST_SKIP() << "no immutable flag on " << user.path();
        testing::internal::CaptureStderr();
        run("saveLuaFile('settings.lua', 'settings', true)");
        EXPECT_EQ("kivo: Saving settings.lua failed: Failed to open " + user.file("settings.lua") +
                      " for writing; the saved file stays as it was\n",
                  testing::internal::GetCapturedStderr());
    }
    EXPECT_EQ("1", evaluate("told"));
    EXPECT_EQ("volume = 0.75", readSavedFile("settings.lua"));
    run("saveLuaFile('settings.lua', 'settings', true)");
    EXPECT_EQ("volume = 0.5\n", readSavedFile("settings.lua"));
}

// More scores than one function of the reader holds constants for (262143:
// two a score).
TEST_F(GameLuaFiles, HundredAndFortyThousandScoresComeBack) {
    // Each score adds a key and a value constant, 280000 in all, more than the 262143 one function
    // holds; the reload must still return all 140000.
    start();
    run("for i = 1, 140000 do highscores['level' .. i] = i end saveLuaFile('highscores.lua', 'highscores', true)");
    game().setTable("highscores", game().loadPersistentFile("highscores.lua"));
    EXPECT_EQ("140000 123457", evaluate("(function() local n = 0 for _ in _G.pairs(highscores) do n = n + 1 end "
                                        "return n end)() .. ' ' .. highscores.level123457"));
}

// A table the next start could not read back within the reader's limits
// (here one past the writer's 1048576 values, which keep its read-back
// within them) is refused, and the old save stays.
TEST_F(GameLuaFiles, ASaveThatWouldNotReadBackIsRefused) {
    // The writer refuses a table past 1048576 values, so the save fails and the old file stays.
    writeSavedFile("highscores.lua", "level1 = 5");
    start();
    run("function showSystemPopup() end highscores.many = {} for i = 1, 1000000 do highscores.many[i] = {} end");
    testing::internal::CaptureStderr();
    run("saveLuaFile('highscores.lua', 'highscores', true)");
    EXPECT_EQ("kivo: Saving highscores.lua failed: Cannot write more than 1048576 values of a table; the saved file "
              "stays as it was\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ("level1 = 5", readSavedFile("highscores.lua"));
}

// The error from calculatePlaytime is reported, but shut-down still saves the settings, including
// the played = 1 that was set before the error.
TEST_F(GameLuaFiles, ShutDownSavesTheSettingsEvenWhenThePlaytimeCallbackFails) {
    start();
    run("settings.volume = 0.3 function calculatePlaytime() settings.played = 1 _G.error('playtime broke') end");
    testing::internal::CaptureStderr();
    stop();
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, reported.find("kivo: calculatePlaytime failed at shut-down: playtime broke")) << reported;
    EXPECT_EQ("played = 1\nvolume = 0.3\n", readSavedFile("settings.lua"));
}

// Under the size limit, stop reports the failed save on one stderr line and returns normally; the
// old file stays.
TEST_F(GameLuaFiles, ShutDownReportsAFailedSaveAndEndsQuietly) {
    writeSavedFile("settings.lua", "volume = 0.75");
    start();
    run("settings.volume = 0.3 settings.long = '" + std::string(2000, 'x') + "'");
    testing::internal::CaptureStderr();
    {
        // Room for the captured report, not for the save.
        testsupport::FileSizeLimit full(1024);
        stop();
    }
    EXPECT_EQ("kivo: Saving settings.lua failed at shut-down: Failed to write 2032 bytes to " +
                  user.file("settings.lua") + "\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ("volume = 0.75", readSavedFile("settings.lua"));
}

// With false, the table is written as plain text into the data folder.
TEST_F(GameLuaFiles, PlainTablesGoToTheDataFolder) {
    start();
    run("level = {name = 'one', blocks = 3} saveLuaFile('edited.lua', 'level', false)");
    EXPECT_EQ("blocks = 3\nname = \"one\"\n", TempDir::read(data.file("edited.lua")));
}

TEST_F(GameLuaFiles, DataFilesAreFoundOnDiskOrInTheBundle) {
    start();
    data.write("scripts/ondisk.lua", "x = 1");
    data.write("pack.bin", "0123456789");
    // The bundle registers scripts/inbundle.lua as held in pack.bin, so checkForLuaFile finds it
    // without a file on disk.
    lang::Ptr<io::FileBundle> bundle = new io::FileBundle;
    bundle->addFile(data.file("scripts/inbundle.lua").c_str(), data.file("pack.bin").c_str(), 2, 4);
    io::FileInputStream::sm_fileBundle = bundle;
    EXPECT_EQ("true true false", evaluate("_G.tostring(checkForLuaFile('scripts/ondisk.lua')) .. ' ' .. "
                                          "_G.tostring(checkForLuaFile('scripts/inbundle.lua')) .. ' ' .. "
                                          "_G.tostring(checkForLuaFile('scripts/none.lua'))"));
    // sm_fileBundle is static, so it is reset for the tests that follow.
    io::FileInputStream::sm_fileBundle = nullptr;
}

// createDirectory makes nothing in either folder, and checkDirectory returns false.
TEST_F(GameLuaFiles, DirectoryFunctionsDoNothing) {
    start();
    run("createDirectory('levels/new')");
    EXPECT_EQ("false false",
              evaluate("_G.tostring(checkDirectory('levels')) .. ' ' .. _G.tostring(checkDirectory(''))"));
    EXPECT_FALSE(std::filesystem::exists(data.file("levels/new")));
    EXPECT_FALSE(std::filesystem::exists(user.file("levels/new")));
}

// Only string keys holding string values go into an event: score, a number, and [1] are left out.
// The two kept may come in either order, since table order is not fixed. A missing table raises an
// error and logs nothing.
TEST_F(GameLuaFiles, ScriptEventsReachTheAnalytics) {
    start();
    run("logFlurryEvent('Level won') logFlurryEventWithParam('Level lost', 'level', '12') "
        "params = {level = '3', score = 100, [1] = 'x', mode = 'hard'} logFlurryEventWithParams('Level ended', 'params')");
    ASSERT_EQ(3u, analytics.events.size());
    EXPECT_EQ("Level won", analytics.events[0]);
    EXPECT_EQ("Level lost {level=12}", analytics.events[1]);
    EXPECT_TRUE(analytics.events[2] == "Level ended {level=3, mode=hard}" ||
                analytics.events[2] == "Level ended {mode=hard, level=3}")
        << analytics.events[2];
    EXPECT_EQ("Tried to get value nothing from table, but type was NIL instead of TABLE",
              errorOf("logFlurryEventWithParams('e', 'nothing')"));
    EXPECT_EQ(3u, analytics.events.size());
}

} // namespace

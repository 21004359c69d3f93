#include <GameLua.h>

#include <io/FileBundle.h>
#include <io/FileInputStream.h>

#include "game_core/GameFixture.h"
#include "support/RowName.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using testsupport::TempDir;

namespace {

// Each test starts the game object once its files are in place.
class GameLuaFiles : public GameFixture {
protected:

    // Every file of the user's folder, with its bytes.
    std::string userFiles() const {
        std::string listing;
        for (const auto& entry : std::filesystem::directory_iterator(user.path()))
            listing += entry.path().filename().string() + "=" + TempDir::read(entry.path().string()) + ";";
        return listing;
    }
};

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

TEST_F(GameLuaFiles, DataScriptFailuresAreReportedAndStartUpGoesOn) {
    start();
    testing::internal::CaptureStdout();
    game().loadLuaFile("scripts/missing.lua", "t1");
    data.write("scripts/plain.lua", "b = 2");
    game().loadLuaFile("scripts/plain.lua", "t2");
    EXPECT_EQ("EXCEPTION: Failed to open " + data.file("scripts/missing.lua") +
                  "\nEXCEPTION: Failed to decrypt " + data.file("scripts/plain.lua") + "\n",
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
    EXPECT_EQ("nil nil nil", evaluate("_G.tostring(t1) .. ' ' .. _G.tostring(t2) .. ' ' .. _G.tostring(t3)"));
}

TEST_F(GameLuaFiles, TheGameLogicRunsThenItsUpdateValues) {
    start();
    writeDataScript("scripts/gamelogic.lua", "steps = 'ran;' function updateValues() steps = steps .. 'updated;' end");
    game().compile(data.file("scripts/gamelogic.lua").c_str());
    EXPECT_TRUE(game().gameLogicLoaded());
    EXPECT_EQ("ran;updated;", evaluate("steps"));
}

struct LogicFailure {
    const char* name;
    const char* text;  // null: the file is missing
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
    std::string reason = std::string(row.reason) + (row.text ? "" : data.file("gamelogic.lua"));
    EXPECT_EQ(0u, analytics.events[0].find("Loading gamelogic failed {Reason=" + reason)) << analytics.events[0];
    EXPECT_EQ(0u, printed.find("EXCEPTION: " + reason)) << printed;
}

INSTANTIATE_TEST_SUITE_P(GameLua, GameLogicFailure,
                         testing::Values(LogicFailure{"Missing", nullptr, "Failed to open "},
                                         LogicFailure{"SyntaxError", "x = = 1", "Error while compiling Lua: "},
                                         LogicFailure{"RunTimeError", "_G.error('broken logic')", "broken logic"},
                                         LogicFailure{"NoUpdateValues", "x = 1", "attempt to call a nil value"}),
                         testsupport::RowName());

TEST_F(GameLuaFiles, SavedTablesAreReadAtStartUp) {
    writeSavedFile("highscores.lua", "level1 = 1200");
    writeSavedFile("settings.lua", "volume = 0.25\naudioEnabled = false");
    writeSavedFile("levelStarLimits.lua", "bad = = text");
    user.write("settings.lua.tmp", "left by a save that never finished");
    start();
    EXPECT_EQ("1200", evaluate("highscores.level1"));
    EXPECT_EQ("0.25 false", evaluate("settings.volume .. ' ' .. _G.tostring(settings.audioEnabled)"));
    EXPECT_EQ("table", evaluate("_G.type(levelStarTable)"));
    ASSERT_EQ(1u, analytics.events.size());
    EXPECT_EQ(0u, analytics.events[0].find("Load failed {")) << analytics.events[0];
    EXPECT_NE(std::string::npos, analytics.events[0].find("Filename=levelStarLimits.lua"));
}

TEST_F(GameLuaFiles, MissingOrUndecryptableSavesGiveEmptyTablesQuietly) {
    start();
    user.write("other.lua", "volume = 1");
    for (const char* name : {"nothing.lua", "other.lua"}) {
        lua::LuaTable table = game().loadPersistentFile(name);
        EXPECT_EQ(0, table.size()) << name;
    }
    EXPECT_TRUE(analytics.events.empty());
}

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
    EXPECT_FALSE(std::filesystem::exists(user.file("settings.lua.tmp")));
}

TEST_F(GameLuaFiles, ANameThatHoldsNoTableLeavesTheFileAlone) {
    writeSavedFile("highscores.lua", "level1 = 5");
    start();
    const std::string before = userFiles();
    run("highscores = 7 saveLuaFile('highscores.lua', 'highscores', true) saveLuaFile('new.lua', 'nothing', true)");
    EXPECT_EQ(before, userFiles());
}

TEST_F(GameLuaFiles, AnInterruptedSaveKeepsTheOldFile) {
    writeSavedFile("settings.lua", "volume = 0.75");
    user.write("settings.lua.tmp", "volume = 0.1 -- a save that died before its rename");
    start();
    EXPECT_EQ("0.75", evaluate("settings.volume"));
    run("settings.volume = 0.5 saveLuaFile('settings.lua', 'settings', true)");
    EXPECT_EQ("volume = 0.5\n", readSavedFile("settings.lua"));
    EXPECT_FALSE(std::filesystem::exists(user.file("settings.lua.tmp")));
}

TEST_F(GameLuaFiles, AFullDiskKeepsTheOldSaveAndTellsTheScript) {
    writeSavedFile("settings.lua", "volume = 0.75");
    start();
    const std::string before = userFiles();
    run("settings.volume = 0.5 settings.long = '" + std::string(200, 'x') + "'");
    std::string error;
    {
        testsupport::FileSizeLimit full(64);
        error = errorOf("saveLuaFile('settings.lua', 'settings', true)");
    }
    EXPECT_EQ("Failed to write 224 bytes to " + user.file("settings.lua.tmp"), error);
    EXPECT_EQ(before, userFiles()) << "the old file, and nothing else";
}

TEST_F(GameLuaFiles, ShutDownSavesTheSettingsEvenWhenThePlaytimeCallbackFails) {
    start();
    run("settings.volume = 0.3 function calculatePlaytime() settings.played = 1 _G.error('playtime broke') end");
    testing::internal::CaptureStderr();
    stop();
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, reported.find("calculatePlaytime failed at shut-down: playtime broke")) << reported;
    EXPECT_EQ("played = 1\nvolume = 0.3\n", readSavedFile("settings.lua"));
}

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
    EXPECT_EQ("Saving settings.lua failed at shut-down: Failed to write 2032 bytes to " + user.file("settings.lua.tmp") +
                  "\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ("volume = 0.75", readSavedFile("settings.lua"));
}

TEST_F(GameLuaFiles, PlainTablesGoToTheDataFolder) {
    start();
    run("level = {name = 'one', blocks = 3} saveLuaFile('edited.lua', 'level', false)");
    EXPECT_EQ("blocks = 3\nname = \"one\"\n", TempDir::read(data.file("edited.lua")));
}

TEST_F(GameLuaFiles, DataFilesAreFoundOnDiskOrInTheBundle) {
    start();
    data.write("scripts/ondisk.lua", "x = 1");
    data.write("pack.bin", "0123456789");
    lang::Ptr<io::FileBundle> bundle = new io::FileBundle;
    bundle->addFile(data.file("scripts/inbundle.lua").c_str(), data.file("pack.bin").c_str(), 2, 4);
    io::FileInputStream::sm_fileBundle = bundle;
    EXPECT_EQ("true true false", evaluate("_G.tostring(checkForLuaFile('scripts/ondisk.lua')) .. ' ' .. "
                                          "_G.tostring(checkForLuaFile('scripts/inbundle.lua')) .. ' ' .. "
                                          "_G.tostring(checkForLuaFile('scripts/none.lua'))"));
    io::FileInputStream::sm_fileBundle = nullptr;
}

TEST_F(GameLuaFiles, DirectoryFunctionsDoNothing) {
    start();
    run("createDirectory('levels/new')");
    EXPECT_EQ("false false", evaluate("_G.tostring(checkDirectory('levels')) .. ' ' .. _G.tostring(checkDirectory(''))"));
    EXPECT_FALSE(std::filesystem::exists(data.file("levels/new")));
    EXPECT_FALSE(std::filesystem::exists(user.file("levels/new")));
}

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

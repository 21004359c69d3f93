/*
 * Checks LocalGameService, which keeps a player's scores and achievement progress as a Lua state
 * in an encrypted file of the user's folder. It answers requests through callbacks, which the
 * helpers here turn into text. The helpers read the answer right after the call, so they need each
 * callback to run before its request returns. The fixture gives the service a SavedTables under
 * the fixture's persistence key and records each view and alert it shows. The tests cover a
 * restart, states that cannot be read and are kept aside, values of the wrong kind, plain state of
 * earlier versions, writes that fail, and the catalogue's order and language.
 */
#include <gamecore/GameCenter.h>
#include <gamecore/LocalGameService.h>
#include <gamecore/SavedTables.h>
#include <gamecrypt/CipherKey.h>

#include <encrypt.h>

#include "game_core/Bytes.h"
#include "game_core/GameFixture.h"
#include "support/CrowdedKeys.h"
#include "support/FileSizeLimit.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using gamecore::GameCenter;
using gamecore::GameService;
using gamecore::LocalGameService;
using gamecore::SavedTables;

using testsupport::TempDir;

namespace {

using Error = GameService::Error;

// Name of the state file in the user's folder; copies kept aside start with it and a dot.
const char* const STATE_FILE = "gameservice.lua";

// Two leaderboards, A and B, and two achievements, a1 and a2, with titles made from their
// identifiers. The views list them in this order.
LocalGameService::Catalogue catalogue() {
    LocalGameService::Catalogue c;
    for (const char* id : {"A", "B"}) {
        GameService::Category category;
        category.identifier = id;
        category.title = std::string("Board ").append(id).c_str();
        c.leaderboards.add(category);
    }
    for (const char* id : {"a1", "a2"}) {
        GameService::AchievementDescription achievement;
        achievement.identifier = id;
        achievement.title = std::string("Title ").append(id).c_str();
        c.achievements.add(achievement);
    }
    return c;
}

// The service's answers as text.
std::string signIn(LocalGameService& service) {
    std::string result;
    // A failed sign-in gives the error's description, so the test shows why it failed.
    service.authenticate([&](const Error& error) { result = error ? error.description.c_str() : "ok"; });
    return result;
}

std::string reportScore(LocalGameService& service, const char* category, int64_t value) {
    std::string result;
    service.reportScore(category, value, [&](const Error& error) { result = error ? "failed" : "ok"; });
    return result;
}

std::string reportAchievement(LocalGameService& service, const char* identifier, double percent) {
    std::string result;
    service.reportAchievement(identifier, percent, [&](const Error& error) { result = error ? "failed" : "ok"; });
    return result;
}

// "player:rank:value ... | entries:rank:value" of the player's own entry.
std::string scores(LocalGameService& service, const char* category, int first, int count) {
    std::string result;
    service.loadScores(category, first, count,
                       [&](const Error& error, const lang::Array<GameService::Score>& entries,
                           const GameService::Leaderboard& leaderboard) {
                           EXPECT_FALSE(error);
                           // Each entry prints as player:rank:value, then the board's maxRange,
                           // localRank and localValue follow the bar. With no entries only '|
                           // 1:1:500' and the like is left.
                           for (int i = 0; i < entries.size(); ++i)
                               result += std::string(entries[i].playerID.c_str()) + ":" +
                                         std::to_string(entries[i].rank) + ":" + std::to_string(entries[i].value) + " ";
                           result += "| " + std::to_string(leaderboard.maxRange) + ":" +
                                     std::to_string(leaderboard.localRank) + ":" +
                                     std::to_string(leaderboard.localValue);
                       });
    return result;
}

// "identifier:percent:completed ..."
std::string achievements(LocalGameService& service) {
    std::string result;
    service.loadAchievements(
        [&](const Error&, const std::optional<lang::Array<GameService::AchievementProgress>>& list) {
            // An absent list fails the test, and the loop's check keeps it from reading one.
            EXPECT_TRUE(list);
            for (int i = 0; list && i < list->size(); ++i)
                result += std::string((*list)[i].identifier.c_str()) + ":" +
                          std::to_string(static_cast<int>((*list)[i].percentComplete)) +
                          ((*list)[i].completed ? ":done " : ":open ");
        });
    return result;
}

class LocalGameServiceTest : public GameFixture {
protected:
    // The saves of the user's folder under the fixture's persistence key.
    gamecrypt::CipherKey key;
    // Built before the constructor's body fills key with the persistence key's bytes.
    SavedTables saves{key};
    // What the service showed: "title|text" per view or alert.
    std::vector<std::string> shown;

    LocalGameServiceTest() {
        // The fixture's persistence key is copied byte by byte into the CipherKey.
        for (char byte : persistenceKey)
            key.add(static_cast<unsigned char>(byte));
    }

    LocalGameService* make() {
        // Each call makes a new service over the same file and saves, as a new start of the game;
        // the caller owns it.
        return new LocalGameService(STATE_FILE, saves, catalogue(),
                                    [this](const lang::String& title, const lang::String& text) {
                                        shown.push_back(std::string(title.c_str()) + "|" + text.c_str());
                                    });
    }
    std::unique_ptr<LocalGameService> open() { return std::unique_ptr<LocalGameService>(make()); }

    // The text with a comment and spaces after it, to a whole number of
    // blocks whose last decrypts to valid padding under the persistence key,
    // as about one such text in 256 does.
    std::string passingForCipherText(const std::string& text) {
        // Each try appends a Lua comment with another number, so the text still reads as the same
        // Lua. It is then padded with spaces to a multiple of 16 bytes: a 61-byte text with '-- 0'
        // is 65 bytes, and 15 spaces make 80. At about one in 256 passing, 65536 tries leave
        // failure very unlikely.
        for (int n = 0; n < 65536; ++n) {
            std::string candidate = text + "-- " + std::to_string(n);
            // The outer % 16 adds no spaces when the length is already a multiple of 16.
            candidate.append((16 - candidate.size() % 16) % 16, ' ');
            lang::Array<unsigned char> plain;
            // Only whether it decrypts matters; the plain result is not used.
            if (gamecrypt::decrypt(bytes(persistenceKey), bytes(candidate), plain))
                return candidate;
        }
        ADD_FAILURE() << "no text passes for cipher text";
        return text;
    }
};

TEST_F(LocalGameServiceTest, ScoresAndAchievementsSurviveARestart) {
    {
        std::unique_ptr<LocalGameService> service = open();
        // Counts calls of the authentication observer; the second sign-in must not call it again.
        int changes = 0;
        service->observeAuthentication([&]() { ++changes; });
        EXPECT_FALSE(service->localPlayer().authenticated);
        EXPECT_EQ("ok", signIn(*service));
        EXPECT_EQ("ok", signIn(*service));
        EXPECT_EQ(1, changes) << "signed in once";
        EXPECT_TRUE(service->localPlayer().authenticated);
        // A local player's id is the alias after 'local:'.
        EXPECT_EQ("local:" + std::string(service->localPlayer().alias.c_str()), service->localPlayer().id.c_str());

        EXPECT_EQ("ok", reportScore(*service, "A", 500));
        // A lower score is accepted but does not replace 500; progress of a2 likewise stays at 50
        // after 20 is reported.
        EXPECT_EQ("ok", reportScore(*service, "A", 300));
        EXPECT_EQ("ok", reportAchievement(*service, "a1", 100));
        EXPECT_EQ("ok", reportAchievement(*service, "a2", 50));
        EXPECT_EQ("ok", reportAchievement(*service, "a2", 20));
    }
    // The first service ended with its block; this one has only what was saved to read from.
    std::unique_ptr<LocalGameService> service = open();
    EXPECT_EQ("ok", signIn(*service));
    const std::string player = service->localPlayer().id.c_str();
    EXPECT_EQ(player + ":1:500 | 1:1:500", scores(*service, "A", 1, 1)) << "the best score stays";
    // From rank 2 there is no entry, and a count of 0 gives none, yet the board's range and the
    // player's rank and score still come. B, never scored, gives zeros.
    EXPECT_EQ("| 1:1:500", scores(*service, "A", 2, 10));
    EXPECT_EQ("| 1:1:500", scores(*service, "A", 1, 0));
    EXPECT_EQ("| 0:0:0", scores(*service, "B", 1, 1));
    EXPECT_EQ("a1:100:done a2:50:open ", achievements(*service));
}

TEST_F(LocalGameServiceTest, APlayerSeesHisScoreAgainAfterARestartOfTheGame) {
    for (int run = 0; run < 2; ++run) {
        // Each round starts the game anew and defines as empty the script functions that
        // GameCenter calls.
        start();
        this->run("function enableGameCenter() end function hideLoadingInitGameCenter() end "
                  "function showAchievementPopUp() end");
        GameCenter client(&game(), make());
        client.firstInit();
        // The completions run ten times, as frames would, so that the service's answers reach the
        // script's gameCenter table.
        for (int frame = 0; frame < 10; ++frame)
            game().completions().run();
        EXPECT_EQ("true", evaluate("gameCenterEnabled"));
        EXPECT_EQ("Board A", evaluate("gameCenter.leaderboards.A.title"));
        EXPECT_EQ("Title a1", evaluate("gameCenter.achievements.a1.title"));
        if (run == 0) {
            // Only the first round posts; the second must find the score and the achievement
            // through the state file alone.
            this->run("postHighscore('A', 1234, false) unlockAchievement('a1', '')");
            for (int frame = 0; frame < 10; ++frame)
                game().completions().run();
            EXPECT_EQ("true", evaluate("gameCenter.leaderboards.A.posted"));
        } else {
            EXPECT_EQ("1234 1",
                      evaluate("gameCenter.leaderboards.A.localScore .. ' ' .. gameCenter.leaderboards.A[1].rank"));
            EXPECT_EQ("true", evaluate("gameCenter.achievements.a1.completed"));
        }
    }
}

struct DamagedState {
    const char* name;
    std::string start;
    // Read as data it fails, so the service keeps it aside.
    bool unreadable;
    // Spaces after start, made only when the row runs: every process of the
    // tests builds the rows' values.
    size_t spaces = 0;

    // The spaces are made here, when the row runs, so the large row costs its memory only in its
    // own test.
    std::string text() const { return start + std::string(spaces, ' '); }
};

class LocalGameServiceDamaged : public LocalGameServiceTest, public testing::WithParamInterface<DamagedState> {};

TEST_P(LocalGameServiceDamaged, StartsAfreshKeepingWhatItCannotRead) {
    // written is the bytes that landed on disk, later compared with the copy kept aside.
    const std::string written = TempDir::read(writeSavedFile(STATE_FILE, GetParam().text()));
    {
        testing::internal::CaptureStderr();
        std::unique_ptr<LocalGameService> service = open();
        const std::string reported = testing::internal::GetCapturedStderr();
        // An unreadable state is reported at the very start of standard error, and a readable one
        // not at all.
        EXPECT_EQ(GetParam().unreadable ? 0u : std::string::npos,
                  reported.find("kivo: " + user.file(STATE_FILE) + " cannot be read ("))
            << reported;
        EXPECT_EQ("ok", signIn(*service));
        EXPECT_TRUE(service->localPlayer().authenticated);
        // Kept aside or read empty, the state starts with no scores.
        EXPECT_EQ("| 0:0:0", scores(*service, "A", 1, 1));
        EXPECT_EQ("ok", reportScore(*service, "A", 42));
    }
    const std::vector<std::string> aside = user.filesStartingWith(std::string(STATE_FILE) + ".unreadable-");
    ASSERT_EQ(GetParam().unreadable ? 1u : 0u, aside.size());
    if (GetParam().unreadable) {
        // The copy kept aside holds exactly the damaged file's bytes.
        EXPECT_EQ(written, TempDir::read(aside[0]));
    }
    std::unique_ptr<LocalGameService> service = open();
    signIn(*service);
    // After a restart the score 42 is read back: the new state took the damaged one's place.
    EXPECT_EQ("| 1:1:42", scores(*service, "A", 2, 1));
}

// Each unreadable row is a text the service must not take for its state: no Lua, Lua cut short,
// precompiled code, a loop without end, a call of a function, or too much text. An empty file
// reads as a state that holds nothing, and nothing is kept aside.
INSTANTIATE_TEST_SUITE_P(LocalGameService, LocalGameServiceDamaged,
                         testing::Values(DamagedState{"NotLua", "}}} player", true},
                                         DamagedState{"Truncated", "scores = {\n    A = 5,\n", true},
                                         DamagedState{"Precompiled", std::string("\x1bLuaQ\0\1\4\4\4", 10), true},
                                         DamagedState{"Endless", "while true do end", true},
                                         DamagedState{"CallsAFunction", "scores = {A = string.rep('x', 10)}", true},
                                         // 16 MiB and a block of text: its cipher text passes the cap,
                                         // 16 MiB of text and its block of padding.
                                         DamagedState{"TooLarge", "scores = {A = 5}", true, 16777216},
                                         DamagedState{"Empty", "", false}),
                         testsupport::RowName());

// A value of another kind than the service reads there counts as absent;
// the rest of the state is kept, and nothing is set aside.
struct WrongKindState {
    const char* name;
    // The part of the state that the row writes otherwise, and how.
    const char* part;
    // Text put in place of part; where both are empty the state is left unchanged.
    const char* written;
    // Scores of A and B, the achievements, and whether the player is the
    // state's: as the service then tells them.
    const char* read;
};

class LocalGameServiceWrongKind : public LocalGameServiceTest, public testing::WithParamInterface<WrongKindState> {};

TEST_P(LocalGameServiceWrongKind, CountsAsAbsentAndTheRestIsKept) {
    std::string saved = "player = {id = 'local:tester', alias = 'Tester'}\nscores = {A = 1, B = 9}\n"
                        "achievements = {a1 = 100, a2 = 50}\n";
    // The part must occur in saved. For an empty part find gives 0, and replacing zero characters
    // with nothing changes nothing, as the None row needs.
    saved.replace(saved.find(GetParam().part), std::string(GetParam().part).size(), GetParam().written);
    writeSavedFile(STATE_FILE, saved);
    testing::internal::CaptureStderr();
    std::unique_ptr<LocalGameService> service = open();
    // A value of the wrong kind is no damage: nothing is reported.
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ("ok", signIn(*service));
    const auto told = [&](LocalGameService& s) {
        // Scores are asked from rank 2, so only the part after the bar prints. The player counts
        // as the state's only while the alias is still Tester.
        return scores(s, "A", 2, 1) + "; " + scores(s, "B", 2, 1) + "; " + achievements(s) + "; " +
               (s.localPlayer().alias == "Tester" ? "Tester" : "another");
    };
    EXPECT_EQ(GetParam().read, told(*service));
    EXPECT_TRUE(user.filesStartingWith(std::string(STATE_FILE) + ".").empty());
    // The next change writes what was kept.
    EXPECT_EQ("ok", reportScore(*service, "C", 5));
    service = open();
    signIn(*service);
    // After the write and a new start, the service tells the same as before.
    EXPECT_EQ(GetParam().read, told(*service));
}

// Each row changes one value. A score that is not a number, NaN from 0/0 included, reads as no
// score. Progress of the wrong kind drops that achievement from the list. A player of the wrong
// kind gives another player. A whole table of the wrong kind empties everything it held.
INSTANTIATE_TEST_SUITE_P(
    LocalGameService, LocalGameServiceWrongKind,
    testing::Values(
        WrongKindState{"None", "", "", "| 1:1:1; | 1:1:9; a1:100:done a2:50:open ; Tester"},
        WrongKindState{"ScoreText", "A = 1", "A = '42'", "| 0:0:0; | 1:1:9; a1:100:done a2:50:open ; Tester"},
        WrongKindState{"ScoreTable", "A = 1", "A = {42}", "| 0:0:0; | 1:1:9; a1:100:done a2:50:open ; Tester"},
        WrongKindState{"ScoreBoolean", "A = 1", "A = true", "| 0:0:0; | 1:1:9; a1:100:done a2:50:open ; Tester"},
        WrongKindState{"ScoreNotANumber", "A = 1", "A = 0/0", "| 0:0:0; | 1:1:9; a1:100:done a2:50:open ; Tester"},
        WrongKindState{"ProgressText", "a2 = 50", "a2 = '50'", "| 1:1:1; | 1:1:9; a1:100:done ; Tester"},
        WrongKindState{"ProgressTable", "a2 = 50", "a2 = {}", "| 1:1:1; | 1:1:9; a1:100:done ; Tester"},
        WrongKindState{"ProgressNotANumber", "a2 = 50", "a2 = 0/0", "| 1:1:1; | 1:1:9; a1:100:done ; Tester"},
        WrongKindState{"PlayerNumbers", "id = 'local:tester', alias = 'Tester'", "id = 5, alias = 6",
                       "| 1:1:1; | 1:1:9; a1:100:done a2:50:open ; another"},
        WrongKindState{"PlayerBoolean", "player = {id = 'local:tester', alias = 'Tester'}", "player = true",
                       "| 1:1:1; | 1:1:9; a1:100:done a2:50:open ; another"},
        WrongKindState{"ScoresText", "scores = {A = 1, B = 9}", "scores = 'A'",
                       "| 0:0:0; | 0:0:0; a1:100:done a2:50:open ; Tester"},
        WrongKindState{"AchievementsNumber", "achievements = {a1 = 100, a2 = 50}", "achievements = 7",
                       "| 1:1:1; | 1:1:9; ; Tester"}),
    testsupport::RowName());

// Earlier versions kept the state in plain text: it is read once and
// written encrypted at once, as every save is, also when it passes for
// cipher text. Plain text that does not read either is kept aside with the
// reason it does not read.
TEST_F(LocalGameServiceTest, APlainStateOfAnEarlierVersionIsReadAndWrittenEncrypted) {
    // Each pass writes the same plain state, once as it stands and once padded so that it also
    // decrypts under the key.
    for (bool passing : {false, true}) {
        SCOPED_TRACE(passing ? "passing for cipher text" : "no cipher text");
        const std::string plain = "player = {id = \"local:tester\", alias = \"Tester\"}\nscores = {A = 77}\n";
        // Written as plain text, not through writeSavedFile.
        user.write(STATE_FILE, passing ? passingForCipherText(plain) : plain);
        // The first start reads the plain text and writes it encrypted; the second reads that
        // encrypted file.
        for (int start = 0; start < 2; ++start) {
            std::unique_ptr<LocalGameService> service = open();
            EXPECT_NE(std::string::npos, readSavedFile(STATE_FILE).find("A = 77")) << "encrypted at once";
            EXPECT_EQ("ok", signIn(*service));
            EXPECT_EQ("Tester", std::string(service->localPlayer().alias.c_str()));
            EXPECT_EQ("| 1:1:77", scores(*service, "A", 2, 1));
        }
        // Neither start kept a copy aside.
        EXPECT_TRUE(user.filesStartingWith(std::string(STATE_FILE) + ".").empty());

        // The damaged text lacks its closing brace. Even when it decrypts, the reason reported
        // must be the Lua one.
        const std::string damaged = passing ? passingForCipherText("scores = {A = 5") : "scores = {A = 5";
        user.write(STATE_FILE, damaged);
        testing::internal::CaptureStderr();
        std::unique_ptr<LocalGameService> service = open();
        const std::string reported = testing::internal::GetCapturedStderr();
        const std::vector<std::string> aside = user.filesStartingWith(std::string(STATE_FILE) + ".unreadable-");
        ASSERT_EQ(1u, aside.size());
        EXPECT_EQ("kivo: " + user.file(STATE_FILE) +
                      " cannot be read (Data text gameservice.lua is not table text: it ends early on line 1): kept "
                      "as " +
                      aside[0] + ", and the game starts it afresh\n",
                  reported);
        EXPECT_EQ(damaged, TempDir::read(aside[0]));
        // The copy is removed so that the next pass finds exactly one.
        std::filesystem::remove(aside[0]);
    }
}

// A plain state that stores nil to keys its table lacks, the table full,
// makes the interpreter rehash it at every store, counting its 16,384
// items each time: read, its 40,000 stores would hold the game's start for
// seconds. It is refused before it runs, kept aside with the reason, and
// the service starts afresh.
TEST_F(LocalGameServiceTest, APlainStateThatRehashesAtEveryStoreIsKeptAside) {
    // The player line is sound; only the scores part, with 16384 items and 40000 stores, gets the
    // state refused.
    user.write(STATE_FILE, "player = {id = \"local:tester\", alias = \"Tester\"}\n" +
                               testsupport::emptiedAsItFills("scores", 16384, 40000));
    testing::internal::CaptureStderr();
    std::unique_ptr<LocalGameService> service = open();
    const std::string reported = testing::internal::GetCapturedStderr();
    const std::vector<std::string> aside = user.filesStartingWith(std::string(STATE_FILE) + ".unreadable-");
    ASSERT_EQ(1u, aside.size());
    EXPECT_NE(std::string::npos, reported.find("(Data text gameservice.lua holds keys that crowd the interpreter's "
                                               "hash chains on line "))
        << reported;
    EXPECT_EQ("ok", signIn(*service));
    // The comma operator reports the score first and then loads it, so only the loaded text is
    // compared: the fresh state holds just 5.
    EXPECT_EQ("| 1:1:5", (reportScore(*service, "A", 5), scores(*service, "A", 2, 1)));
}

// The game once wrote a state of 1.3 MB that its next start refused: what it
// writes, it reads back. What it could not read back (text past the writer's
// 16 MiB) is never written, and the state stays as it was.
TEST_F(LocalGameServiceTest, WhatTheServiceWritesItReadsBack) {
    // Two names of 650000 bytes each take the written state past 1.3 MB.
    const std::string first(650000, 'a');
    const std::string second(650000, 'b');
    {
        std::unique_ptr<LocalGameService> service = open();
        signIn(*service);
        EXPECT_EQ("ok", reportScore(*service, first.c_str(), 1));
        EXPECT_EQ("ok", reportScore(*service, second.c_str(), 2));
        // A name of 16 MiB alone passes the writer's limit, so that report fails, and the file
        // keeps the two earlier scores.
        EXPECT_EQ("failed", reportScore(*service, std::string(16 << 20, 'c').c_str(), 3));
    }
    // The file passes 1.3 MB, yet the next start reads it, and nothing is kept aside.
    EXPECT_LT(1300000u, std::filesystem::file_size(user.file(STATE_FILE)));
    std::unique_ptr<LocalGameService> service = open();
    signIn(*service);
    EXPECT_EQ("| 1:1:1", scores(*service, first.c_str(), 2, 1));
    EXPECT_EQ("| 1:1:2", scores(*service, second.c_str(), 2, 1));
    EXPECT_TRUE(user.filesStartingWith(std::string(STATE_FILE) + ".").empty());
}

TEST_F(LocalGameServiceTest, ScoresKeepSixtyFourBits) {
    std::unique_ptr<LocalGameService> service = open();
    signIn(*service);
    // 3000000000 lies past the int maximum of 2147483647, so any 32-bit step on its way would
    // change it.
    EXPECT_EQ("ok", reportScore(*service, "A", 3000000000LL));
    EXPECT_EQ("| 1:1:3000000000", scores(*service, "A", 2, 1));
}

TEST_F(LocalGameServiceTest, TheViewsAndErrorAlertsAreShownAsTexts) {
    std::unique_ptr<LocalGameService> service = open();
    signIn(*service);
    const std::string alias = service->localPlayer().alias.c_str();
    reportScore(*service, "B", 250);
    reportAchievement(*service, "a2", 50);
    service->showView(GameService::VIEW_LEADERBOARDS);
    service->showView(GameService::VIEW_ACHIEVEMENTS);
    service->showErrorAlert("The service is asleep");
    // A board without a score shows '-', each achievement its percent, and the alert comes under
    // the title 'Game service'.
    EXPECT_EQ((std::vector<std::string>{"Leaderboards of " + alias + "|Board A: -\nBoard B: 250\n",
                                        "Achievements of " + alias + "|Title a1: 0%\nTitle a2: 50%\n",
                                        "Game service|The service is asleep"}),
              shown);
}

TEST_F(LocalGameServiceTest, TheCatalogueKeepsThePagesOrderAndShowsThePlayersLanguage) {
    start();
    // Titles keep their listed order. 'not a pair' and the pair with a numeric id are skipped.
    // extra, which is not in titles, comes last with its own name as its title.
    run("leaderboards = {total = 'T', extra = 'X', titles = {{'L4', 'LEVEL_4'}, {'L1', 'LEVEL_1'}, {'D', 'DAILY'}, "
        "                                       {'L3', 'LEVEL_3'}, {'L2', 'LEVEL_2'}, 'not a pair', {'T', 'TOTAL'}}} "
        "achievements = {first = 'a5', titles = {{'a5', 'FIVE'}, {'a3', 'THREE'}, {3, 'NUMBER'}, {'a1', 'ONE'}, "
        "                                         {'a4', 'FOUR'}, {'a2', 'TWO'}}}");
    const LocalGameService::Catalogue listed = LocalGameService::catalogueOf(game());
    // Three texts are translated, with {0} taking the player's alias. Any other id comes back as
    // 'de ' and the id, so every translated title shows.
    const std::map<std::string, std::string> german = {{"SERVICE_SCORES", "Bestenliste von {0}"},
                                                       {"SERVICE_AWARDS", "Erfolge von {0}"},
                                                       {"SERVICE_ERROR", "Spieldienst"}};
    LocalGameService service(
        STATE_FILE, saves, listed,
        [this](const lang::String& title, const lang::String& text) {
            shown.push_back(std::string(title.c_str()) + "|" + text.c_str());
        },
        [&](const lang::String& id) {
            const auto text = german.find(id.c_str());
            return text != german.end() ? lang::String(text->second.c_str()) : lang::String("de ") + id;
        });
    signIn(service);
    const std::string alias = service.localPlayer().alias.c_str();
    reportScore(service, "L1", 70);
    reportAchievement(service, "a1", 100);
    service.showView(GameService::VIEW_LEADERBOARDS);
    service.showView(GameService::VIEW_ACHIEVEMENTS);
    service.showErrorAlert("Offline");
    EXPECT_EQ(
        (std::vector<std::string>{
            "Bestenliste von " + alias +
                "|de LEVEL_4: -\nde LEVEL_1: 70\nde DAILY: -\nde LEVEL_3: -\nde LEVEL_2: -\nde TOTAL: -\nde extra: -\n",
            "Erfolge von " + alias + "|de FIVE: 0%\nde THREE: 0%\nde ONE: 100%\nde FOUR: 0%\nde TWO: 0%\n",
            "Spieldienst|Offline"}),
        shown);
    std::string titles;
    // The categories keep the view's order and translated titles.
    service.loadCategories([&](const Error&, const lang::Array<GameService::Category>& categories) {
        for (int i = 0; i < categories.size(); ++i)
            titles += std::string(categories[i].identifier.c_str()) + "=" + categories[i].title.c_str() + ";";
    });
    EXPECT_EQ("L4=de LEVEL_4;L1=de LEVEL_1;D=de DAILY;L3=de LEVEL_3;L2=de LEVEL_2;T=de TOTAL;X=de extra;", titles);
}

TEST_F(LocalGameServiceTest, AChangeThatCannotBeWrittenFailsItsRequestAndTheNextWritesIt) {
    std::unique_ptr<LocalGameService> service = open();
    {
        // While the limit of 16 bytes holds, the state cannot be written, yet sign-in still
        // succeeds.
        testsupport::FileSizeLimit full(16);
        EXPECT_EQ("ok", signIn(*service)) << "the player is known for this run";
        EXPECT_EQ("failed", reportScore(*service, "A", 7));
    }
    // This write also saves A's 7, which was kept in memory when its own write failed.
    EXPECT_EQ("ok", reportScore(*service, "B", 9));
    service = open();
    signIn(*service);
    EXPECT_EQ("| 1:1:7", scores(*service, "A", 2, 1));
    EXPECT_EQ("| 1:1:9", scores(*service, "B", 2, 1));
}

} // namespace

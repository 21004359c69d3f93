/*
 * Drives GameCenter over FakeGameService inside a started game and checks two logs: the service's
 * request log and the scripts' global log. The test itself calls the service's answers. Their
 * effects reach the Lua tables and callbacks only after the game's completion queue runs, which
 * settle does round by round. The tests cover sign-in, loading leaderboards and achievements,
 * posting scores and achievements, view probes, failing script callbacks and what happens once the
 * client is gone. The GameCenterErrors rows map error codes on each kind of request to their
 * effects.
 */
#include <GameLua.h>
#include <gamecore/GameCenter.h>

#include "game_core/FakeGameService.h"
#include "game_core/GameFixture.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using gamecore::GameCenter;
using gamecore::GameService;

namespace {

using Error = GameService::Error;

// Builds the category list that a loadCategories completion delivers. Identifiers may repeat.
lang::Array<GameService::Category> categories(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    lang::Array<GameService::Category> list;
    for (const auto& pair : pairs) {
        GameService::Category category;
        category.identifier = pair.first;
        category.title = pair.second;
        list.add(category);
    }
    return list;
}

// A score entry with only player, rank and value set.
GameService::Score score(const char* player, int rank, int64_t value) {
    GameService::Score s;
    s.playerID = player;
    s.rank = rank;
    s.value = value;
    return s;
}

// A game object with a client on the fake service, and scripts whose
// game-service callbacks write their names to the global "log".
class GameCenterTest : public GameFixture {
protected:
    // Each callback only appends its name to log, so the order of the client's script calls can be
    // compared as one string.
    GameCenterTest() {
        start();
        run("log = '' "
            "function enableGameCenter() log = log .. 'enable;' end "
            "function disableGameCenter() log = log .. 'disable;' end "
            "function hideLoadingInitGameCenter() log = log .. 'hideInit;' end "
            "function hideLoadingLeaderboards() log = log .. 'hideLeaderboards;' end "
            "function hideLoadingAchievements() log = log .. 'hideAchievements;' end "
            "function showAchievementPopUp() log = log .. 'popUp;' end "
            "function setIndicatorPositions() log = log .. 'indicators;' end");
        // The fixture keeps a raw pointer to the service and never deletes it itself. Building
        // GameCenter on it registers an observer, which is the log's first entry.
        service = new FakeGameService;
        client = std::make_unique<GameCenter>(&game(), service);
    }
    ~GameCenterTest() override { client.reset(); }

    // Runs the completion queue until it is empty, as frames would.
    void settle() {
        // A completion may post another, which runs only on the next round, so several rounds are
        // run. The cap of 100 stops an endless chain from hanging the test, and the expectation
        // after the loop then reports it.
        for (int frame = 0; frame < 100 && !game().completions().empty(); ++frame)
            game().completions().run();
        EXPECT_TRUE(game().completions().empty());
    }

    // Signs the player in; the category and description loads stay open.
    void signIn() {
        // Calling the observer directly, without answering authenticate, is enough to sign in once
        // the queue has run.
        service->signIn("p1", "Alice");
        settle();
        // Both logs are cleared so a test sees only what follows. The category and description
        // loads of the sign-in stay queued in their deques.
        service->log.clear();
        run("log = ''");
    }

    // Signs in and loads the categories A and B, each with its top entry.
    void signInWithLeaderboards() {
        signIn();
        FakeGameService::complete(service->categoryLoads, Error(), categories({{"A", "Alpha"}, {"B", "Beta"}}));
        settle();
        // Each category has asked for its top entry; every one is answered with no entries.
        while (!service->scoreLoads.empty())
            FakeGameService::complete(service->scoreLoads, Error(), lang::Array<GameService::Score>(),
                                      GameService::Leaderboard());
        settle();
        service->log.clear();
    }

    FakeGameService* service;
    std::unique_ptr<GameCenter> client;
};

TEST_F(GameCenterTest, SignInBuildsTheTablesThenCallsTheScriptsInOrder) {
    EXPECT_EQ("observe;", service->log);
    client->firstInit();
    FakeGameService::complete(service->authentications, Error());
    service->signIn("p1", "Alice");
    // Neither answer has touched the scripts yet: their work is waiting in the completion queue.
    EXPECT_EQ("", evaluate("log")) << "nothing inside the request";
    EXPECT_EQ("nil", evaluate("gameCenter"));

    settle();
    EXPECT_EQ("enable;hideInit;", evaluate("log"));
    EXPECT_EQ("true", evaluate("gameCenterEnabled"));
    EXPECT_EQ("p1", evaluate("gameCenter.localPlayerID"));
    EXPECT_EQ("Alice", evaluate("gameCenter.localPlayerAlias"));
    EXPECT_EQ("true", evaluate("gameCenter.leaderboards.loading"));
    EXPECT_EQ("true", evaluate("gameCenter.achievements.loading"));
    // After settling, the client has asked for the categories and the achievement descriptions;
    // both stay unanswered here.
    EXPECT_EQ("observe;authenticate;loadCategories;loadAchievementDescriptions;", service->log);
}

TEST_F(GameCenterTest, TheFrameStepRunsTheCompletionsFirst) {
    run("enableMenuParticles = false function update() log = log .. 'update;' end");
    service->signIn("p1", "Alice");
    // update runs the pending completions before the script's update, so enable and hideInit come
    // first in the log.
    game().update(1.0f / 30);
    EXPECT_EQ("enable;hideInit;update;", evaluate("log"));
}

TEST_F(GameCenterTest, CategoriesLoadTheirTopEntryAndThePlayersRank) {
    signIn();
    // A repeated identifier keeps a single table, holding the last title.
    FakeGameService::complete(service->categoryLoads, Error(), categories({{"A", "Alpha"}, {"A", "First"}}));
    settle();
    EXPECT_EQ("false", evaluate("gameCenter.leaderboards.loading"));
    EXPECT_EQ("First", evaluate("gameCenter.leaderboards.A.title")) << "a repeated category keeps its last title";
    EXPECT_EQ("false", evaluate("gameCenter.leaderboards.A.posted"));
    EXPECT_EQ("true", evaluate("gameCenter.leaderboards.A.loading"));
    // Each category asks for one entry, starting at rank 1.
    EXPECT_EQ("loadScores(A,1,1);", service->log);

    GameService::Leaderboard leaderboard;
    leaderboard.maxRange = 40;
    leaderboard.localRank = 7;
    // Only the low 32 bits reach the tables. 0x100000005 gives 5, and 0x1FFFFFFFF gives all ones,
    // which is -1 as a signed 32-bit number.
    leaderboard.localValue = 0x100000005LL;
    lang::Array<GameService::Score> scores;
    scores.add(score("p2", 1, 0x1FFFFFFFFLL));
    FakeGameService::complete(service->scoreLoads, Error(), scores, leaderboard);
    settle();
    EXPECT_EQ("false", evaluate("gameCenter.leaderboards.A.loading"));
    EXPECT_EQ("40 7 5", evaluate("gameCenter.leaderboards.A.range .. ' ' .. gameCenter.leaderboards.A.localRank .. "
                                 "' ' .. gameCenter.leaderboards.A.localScore"));
    EXPECT_EQ("p2 1 -1", evaluate("gameCenter.leaderboards.A[1].playerID .. ' ' .. gameCenter.leaderboards.A[1].rank "
                                  ".. ' ' .. gameCenter.leaderboards.A[1].score"))
        << "the low 32 bits of the value";
    // The alias, formatted value and category of the entry all come out empty.
    EXPECT_EQ("", evaluate("gameCenter.leaderboards.A[1].alias .. gameCenter.leaderboards.A[1].formattedValue .. "
                           "gameCenter.leaderboards.A[1].category"));
    // Without gameCenter.safeToRefresh set, the load did not call setIndicatorPositions. Once it
    // is set below, the range load does.
    EXPECT_EQ("", evaluate("log")) << "not safe to refresh";

    // A range of its own: the entries land under their ranks, the others stay.
    run("gameCenter.safeToRefresh = true getLeaderboardScoresForRange('A', 5.9, 2.2)");
    EXPECT_EQ("loadScores(A,1,1);loadScores(A,5,2);", service->log);
    scores.clear();
    scores.add(score("p3", 5, 90));
    scores.add(score("p4", 6, 80));
    FakeGameService::complete(service->scoreLoads, Error(), scores, leaderboard);
    settle();
    // Entries land at the index of their rank. A[1] from the first load stays, and index 2 stays
    // empty.
    EXPECT_EQ("p2 p3 p4 nil", evaluate("gameCenter.leaderboards.A[1].playerID .. ' ' .. "
                                       "gameCenter.leaderboards.A[5].playerID .. ' ' .. "
                                       "gameCenter.leaderboards.A[6].playerID .. ' ' .. "
                                       "_G.tostring(gameCenter.leaderboards.A[2])"));
    EXPECT_EQ("indicators;", evaluate("log"));

    // No entries in the range, or a failure: nothing reaches the tables.
    run("log = '' getLeaderboardScoresForRange('A', 100, 10) getLeaderboardScoresForRange('A', 1, 1)");
    FakeGameService::complete(service->scoreLoads, Error(), lang::Array<GameService::Score>(), leaderboard);
    FakeGameService::complete(service->scoreLoads, FakeGameService::error(1), scores, leaderboard);
    settle();
    EXPECT_EQ("true", evaluate("gameCenter.leaderboards.A.loading"));
    EXPECT_EQ("", evaluate("log"));

    // No request goes out for a category that has no table.
    run("getLeaderboardScoresForRange('unknown', 1, 1)");
    EXPECT_EQ("loadScores(A,1,1);loadScores(A,5,2);loadScores(A,100,10);loadScores(A,1,1);", service->log)
        << "a category without its table asks nothing";
}

TEST_F(GameCenterTest, AchievementsTakeTheirDescriptionsThenTheProgress) {
    signIn();
    lang::Array<GameService::AchievementDescription> descriptions;
    for (const char* id : {"a1", "a2"}) {
        GameService::AchievementDescription d;
        d.identifier = id;
        d.title = std::string("Title ").append(id).c_str();
        d.achievedDescription = std::string("Done ").append(id).c_str();
        descriptions.add(d);
    }
    // The descriptions fill title and achievedText for each identifier, and only then is the
    // progress requested.
    FakeGameService::complete(service->descriptionLoads, Error(), std::make_optional(descriptions));
    settle();
    EXPECT_EQ("Title a2|Done a2", evaluate("gameCenter.achievements.a2.title .. '|' .. "
                                           "gameCenter.achievements.a2.achievedText"));
    EXPECT_EQ("true", evaluate("gameCenter.achievements.loading")) << "the progress comes next";
    EXPECT_EQ("loadAchievements;", service->log);

    lang::Array<GameService::AchievementProgress> progress;
    for (const char* id : {"a1", "unknown"}) {
        GameService::AchievementProgress p;
        p.identifier = id;
        p.completed = true;
        p.hidden = true;
        p.percentComplete = 100;
        progress.add(p);
    }
    // Progress for an identifier that had no description is dropped. a2 received no progress, so
    // it has no completed field.
    FakeGameService::complete(service->progressLoads, Error(), std::make_optional(progress));
    settle();
    EXPECT_EQ("true true 100 nil", evaluate("_G.tostring(gameCenter.achievements.a1.completed) .. ' ' .. "
                                            "_G.tostring(gameCenter.achievements.a1.hidden) .. ' ' .. "
                                            "gameCenter.achievements.a1.percentComplete .. ' ' .. "
                                            "_G.tostring(gameCenter.achievements.unknown)"));
    EXPECT_EQ("nil", evaluate("gameCenter.achievements.a2.completed"));
    EXPECT_EQ("false", evaluate("gameCenter.achievements.loading"));
}

TEST_F(GameCenterTest, NoListLeavesTheAchievementsLoading) {
    signIn();
    // A failure with no list asks for no progress, so achievements keep loading set to true.
    FakeGameService::complete(service->descriptionLoads, FakeGameService::error(1),
                              std::optional<lang::Array<GameService::AchievementDescription>>());
    settle();
    EXPECT_EQ("", service->log);
    EXPECT_EQ("true", evaluate("gameCenter.achievements.loading"));
}

TEST_F(GameCenterTest, ScoresArePostedOncePerSignInAndAgainAfterAFailure) {
    signInWithLeaderboards();
    // 12.9 is sent as 12. The call for B with true as its third argument sends nothing.
    run("postHighscore('A', 12.9, false) postHighscore('A', 13, false) postHighscore('B', 5, true)");
    EXPECT_EQ("reportScore(A,12);reportScore(A,13);", service->log) << "both sent before the first report ends";
    // Reports are answered in order. The first fails and leaves posted false; the second succeeds
    // and sets it.
    FakeGameService::complete(service->scoreReports, FakeGameService::error(1));
    settle();
    EXPECT_EQ("false", evaluate("gameCenter.leaderboards.A.posted"));
    FakeGameService::complete(service->scoreReports, Error());
    settle();
    EXPECT_EQ("true", evaluate("gameCenter.leaderboards.A.posted"));

    service->log.clear();
    // Once A is posted, further posts to it send nothing, and neither do posts to a category
    // without a table.
    run("postHighscore('A', 20, false) postHighscore('unknown', 20, false)");
    EXPECT_EQ("", service->log);
    // Truncated to 64 bits.
    run("postHighscore('B', 3e9, false) postHighscore('B', 1e30, false) postHighscore('B', -1/0, false) "
        "postHighscore('B', 0/0, false)");
    // The conversion to 64 bits saturates. 3e9 passes whole, 1e30 and minus infinity become the
    // largest and smallest values, and NaN becomes 0. B was never marked posted, so all four are
    // sent.
    EXPECT_EQ("reportScore(B,3000000000);reportScore(B,9223372036854775807);reportScore(B,-9223372036854775808);"
              "reportScore(B,0);",
              service->log);

    // A new sign-in starts every leaderboard unposted.
    service->signOut();
    // Signing out calls disable and hideInit and resets gameCenterEnabled and localPlayerID, but
    // leaves the tables as they were.
    settle();
    EXPECT_EQ("disable;hideInit;", evaluate("log"));
    EXPECT_EQ("false 0", evaluate("_G.tostring(gameCenterEnabled) .. ' ' .. localPlayerID"));
    EXPECT_EQ("true", evaluate("gameCenter.leaderboards.A.posted")) << "the table stays at sign-out";
    service->log.clear();
    run("postHighscore('B', 1, false)");
    EXPECT_EQ("", service->log) << "signed out";
    // Signing in again resets posted on every leaderboard.
    signInWithLeaderboards();
    EXPECT_EQ("false", evaluate("gameCenter.leaderboards.A.posted"));
    run("postHighscore('A', 20, false)");
    EXPECT_EQ("reportScore(A,20);", service->log);
}

TEST_F(GameCenterTest, APostedTotalScoreOfTheEditionLoadsItsTopEntryAgain) {
    signInWithLeaderboards();
    // leaderboards names the category that holds the total score: totalScoreEpisode7 for the full
    // edition, liteTotalScoreEpisode4 for the lite one.
    run("isLiteVersion = false leaderboards = {totalScoreEpisode7 = 'A', liteTotalScore = 'B'}");
    run("postHighscore('A', 1, false) postHighscore('B', 1, false)");
    service->log.clear();
    FakeGameService::complete(service->scoreReports, Error());
    FakeGameService::complete(service->scoreReports, Error());
    settle();
    // After a successful post, only the category named for the edition that isLiteVersion selects
    // reloads its top entry.
    EXPECT_EQ("loadScores(A,1,1);", service->log) << "B is the lite edition's";
    EXPECT_EQ("true", evaluate("gameCenter.leaderboards.B.posted"));

    // The last of the lite edition's five.
    run("isLiteVersion = true leaderboards = {liteTotalScoreEpisode4 = 'B'} gameCenter.leaderboards.B.posted = false "
        "postHighscore('B', 2, false)");
    service->log.clear();
    FakeGameService::complete(service->scoreReports, Error());
    settle();
    EXPECT_EQ("loadScores(B,1,1);", service->log);

    // A string in isLiteVersion selects neither edition, so no reload follows.
    run("isLiteVersion = 'no' gameCenter.leaderboards.A.posted = false postHighscore('A', 1, false)");
    service->log.clear();
    FakeGameService::complete(service->scoreReports, Error());
    settle();
    EXPECT_EQ("", service->log) << "an edition flag that is no boolean";
}

TEST_F(GameCenterTest, OnlyAnAchievementNotYetCompletedIsUnlocked) {
    signIn();
    run("gameCenter.achievements.done = {completed = true} gameCenter.achievements.open = {completed = false} "
        "gameCenter.achievements.fresh = {}");
    // Only open and fresh are reported. done is already completed and unknown has no table, while
    // a missing completed field counts as not completed.
    run("unlockAchievement('done', 'x') unlockAchievement('unknown', 'x') unlockAchievement('open', 'x') "
        "unlockAchievement('fresh', 'x')");
    EXPECT_EQ("reportAchievement(open,100.000000);reportAchievement(fresh,100.000000);", service->log);

    // open's report fails, so it stays uncompleted. fresh's report succeeds, so fresh is marked
    // completed and named in showPopUpID before the pop-up callback runs.
    FakeGameService::complete(service->achievementReports, FakeGameService::error(1));
    FakeGameService::complete(service->achievementReports, Error());
    settle();
    EXPECT_EQ("popUp;", evaluate("log"));
    EXPECT_EQ("fresh true false", evaluate("gameCenter.achievements.showPopUpID .. ' ' .. "
                                           "_G.tostring(gameCenter.achievements.fresh.completed) .. ' ' .. "
                                           "_G.tostring(gameCenter.achievements.open.completed)"));
}

TEST_F(GameCenterTest, ViewsFollowTheirProbeAndTheOrientationReachesTheService) {
    signIn();
    // Each view first probes with a category load. The view is shown and its hide callback run
    // only once that probe is answered.
    run("showLeaderboards() showAchievements()");
    FakeGameService::complete(service->categoryLoads, Error(), categories({})); // from the sign-in
    FakeGameService::complete(service->categoryLoads, Error(), categories({}));
    FakeGameService::complete(service->categoryLoads, Error(), categories({}));
    settle();
    EXPECT_EQ("hideLeaderboards;hideAchievements;", evaluate("log"));
    EXPECT_EQ("loadCategories;loadCategories;leaderboardView;achievementView;", service->log);

    // The orientation reaches the service at once, without going through the completion queue.
    client->setOrientation(1);
    EXPECT_EQ("loadCategories;loadCategories;leaderboardView;achievementView;orientation(1);", service->log);
}

TEST_F(GameCenterTest, NothingIsAskedWhileNoPlayerIsSignedIn) {
    // With nobody signed in, the gameCenter table was never built, and none of these calls asks
    // the service or calls a script.
    run("showLeaderboards() showAchievements() getLeaderboardScoresForPlayers()");
    client->postHighscore("A", 1);
    client->unlockAchievement("a", 100);
    client->getLeaderboardScoresForRange("A", 1, 1);
    client->loadLeaderboardCategories();
    client->loadAchievementMetaData();
    client->loadAchievements();
    client->enableGameCenter();
    settle();
    EXPECT_EQ("observe;", service->log);
    EXPECT_EQ("", evaluate("log"));
    // The script API itself fails on the missing table, with this message.
    EXPECT_EQ("Tried to get value gameCenter from table, but type was NIL instead of TABLE",
              errorOf("getLeaderboardScoresForRange('A', 1, 1)"));
}

TEST_F(GameCenterTest, AFailingScriptCallbackIsReportedAndTheGameGoesOn) {
    // The failing callback does not stop the sign-in. gameCenterEnabled is still set, and later
    // completions still fill the tables.
    run("function enableGameCenter() _G.error('broken') end");
    service->signIn("p1", "Alice");
    settle();
    EXPECT_EQ("true", evaluate("gameCenterEnabled"));
    FakeGameService::complete(service->categoryLoads, Error(), categories({{"A", "Alpha"}}));
    settle();
    EXPECT_EQ("Alpha", evaluate("gameCenter.leaderboards.A.title"));

    // Tables the scripts replaced end that completion only.
    run("gameCenter = 5");
    lang::Array<GameService::Score> scores;
    scores.add(score("p2", 1, 1));
    // With gameCenter replaced by a number, this answer ends without effect, and the sign-out
    // completion queued after it still runs.
    FakeGameService::complete(service->scoreLoads, Error(), scores, GameService::Leaderboard());
    service->signOut();
    settle();
    // Only the sign-out's calls are in the log: the sign-in's hideInit did not run after
    // enableGameCenter failed.
    EXPECT_EQ("disable;hideInit;", evaluate("log"));
}

TEST_F(GameCenterTest, CompletionsStopWithTheClient) {
    service->signIn("p1", "Alice");
    // The sign-in's completion is already queued when the client is destroyed. It must not run,
    // and the script entry points must still be callable afterwards.
    client.reset();
    settle();
    EXPECT_EQ("nil", evaluate("gameCenter"));
    run("initGameCenter() showLeaderboards()");
}

TEST_F(GameCenterTest, AnUnavailableServiceIsNotObserved) {
    // The fixture's client is replaced by one built on a service that reports itself unavailable.
    // Such a client never registers an observer.
    client.reset();
    service = new FakeGameService;
    service->available = false;
    client = std::make_unique<GameCenter>(&game(), service);
    EXPECT_FALSE(client->isGameCenterAvailable());
    EXPECT_EQ("", service->log);
}

// The request a row answers with an error: the silent sign-in, the explicit sign-in or the
// leaderboard view's probe.
enum Request { REQUEST_FIRST_INIT, REQUEST_INIT, REQUEST_LEADERBOARD_VIEW };

struct ErrorRow {
    const char* name;
    Request request;
    // Error code given to the failing completion, together with the description "No network".
    int code;
    // The service's log after the failure, the scripts' log and "gameCenterSupported".
    const char* serviceLog;
    const char* scriptLog;
    const char* supported;
};

class GameCenterErrors : public GameCenterTest, public testing::WithParamInterface<ErrorRow> {};

TEST_P(GameCenterErrors, HaveTheirEffect) {
    const ErrorRow& row = GetParam();
    run("gameCenterSupported = true");
    if (row.request == REQUEST_LEADERBOARD_VIEW) {
        // For the view rows the sign-in's own category load is answered first, so the failing
        // answer belongs to the probe.
        signIn();
        FakeGameService::complete(service->categoryLoads, Error(), categories({}));
        run("showLeaderboards()");
        FakeGameService::complete(service->categoryLoads, FakeGameService::error(row.code, "No network"),
                                  categories({}));
    } else {
        // Drops the constructor's observe entry, so the row's log starts with authenticate.
        service->log.clear();
        if (row.request == REQUEST_INIT)
            client->init();
        else
            client->firstInit();
        FakeGameService::complete(service->authentications, FakeGameService::error(row.code, "No network"));
    }
    settle();
    EXPECT_EQ(row.serviceLog, service->log);
    EXPECT_EQ(row.scriptLog, evaluate("log"));
    EXPECT_EQ(row.supported, evaluate("gameCenterSupported"));
}

// Code 16 stops observing, calls disable and sets gameCenterSupported false, whichever request it
// answers. Codes 2 and 7 change nothing. Code 3 shows an alert only for the explicit sign-in and
// the view probe. A failed view probe always calls hideLeaderboards.
INSTANTIATE_TEST_SUITE_P(
    GameCenter, GameCenterErrors,
    testing::Values(ErrorRow{"NotSupportedAtTheSilentSignIn", REQUEST_FIRST_INIT, 16, "authenticate;stopObserving;",
                             "disable;", "false"},
                    ErrorRow{"NotSupportedAtTheSignIn", REQUEST_INIT, 16, "authenticate;stopObserving;", "disable;",
                             "false"},
                    ErrorRow{"CancelledSignIn", REQUEST_INIT, 2, "authenticate;", "", "true"},
                    ErrorRow{"SignInInProgress", REQUEST_INIT, 7, "authenticate;", "", "true"},
                    ErrorRow{"OtherErrorAtTheSignIn", REQUEST_INIT, 3, "authenticate;alert(No network);", "", "true"},
                    ErrorRow{"OtherErrorAtTheSilentSignIn", REQUEST_FIRST_INIT, 3, "authenticate;", "", "true"},
                    ErrorRow{"OtherErrorOfTheViewProbe", REQUEST_LEADERBOARD_VIEW, 3,
                             "loadCategories;alert(No network);", "hideLeaderboards;", "true"},
                    ErrorRow{"NotSupportedAtTheViewProbe", REQUEST_LEADERBOARD_VIEW, 16,
                             "loadCategories;stopObserving;", "hideLeaderboards;disable;", "false"}),
    testsupport::RowName());

} // namespace

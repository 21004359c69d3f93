/*
 * Drives the Lua bindings for the news web view, video playback and alert boxes through a started
 * game fixture, checking both the script globals and the native side they reach. The news view is
 * one WebPanel: its script calls do nothing until createTolvuNews, a second create is ignored, and
 * a load counts as done only after delivery and only for an exact page title. The video and alert
 * tests compare a RecordingHost, which lists platform calls, against no host, where the game keeps
 * running or the scripts draw the popup.
 */
#include <GameLua.h>

#include "game_core/GameFixture.h"
#include "support/LoopbackHttpServer.h"
#include "support/RecordingHost.h"
#include "support/WaitUntil.h"

#include <pf/WebPanel.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using gamecore::GameLua;

namespace {

using pf::WebPanel;
using testsupport::LoopbackHttpServer;

class NewsTest : public GameFixture {
protected:
    NewsTest() { start(); }

    // Hands out finished loads, as the main loop does, until none runs.
    static bool deliverLoads() {
        // Returns false if loads are still running when the wait gives up. Otherwise it delivers
        // once more, so no finished load stays queued.
        if (!testsupport::waitUntil([] { return WebPanel::loadsRunning() == 0; }, WebPanel::deliverLoads))
            return false;
        WebPanel::deliverLoads();
        return true;
    }
};

TEST_F(NewsTest, OneViewAtATimeAndItsMethodsDoNothingWithoutIt) {
    // With no view yet, every news call leaves the globals as they were: tolvuNewsIsShown keeps
    // its script value and no panel is made.
    run("tolvuNewsIsShown = 'untouched' "
        "showTolvuNews() hideTolvuNews() loadTolvuNewsContent('http://127.0.0.1:1/') reloadTolvuNewsContent() "
        "destroyTolvuNews()");
    EXPECT_EQ("untouched", evaluate("tolvuNewsIsShown"));
    EXPECT_EQ("nil", evaluate("tolvuNewsURLIsLoaded"));
    EXPECT_TRUE(WebPanel::panels().empty());

    // The second create is ignored. The frame shows 10.9 and 200.7 cut down to 10 and 200.
    run("createTolvuNews(10.9, 20, 300, 200.7) createTolvuNews(0, 0, 5, 5)");
    ASSERT_EQ(1u, WebPanel::panels().size()) << "the first view stays";
    // The panel holds the rectangle, truncated.
    const WebPanel::Rect& frame = WebPanel::panels()[0]->frame();
    EXPECT_EQ(10, frame.x);
    EXPECT_EQ(20, frame.y);
    EXPECT_EQ(300, frame.width);
    EXPECT_EQ(200, frame.height);

    // Show and hide set both the shown flag and the panel's alpha, to 1 or 0.
    run("showTolvuNews()");
    EXPECT_EQ("true", evaluate("tolvuNewsIsShown"));
    EXPECT_EQ(1, WebPanel::panels()[0]->alpha());
    run("hideTolvuNews()");
    EXPECT_EQ("false", evaluate("tolvuNewsIsShown"));
    EXPECT_EQ(0, WebPanel::panels()[0]->alpha());

    // Destroy removes the panel but leaves tolvuNewsIsShown true, and a later create makes a new
    // panel.
    run("showTolvuNews() destroyTolvuNews()");
    EXPECT_TRUE(WebPanel::panels().empty());
    EXPECT_EQ("true", evaluate("tolvuNewsIsShown")) << "kept across a destroy";
    run("createTolvuNews(0, 0, 5, 5)");
    EXPECT_EQ(1u, WebPanel::panels().size());
}

TEST_F(NewsTest, OnlyAPageTitledExactlyAsTheNewsPageCountsAsLoaded) {
    LoopbackHttpServer server;
    const std::string marker = GameLua::NEWS_TITLE;
    // The title is 18 characters long, so the shorter-title row drops exactly its last character.
    ASSERT_EQ(18u, marker.size());
    const struct {
        const char* name;
        LoopbackHttpServer::Reply reply;
        const char* loaded;
    } rows[] = {
        {"news page", LoopbackHttpServer::ok("<html><title>" + marker + "</title>"), "true"},
        {"longer title", LoopbackHttpServer::ok("<title>" + marker + "!</title>"), "false"},
        {"shorter title", LoopbackHttpServer::ok("<title>" + marker.substr(0, 17) + "</title>"), "false"},
        {"no title", LoopbackHttpServer::ok("<p>news</p>"), "false"},
        {"not found", LoopbackHttpServer::whole("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"), "false"},
    };
    run("createTolvuNews(0, 0, 100, 100)");
    const std::string url = server.url("/news.html");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Every load starts from a page that counted as loaded.
        server.push(LoopbackHttpServer::ok("<title>" + marker + "</title>"));
        run("loadTolvuNewsContent('" + url + "')");
        ASSERT_TRUE(deliverLoads());
        ASSERT_EQ("true", evaluate("tolvuNewsURLIsLoaded"));

        // The reload is served this row's reply, after a first load that counted as loaded.
        server.push(row.reply);
        run("reloadTolvuNewsContent()");
        EXPECT_EQ("false", evaluate("tolvuNewsURLIsLoaded")) << "until the page reports back";
        ASSERT_TRUE(deliverLoads());
        // Only the exact title gives true. A title one character longer or shorter, no title, or a
        // 404 all leave it false.
        EXPECT_EQ(row.loaded, evaluate("tolvuNewsURLIsLoaded"));
    }
    // The game opens links itself; one that cannot be opened is left to the scripts.
    EXPECT_FALSE(game().onLinkClicked("gopher://example.com/", nullptr));
    EXPECT_EQ("gopher://example.com/", evaluate("tolvuNewsLinkNotOpened"));
    run("destroyTolvuNews()");
}

class VideoTest : public GameFixture {
protected:
    VideoTest() { start(); }
};

TEST_F(VideoTest, PlayingStopsTheLoopAndTheSoundUntilTheEnd) {
    // While the RecordingHost exists, the platform calls go to it and are listed in calls.
    testsupport::RecordingHost platform;
    run("playVideo('intro.m4v')");
    // The movie path is resolved against the data directory. Playing stops updates and audio until
    // endMovies restarts both, in the same order.
    EXPECT_EQ(std::vector<std::string>{"present " + data.path() + "/intro.m4v"}, platform.calls);
    EXPECT_EQ("stopUpdate;activateAudio(false);", host.log);
    platform.endMovies();
    EXPECT_EQ("stopUpdate;activateAudio(false);startUpdate;activateAudio(true);", host.log);
}

TEST_F(VideoTest, AVideoThatCannotPlayLeavesTheGameRunning) {
    // No shell: the platform plays no movie.
    run("playVideo('intro.m4v')");
    // The host log stays empty because updates and audio are never stopped.
    EXPECT_EQ("", host.log);
}

class AlertTest : public GameFixture {
protected:
    AlertTest() {
        start();
        // Replaces showSystemPopup with a version that appends "title/text;" to popups, so each
        // call leaves a trace.
        run("popups = '' function showSystemPopup(title, text) popups = popups .. title .. '/' .. text .. ';' end");
    }
};

TEST_F(AlertTest, AnAlertShownCallsNoScript) {
    testsupport::RecordingHost platform;
    run("showAlertBox('News', 'Level 3 is out')");
    // The shown alert carries a single Ok button, and the script popup is never called.
    EXPECT_EQ(std::vector<std::string>{"alert News: Level 3 is out [Ok]"}, platform.calls);
    EXPECT_EQ("", evaluate("popups"));
}

TEST_F(AlertTest, AnAlertThatCannotBeShownLetsTheScriptsDrawThePopup) {
    // No shell: no alert can be shown.
    run("showAlertBox('News', 'Level 3 is out')");
    // Exactly one popup call, with the title and text passed through unchanged.
    EXPECT_EQ("News/Level 3 is out;", evaluate("popups"));
}

} // namespace

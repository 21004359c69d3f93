#include "GameRun.h"
#include "Scripts.h"

#include "support/LoopbackHttpServer.h"
#include "support/Pixels.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <pf/WebPanel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using e2etest::GameRun;
using testsupport::LoopbackHttpServer;

namespace {

// Per channel, as the other golden frames of the game.
constexpr int TOLERANCE = 12;
// Frames after the page came, for its fade of 0.7 s to be over.
constexpr int SHOWN_FRAMES = 25;

// The page's links on the screen, to the website and to an e-mail address,
// and the box that shows each when no browser opens it.
const struct {
    float x, y;
    const char* title;
    const char* text;
} LINKS[] = {
    {780, 393, "Website", "http://kivo.example.com/"},
    {343, 426, "E-mail", "news@kivo.example.com"},
};

// Waits, without running the game, for the web panels' fetches to end.
bool fetchesEnded() {
    return testsupport::waitUntil([] { return pf::WebPanel::loadsRunning() == 0; });
}

TEST(NewsTest, TheNewsButtonShowsTheServersPageOverTheMenuAndCloseTakesItAway) {
    e2etest::Home home;
    LoopbackHttpServer server;
    const std::string folder = home.dataPath() + "/server/";
    server.push(LoopbackHttpServer::ok("text/html; charset=utf-8", testsupport::TempDir::read(folder + "news.html")));
    server.push(LoopbackHttpServer::ok("image/png", testsupport::TempDir::read(folder + "news.png")));
    GameRun run(home);
    run.presetSave("settings.lua", "musicOn = false\nlevelServer = \"" + server.url("") + "\"\n");
    run.launch("");
    ASSERT_TRUE(run.runUntil(100, [&] { return run.value("state.screen") == "menu"; }));

    run.tap(e2etest::MIDDLE, e2etest::MENU_NEWS);
    ASSERT_EQ("news", run.value("state.screen"));
    ASSERT_TRUE(fetchesEnded());
    ASSERT_TRUE(run.runUntil(5, [&] { return run.value("tolvuNewsURLIsLoaded") == "true"; }));
    EXPECT_NE(server.request(0).find("GET /news.html "), std::string::npos);
    EXPECT_NE(server.request(1).find("GET /news.png "), std::string::npos);

    const std::string out = testsupport::testOutputDir() + "/e2e";
    std::filesystem::create_directories(out);
    const int shown = run.frames() + SHOWN_FRAMES;
    run.dumpFrame(shown, out + "/news.png");
    ASSERT_TRUE(run.runTo(run.updates() + SHOWN_FRAMES + 1));
    const testsupport::Pixels frame = testsupport::readPng(out + "/news.png");
    EXPECT_TRUE(testsupport::matchesGolden(frame, "e2e/news", TOLERANCE));
    // The page's picture: its sky at the top and its meadow at the bottom.
    EXPECT_EQ(frame.at(200, 200), 0x98CEF0FFu);
    EXPECT_EQ(frame.at(200, 280), 0x6AA84FFFu);

    // A link that no browser opens shows its address, as the website button
    // does, with the page out of the way until the box is closed.
    for (const auto& link : LINKS) {
        SCOPED_TRACE(link.title);
        {
            testsupport::TempDir noPrograms;
            testsupport::ScopedEnv path("PATH", noPrograms.path().c_str());
            run.tap(link.x, link.y);
        }
        ASSERT_TRUE(run.runTo(run.updates() + 1));
        EXPECT_EQ(link.title, run.value("popup.title"));
        EXPECT_EQ(link.text, run.value("popup.text"));
        EXPECT_EQ("false", run.value("tolvuNewsIsShown"));
        run.tap(e2etest::MIDDLE, e2etest::popupButtons(run));
        EXPECT_EQ("nil", run.value("popup"));
        EXPECT_EQ("true", run.value("tolvuNewsIsShown"));
    }

    // Close.
    run.tap(e2etest::BOTTOM_RIGHT, e2etest::BOTTOM_ROW);
    EXPECT_EQ("menu", run.value("state.screen"));
    EXPECT_TRUE(pf::WebPanel::panels().empty());
    run.dumpFrame(run.frames(), out + "/news-closed.png");
    ASSERT_TRUE(run.runTo(run.updates() + 1));
    EXPECT_NE(testsupport::readPng(out + "/news-closed.png").at(200, 280), 0x6AA84FFFu);
}

TEST(NewsTest, APageThatCannotBeHadIsToldAtOnce) {
    e2etest::Home home;
    // Nothing listens on port 1 of the loopback: the connection is refused.
    GameRun run(home);
    run.presetSave("settings.lua", "musicOn = false\nlevelServer = \"http://127.0.0.1:1\"\n");
    run.launch("");
    ASSERT_TRUE(run.runUntil(100, [&] { return run.value("state.screen") == "menu"; }));
    run.tap(e2etest::MIDDLE, e2etest::MENU_NEWS);
    ASSERT_TRUE(fetchesEnded());
    ASSERT_TRUE(run.runTo(run.updates() + 2));
    EXPECT_EQ("true", run.value("state.newsOffline")) << "after " << run.value("state.t") << " s";
    run.recordTexts();
    const std::vector<std::string> texts = run.textsOfNextUpdate();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const std::string& text) { return text.rfind("The news cannot be shown", 0) == 0; }));
    EXPECT_EQ("false", run.value("tolvuNewsIsShown"));
}

} // namespace

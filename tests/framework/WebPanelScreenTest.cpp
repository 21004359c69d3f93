/*
 * Screen tests of web panels drawn over the game. A loopback HTTP server serves each page to a web
 * view, which is shown and faded in; the next presented frame is then dumped to PNG and checked
 * against a golden image or single pixels. The tests cover placement in each orientation,
 * transparency over the game, fade timing, routing of touches and the wheel between panel and
 * game, the wheel while a film plays, and a page narrower than its panel. The fixture launches the
 * shell, waits by ticking until the newest panel has page pixels, and takes any frame from one
 * dump it asks for.
 */
#include "ShellFixture.h"

#include "support/FilmFiles.h"
#include "support/ImageFiles.h"
#include "support/LoopbackHttpServer.h"
#include "support/Pixels.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <pf/OrientationObserver.h>
#include <pf/VideoPlayer.h>
#include <pf/WebPanel.h>
#include <pf/WebView.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

using frameworktest::ShellTest;
using testsupport::LoopbackHttpServer;
using testsupport::Pixels;

namespace {

// A page as a news server gives it: a title, a heading, text, a picture and
// a link, on a background of its own.
const char* const NEWS_PAGE =
    "<title>Kivo News Headline</title><style>"
    "html { background: #f5eedc } body { margin: 0; padding: 10px; font-size: 18px; color: #27313a }"
    "h1 { margin: 0 0 8px; font-size: 28px; color: #b0322f } img { float: left; margin-right: 10px }"
    "a { color: #1f5fa8 }</style>"
    "<h1>Kivo news</h1><img src='ball.png' width='48' height='48'>"
    "<p>A new level of the day is on the level server every day. <a href='http://example.com/more'>More</a></p>";
// The page's #f5eedc background as an opaque RGBA pixel.
const std::uint32_t PAGE_BACKGROUND = 0xF5EEDCFFu;
// What the game's own area reads in a dump, opaque black.
const std::uint32_t GAME_BLACK = 0x000000FFu;
// The display's ticks for the fade of 0.7 s to be over.
const int SHOWN_TICKS = 43;
// Per channel: a shade of Mesa's filtering.
const int TOLERANCE = 4;

// A red ball on nothing.
std::string ballPng() {
    // Pixels within 7 of the centre (7.5, 7.5) are an opaque red; all others are 0, fully
    // transparent.
    return testsupport::rgbaPng(16, 16,
                                [](int x, int y) { return std::hypot(x - 7.5, y - 7.5) < 7 ? 0xD6302FFFu : 0u; });
}

// The shell launched on its headless screen; web views at (100, 50, 400,
// 300) of the game's screen, with pages from a loopback server.
class WebPanelScreenTest : public ShellTest {
protected:
    // Every test starts with the shell launched, in orientation 3.
    WebPanelScreenTest() { start(); }
    // Puts the orientation global back to 3, the orientation the shell launches in.
    ~WebPanelScreenTest() override { gCurrentOrientation = 3; }

    // A web view made with the game's screen turned to orientation, once its
    // page is there; the page shows the picture when withPicture.
    lang::Ptr<pf::WebView> viewWithPage(int orientation, const std::string& html, bool withPicture, int x = 100,
                                        int width = 400) {
        // The context and the orientation global are both turned before the view is made.
        m_shell->context()->setOrientation(static_cast<gr::Context::OrientationType>(orientation));
        gCurrentOrientation = orientation;
        // The page's response is queued first and the picture's second, the order in which the
        // page asks for them.
        m_server.push(LoopbackHttpServer::ok(html));
        if (withPicture)
            m_server.push(LoopbackHttpServer::ok(ballPng()));
        lang::Ptr<pf::WebView> view = new pf::WebView(x, 50, width, 300);
        view->loadUrl(m_server.url("/news.html").c_str());
        // Ticks one at a time until the newest panel has page pixels; the EXPECT then reports a
        // wait that ended without them.
        testsupport::waitUntil([] { return panel().pagePixels() != nullptr; }, [&] { ticks(1); });
        EXPECT_NE(panel().pagePixels(), nullptr);
        return view;
    }

    // The most recently made panel.
    static const pf::WebPanel& panel() { return *pf::WebPanel::panels().back(); }

    // The frame the next update presents, as the screen shows it.
    Pixels nextFrame(const std::string& name) {
        const std::string folder = testsupport::testOutputDir() + "/framework";
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/" + name + ".png";
        // frames() numbers the next frame, so the dump is of the frame the next update presents;
        // up to 10 ticks are allowed for it to be written.
        m_shell->addFrameDump(m_shell->frames(), path.c_str());
        for (int i = 0; i < 10 && m_shell->pendingFrameDumps() > 0; ++i)
            ticks(1);
        return testsupport::readPng(path);
    }

    LoopbackHttpServer m_server;
};

// The rectangle starts at x 100 and y 50 and is 400 by 300, so its last pixels are x 499 and y
// 349, and 99, 500, 49 and 350 lie just outside it.
TEST_F(WebPanelScreenTest, ThePageCoversTheAskedRectangleUprightInEveryOrientation) {
    for (int orientation = 0; orientation < 4; ++orientation) {
        SCOPED_TRACE(orientation);
        lang::Ptr<pf::WebView> view = viewWithPage(orientation, NEWS_PAGE, true);
        view->show();
        ticks(SHOWN_TICKS);
        const std::string name = "web-panel-" + std::to_string(orientation);
        const Pixels frame = nextFrame(name);
        EXPECT_TRUE(testsupport::matchesGolden(frame, "framework/" + name, TOLERANCE));
        // The page's corners are the rectangle's, and the game is just outside them.
        for (const auto& corner :
             {std::make_pair(100, 50), std::make_pair(499, 50), std::make_pair(100, 349), std::make_pair(499, 349)}) {
            EXPECT_EQ(frame.at(corner.first, corner.second), PAGE_BACKGROUND) << corner.first << "," << corner.second;
            const int outX = corner.first == 100 ? 99 : 500;
            const int outY = corner.second == 50 ? 49 : 350;
            EXPECT_EQ(frame.at(outX, corner.second), GAME_BLACK) << outX << "," << corner.second;
            EXPECT_EQ(frame.at(corner.first, outY), GAME_BLACK) << corner.first << "," << outY;
        }
    }
}

// The first 100 pixels are opaque yellow and the next 100 half-transparent white, and below 200
// the page draws nothing. Half of white over black reads 0x7F, and y 300 shows the game.
TEST_F(WebPanelScreenTest, TheGameShowsWhereThePageDrawsNothing) {
    lang::Ptr<pf::WebView> view =
        viewWithPage(3,
                     "<body style='margin:0'><div style='height:100px; background:#ffff00'></div>"
                     "<div style='height:100px; background:rgba(255, 255, 255, 0.5)'></div>",
                     false);
    view->show();
    ticks(SHOWN_TICKS);
    const Pixels frame = nextFrame("web-panel-transparent");
    EXPECT_EQ(frame.at(300, 100), 0xFFFF00FFu);
    EXPECT_EQ(frame.at(300, 200), 0x7F7F7FFFu) << "half of white over the game's black";
    EXPECT_EQ(frame.at(300, 300), GAME_BLACK);
}

// Six frames are sampled 7 ticks apart. Each red value, the top byte of the RGBA pixel, must match
// the alpha the panel gives for that update's time and must rise each time. At 60 ticks a second,
// 35 ticks is about 0.58 s, short of the 0.7 s fade.
TEST_F(WebPanelScreenTest, ShowFadesThePageInOverSevenTenthsOfASecondOfTheDisplay) {
    lang::Ptr<pf::WebView> view = viewWithPage(3, "<html style='background:#ffffff'>", false);
    std::int64_t presentedAt = 0;
    app().onUpdate = [&presentedAt] { presentedAt = pf::WebPanel::now(); };
    view->show();
    const std::int64_t shownAt = pf::WebPanel::now();
    int last = -1;
    for (int i = 0; i < 6; ++i) {
        const Pixels frame = nextFrame("web-panel-fade-" + std::to_string(i));
        const int red = static_cast<int>(frame.at(300, 200) >> 24);
        const float alpha = panel().presentedAlpha(presentedAt);
        EXPECT_NEAR(red, 255 * alpha, 2) << (presentedAt - shownAt) << " microseconds after show";
        EXPECT_GT(red, last);
        last = red;
        ticks(7);
    }
    EXPECT_LT(last, 255) << "still fading after 35 ticks";
    ticks(SHOWN_TICKS);
    EXPECT_EQ(nextFrame("web-panel-fade-end").at(300, 200), 0xFFFFFFFFu);
}

// A touch that begins at (300, 300), inside the panel, and moves up by 100 scrolls the page by 100
// and never reaches the game. One at x 600, right of the panel's last column 499, reaches the
// game.
TEST_F(WebPanelScreenTest, TouchesThatBeginOnTheShownPanelScrollItAndTheOthersReachTheGame) {
    lang::Ptr<pf::WebView> view = viewWithPage(3, "<div style='height:2000px; background:#ffffff'></div>", false);
    view->show();
    ticks(SHOWN_TICKS);
    const framework::TouchPoint began = {1, 300, 300};
    const framework::TouchPoint moved = {1, 300, 200};
    m_shell->touches(framework::TouchController::PHASE_BEGAN, &began, 1);
    m_shell->touches(framework::TouchController::PHASE_MOVED, &moved, 1);
    EXPECT_EQ(app().touches().size(), 0);
    EXPECT_NEAR(panel().scroll(), 100, 1e-3);
    m_shell->touches(framework::TouchController::PHASE_ENDED, &moved, 1);

    const framework::TouchPoint beside = {2, 600, 300};
    m_shell->touches(framework::TouchController::PHASE_BEGAN, &beside, 1);
    EXPECT_EQ(app().touches().size(), 1);
    m_shell->touches(framework::TouchController::PHASE_ENDED, &beside, 1);

    // The wheel over the panel scrolls it; beside it, the game has it.
    m_shell->wheel(-1, math::float2(300, 200));
    EXPECT_NEAR(panel().scroll(), 100 + pf::WebPanel::WHEEL_STEP, 1e-3);
    m_shell->wheel(2, math::float2(600, 200));
    EXPECT_EQ(app().wheelSteps, std::vector<int>{2});
}

// With a fullscreen film playing, a wheel step over the panel neither scrolls it nor is recorded
// by the game.
TEST_F(WebPanelScreenTest, WhileAFilmIsShownTheWheelOverThePanelReachesNeitherItNorTheGame) {
    lang::Ptr<pf::WebView> view = viewWithPage(3, "<div style='height:2000px; background:#ffffff'></div>", false);
    view->show();
    ticks(SHOWN_TICKS);
    testsupport::FilmSpec spec;
    spec.colours = {0x3050E0};
    const std::string film = m_dir.file("film.mkv");
    ASSERT_TRUE(testsupport::makeFilm(film, spec));
    lang::Ptr<pf::VideoPlayer> player = new pf::VideoPlayer;
    ASSERT_TRUE(player->playFullscreen(film.c_str(), nullptr));
    m_shell->wheel(-1, math::float2(300, 200));
    EXPECT_EQ(panel().scroll(), 0);
    EXPECT_TRUE(app().wheelSteps.empty());
}

// A panel wider than the widest page (2048 pixels): the page covers its left
// part only, and the game shows beside it.
TEST_F(WebPanelScreenTest, APageNarrowerThanItsPanelLeavesTheGameToItsRight) {
    // The panel runs from x -1700 to 500, and its page ends at -1700 + 2048 = 348. The checks are
    // at 346 and 350, either side of that edge.
    lang::Ptr<pf::WebView> view = viewWithPage(3, "<html style='background:#00ff00'>", false, -1700, 2200);
    view->show();
    ticks(SHOWN_TICKS);
    const Pixels frame = nextFrame("web-panel-narrow-page");
    EXPECT_EQ(frame.at(0, 200), 0x00FF00FFu);
    EXPECT_EQ(frame.at(346, 200), 0x00FF00FFu);
    EXPECT_EQ(frame.at(350, 200), GAME_BLACK) << "the page ends at 2048 pixels";
    EXPECT_EQ(frame.at(499, 200), GAME_BLACK);
}

} // namespace

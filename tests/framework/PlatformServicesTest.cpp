/*
 * Tests platform services under the test shell. An alert shown from the game's update waits while
 * the loop keeps ticking until an input script answers it; an answer given early is kept for it,
 * and with nothing to answer it the alert returns RESULT_NOT_SHOWN. A film that cannot be opened
 * ends at the next tick. Teardown ends films without telling their observer and removes the
 * platform host. Launch lowers the badge, and a web view is placed for the screen's orientation
 * and hears a loopback server's page.
 */
#include "ShellFixture.h"

#include "support/LoopbackHttpServer.h"
#include "support/WaitUntil.h"

#include <framework/InputScript.h>
#include <framework/RunLoop.h>
#include <pf/AlertBox.h>
#include <pf/PlatformHost.h>
#include <pf/VideoPlayer.h>
#include <pf/VideoPlayerObserver.h>
#include <pf/WebPanel.h>
#include <pf/WebView.h>
#include <pf/WebViewObserver.h>

using framework::InputScript;
using framework::RunLoop;
using frameworktest::ShellTest;
using pf::AlertBox;

namespace {

// The game's first update puts up an alert of the set and keeps what it
// answered, the frame period it answered in and the updates begun by then.
class AlertTest : public ShellTest {
protected:
    void alertAtFirstUpdate(int buttons) {
        // The guard lets only the first update show an alert; a test sets answeredAt back to -1 to
        // show another.
        app().onUpdate = [this, buttons] {
            if (answeredAt >= 0)
                return;
            lang::Ptr<AlertBox> box = new AlertBox;
            // show returns only once the alert is answered, and the loop goes on turning
            // meanwhile.
            result = box->show("Quit?", "Leave the level", buttons, nullptr);
            answeredAt = m_shell->framePeriods();
            // TestApp::update records dt before calling onUpdate, so the waiting update counts
            // itself: 1 means no other update began.
            updatesBegun = static_cast<int>(app().dts.size());
        };
    }

    // Runs the loop with the script until 3 updates have run.
    void run(const char* script) {
        InputScript input;
        input.parse(script);
        RunLoop(*m_shell, m_screen, input, 3, false).run();
    }

    int result = 0;
    long answeredAt = -1;
    int updatesBegun = 0;
};

TEST_F(AlertTest, HeadlessAlertWaitsForTheScriptsAnswerWhileTheLoopTurns) {
    start();
    alertAtFirstUpdate(AlertBox::BUTTONS_OK_CANCEL);
    takeTrace();
    // Button 1 of the OK and Cancel set is Cancel; the answer is given at frame 40.
    run("40 alert 1\n");
    EXPECT_EQ(result, AlertBox::RESULT_CANCEL);
    // The turn that runs the answer also ticks before the alert sees it.
    EXPECT_EQ(answeredAt, 41);
    // The ticks went on meanwhile, but no update began inside the one waiting.
    EXPECT_EQ(updatesBegun, 1);
    EXPECT_EQ(traceLines("shell alert"), (std::vector<std::string>{"shell alert \"Quit?\" with 2 button(s)",
                                                                   "shell alert answer 1", "shell alert answered 1"}));
}

TEST_F(AlertTest, AnswerGivenBeforeTheAlertIsKeptForIt) {
    start();
    alertAtFirstUpdate(AlertBox::BUTTONS_YES_NO);
    // The answer runs at frame 0, before the first update shows the alert, and is held until the
    // alert asks.
    run("0 alert 0\n");
    EXPECT_EQ(result, AlertBox::RESULT_YES);
}

TEST_F(AlertTest, AlertThatNothingCanAnswerAnswersMinusOneAtOnce) {
    const struct {
        const char* name;
        const char* script;
    } rows[] = {
        {"no script", ""},
        {"script without an answer", "0 tilt 0 0 -1\n"},
    };
    start();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        answeredAt = -1;
        alertAtFirstUpdate(AlertBox::BUTTONS_OK);
        run(row.script);
        EXPECT_EQ(result, AlertBox::RESULT_NOT_SHOWN);
        // At most 1 frame period passes, so the alert did not wait for an answer.
        EXPECT_LE(answeredAt, 1);
    }
    // Without a run loop too.
    answeredAt = -1;
    ticks(2);
    EXPECT_EQ(result, AlertBox::RESULT_NOT_SHOWN);
}

struct VideoObserver final : pf::VideoPlayerObserver {
    std::function<void()> ended;
    void videoPlayEnded() override { ended(); }
};

TEST_F(ShellTest, MovieThatCannotBePlayedEndsAtTheNextTickAndTheObserverHearsLast) {
    start();
    takeTrace();
    int ends = 0;
    std::vector<std::string> traceAtEnd;
    VideoObserver observer;
    observer.ended = [&] {
        ++ends;
        traceAtEnd = takeTrace();
    };
    lang::Ptr<pf::VideoPlayer> player = new pf::VideoPlayer;
    // The failure to open the film goes to stderr, which is captured to check its exact text.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(player->playFullscreen("intro.m4v", &observer));
    EXPECT_EQ(ends, 0);
    ticks(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kivo: Failed to open intro.m4v\n");
    EXPECT_EQ(ends, 1);
    // The trace taken inside the callback already holds the dismissal and the status bar, so the
    // observer hears last.
    EXPECT_EQ(traceAtEnd, (std::vector<std::string>{"shell movie intro.m4v presented", "shell movie dismissed",
                                                    "shell status bar orientation 3"}));
    // Later ticks do not end the film a second time.
    ticks(5);
    EXPECT_EQ(ends, 1);
}

TEST_F(ShellTest, TeardownEndsMoviesWithoutAWordAndTakesTheHostAway) {
    start();
    EXPECT_EQ(pf::PlatformHost::get().screenWidth(), framework::Shell::SCREEN_WIDTH);
    VideoObserver observer;
    int ends = 0;
    observer.ended = [&] { ++ends; };
    lang::Ptr<pf::VideoPlayer> player = new pf::VideoPlayer;
    EXPECT_TRUE(player->playFullscreen("intro.m4v", &observer));
    // Terminating ends the film without calling the observer, and afterwards the host reports a
    // screen width of 0 and refuses new films.
    m_shell->terminate();
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(pf::PlatformHost::get().screenWidth(), 0);
    EXPECT_FALSE(player->playFullscreen("intro.m4v", &observer));
}

TEST_F(ShellTest, LaunchLowersTheBadgeByOne) {
    // The badge is set before launch, and launching lowers it from 3 to 2.
    m_shell->setBadge(3);
    start();
    EXPECT_EQ(m_shell->badge(), 2);
}

struct NewsObserver : pf::WebViewObserver {
    std::vector<std::string> titles;
    void onUrlLoadCompleted(bool, const lang::String& title, pf::WebView*) override { titles.push_back(title.c_str()); }
    bool onLinkClicked(const lang::String&, pf::WebView*) override { return false; }
};

TEST_F(ShellTest, WebViewIsLaidOutOnTheShellsScreenAndHearsItsPageBetweenTicks) {
    testsupport::LoopbackHttpServer server;
    server.push(testsupport::LoopbackHttpServer::ok("<title>Kivo News</title>"));
    start();
    lang::Ptr<pf::WebView> view = new pf::WebView(100, 50, 400, 300);
    // Turned for orientation 3 with the screen's height of 1024 points.
    EXPECT_FLOAT_EQ(pf::WebPanel::panels().back()->transform().ty, 524);
    NewsObserver observer;
    view->setObserver(&observer);
    view->loadUrl(server.url("/news.html").c_str());
    // The page loads while the test waits, and its title reaches the observer only inside a tick,
    // so the wait ticks once per try.
    testsupport::waitUntil([&] { return !observer.titles.empty(); }, [&] { ticks(1); });
    EXPECT_EQ(observer.titles, std::vector<std::string>{"Kivo News"});
}

} // namespace

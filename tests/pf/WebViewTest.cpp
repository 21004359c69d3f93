#include "support/FakeXdgOpen.h"
#include "support/ImageFiles.h"
#include "support/LoopbackHttpServer.h"
#include "support/ProcessThreads.h"
#include "support/RecordingHost.h"
#include "support/SilentNameServer.h"
#include "support/WaitUntil.h"

#include "HtmlPage.h"

#include <net/InetSocket.h>
#include <pf/OrientationObserver.h>
#include <pf/WebPanel.h>
#include <pf/WebView.h>
#include <pf/WebViewObserver.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using pf::HtmlPage;
using pf::WebPanel;
using pf::WebPanelDelegate;
using pf::WebView;
using testsupport::LoopbackHttpServer;
using testsupport::threadsOfTheProcess;

namespace {

struct Load {
    bool ok;
    std::string title;
    WebView* view;
};

struct Observer : pf::WebViewObserver {
    std::vector<Load> loads;
    // Picture downloads running as each load was told.
    std::vector<int> downloads;
    std::vector<std::string> links;
    bool openLinks = false;

    void onUrlLoadCompleted(bool ok, const lang::String& title, WebView* view) override {
        loads.push_back(Load{ok, title.c_str(), view});
        downloads.push_back(WebPanel::pictureUse().downloads);
    }
    bool onLinkClicked(const lang::String& url, WebView*) override {
        links.push_back(url.c_str());
        return openLinks;
    }
};

const int HOUR_MS = 60 * 60 * 1000;

// A web view on a 768 x 1024 screen, made with the game's orientation set
// first. Pictures may take an hour unless a test says otherwise: a page
// waits no longer than for its last picture.
class WebViewTest : public ::testing::Test {
protected:
    WebViewTest() { WebPanel::setPictureWait(HOUR_MS); }
    // What a test leaves running would hear the next test's picture hook.
    void TearDown() override { EXPECT_TRUE(deliverUntil(idle)) << "loads or pictures left running"; }
    ~WebViewTest() override {
        gCurrentOrientation = 3;
        WebPanel::setPictureWait(HtmlPage::MAX_IMAGE_WAIT_MS);
        WebPanel::setPictureHook(nullptr);
        net::InetSocket::setTimeout(10000);
        net::InetSocket::setDeadline(60000);
        net::InetSocket::setNameServers("");
    }

    // The panel of the web view made last.
    static WebPanel& panel() { return *WebPanel::panels().back(); }

    // Hands out finished loads, as the main loop does, until done (false at testsupport::HANG_SECONDS).
    static bool deliverUntil(const std::function<bool()>& done, int seconds = testsupport::HANG_SECONDS) {
        return testsupport::waitUntil(done, WebPanel::deliverLoads, seconds);
    }

    static bool waitForFetches(int seconds = testsupport::HANG_SECONDS) {
        return deliverUntil([] { return WebPanel::loadsRunning() == 0; }, seconds);
    }

    // No load, download or decode left running.
    static bool idle() {
        const WebPanel::PictureUse use = WebPanel::pictureUse();
        return WebPanel::loadsRunning() == 0 && use.decoders == 0 && use.downloads == 0;
    }

    testsupport::RecordingHost m_host;
};

std::string deepPage(int depth) {
    std::string page;
    for (int i = 0; i < depth; ++i)
        page += "<div>";
    return page;
}

void expectNear(const math::float2& got, float x, float y) {
    EXPECT_NEAR(got.x, x, 1e-3f);
    EXPECT_NEAR(got.y, y, 1e-3f);
}

// The rectangle (100, 50) to (500, 350) of the game's screen, for each
// orientation in the view's points: 768 x 1024, held upright.
TEST_F(WebViewTest, PanelIsTurnedToCoverTheAskedRectangleUprightInEveryOrientation) {
    const struct {
        const char* name;
        int orientation;
        pf::AffineTransform transform;
        // The panel's corners in the view's points: top-left, top-right,
        // bottom-left, bottom-right of the page as the player sees it.
        math::float2 corners[4];
    } rows[] = {
        {"portrait", 0, {1, 0, 0, 1, 0, 0}, {{100, 50}, {500, 50}, {100, 350}, {500, 350}}},
        {"upside down", 2, {-1, 0, 0, -1, 168, 624}, {{668, 974}, {268, 974}, {668, 674}, {268, 674}}},
        {"landscape home right", 1, {0, 1, -1, 0, 268, 100}, {{718, 100}, {718, 500}, {418, 100}, {418, 500}}},
        {"landscape home left", 3, {0, -1, 1, 0, -100, 524}, {{50, 924}, {50, 524}, {350, 924}, {350, 524}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        gCurrentOrientation = row.orientation;
        lang::Ptr<WebView> view = new WebView(100, 50, 400, 300);
        const WebPanel::Rect& frame = panel().frame();
        EXPECT_EQ(frame.x, 100);
        EXPECT_EQ(frame.y, 50);
        EXPECT_EQ(frame.width, 400);
        EXPECT_EQ(frame.height, 300);
        const pf::AffineTransform& t = panel().transform();
        const float got[6] = {t.a, t.b, t.c, t.d, t.tx, t.ty};
        const float want[6] = {row.transform.a, row.transform.b,  row.transform.c,
                               row.transform.d, row.transform.tx, row.transform.ty};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-3f) << "element " << i;
        const math::float2 pageCorners[4] = {{0, 0}, {400, 0}, {0, 300}, {400, 300}};
        for (int i = 0; i < 4; ++i)
            expectNear(panel().pageToView(pageCorners[i]), row.corners[i].x, row.corners[i].y);
    }
}

TEST_F(WebViewTest, TheGamesRotationTurnsTheNewestViewOnly) {
    gCurrentOrientation = 0;
    lang::Ptr<WebView> older = new WebView(0, 0, 10, 10);
    WebPanel& olderPanel = panel();
    lang::Ptr<WebView> newer = new WebView(100, 50, 400, 300);
    gOrientationObserver->onOrientationChanged(3);
    EXPECT_NEAR(panel().transform().ty, 524, 1e-3f);
    EXPECT_EQ(olderPanel.transform().ty, 0);
    // Destroying the older one leaves the newer one observing; the newer one's end clears it.
    older = nullptr;
    ASSERT_NE(gOrientationObserver, nullptr);
    gOrientationObserver->onOrientationChanged(1);
    EXPECT_NEAR(panel().transform().tx, 268, 1e-3f);
    newer = nullptr;
    EXPECT_EQ(gOrientationObserver, nullptr);
    EXPECT_TRUE(WebPanel::panels().empty());
}

TEST_F(WebViewTest, ShowFadesInFromWhatIsShownAndHideIsAtOnce) {
    lang::Ptr<WebView> view = new WebView(0, 0, 100, 100);
    EXPECT_EQ(panel().alpha(), 0);
    view->show();
    view->show();
    EXPECT_EQ(panel().alpha(), 1);
    view->hide();
    EXPECT_EQ(panel().alpha(), 0);
    EXPECT_EQ(panel().presentedAlpha(WebPanel::now()), 0);

    // The fade follows the screen's clock.
    view->show();
    EXPECT_EQ(panel().presentedAlpha(WebPanel::now()), 0);
    m_host.micros += 350000;
    EXPECT_NEAR(panel().presentedAlpha(WebPanel::now()), 0.5f, 1e-5f);
    m_host.micros += 350000;
    EXPECT_EQ(panel().presentedAlpha(WebPanel::now()), 1);
    view->hide();

    WebPanel& p = panel();
    p.animateAlpha(1, 0.7f, 1000000);
    EXPECT_EQ(p.presentedAlpha(1000000), 0);
    EXPECT_NEAR(p.presentedAlpha(1350000), 0.5f, 1e-5f);
    EXPECT_EQ(p.presentedAlpha(1700000), 1);
    // A new fade starts where the last one is.
    p.animateAlpha(1, 0.7f, 1350000);
    EXPECT_NEAR(p.presentedAlpha(1350000), 0.5f, 1e-5f);
    EXPECT_NEAR(p.presentedAlpha(1700000), 0.75f, 1e-5f);
}

TEST_F(WebViewTest, LoadReportsThePagesTitleOrFailure) {
    LoopbackHttpServer server;
    std::unique_ptr<LoopbackHttpServer> closed = std::make_unique<LoopbackHttpServer>();
    const std::string refused = closed->url("/news.html");
    closed.reset();
    const struct {
        const char* name;
        LoopbackHttpServer::Reply reply;
        std::string url;
        Load want;
    } rows[] = {
        {"page",
         LoopbackHttpServer::ok("<html><title> Kivo News </title>"),
         server.url("/news.html"),
         {true, "Kivo News", nullptr}},
        {"page without title", LoopbackHttpServer::ok("<p>news</p>"), server.url("/news.html"), {true, "", nullptr}},
        {"not found",
         LoopbackHttpServer::whole("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"),
         server.url("/news.html"),
         {false, "", nullptr}},
        {"refused connection", {}, refused, {false, "", nullptr}},
        {"https", {}, "https://127.0.0.1/news.html", {false, "", nullptr}},
        {"other scheme", {}, "ftp://127.0.0.1/news.html", {false, "", nullptr}},
        {"body cut short",
         LoopbackHttpServer::whole("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<title>Cut"),
         server.url("/news.html"),
         {false, "", nullptr}},
        {"HTML by its type",
         LoopbackHttpServer::ok("Text/HTML; charset=utf-8", "<title>Typed</title>"),
         server.url("/news.html"),
         {true, "Typed", nullptr}},
        {"a picture by its type",
         LoopbackHttpServer::ok("image/png", "<title>Not a page</title>"),
         server.url("/news.html"),
         {false, "", nullptr}},
        {"a picture by its bytes",
         LoopbackHttpServer::ok(testsupport::rgbaPng(2, 2, [](int, int) { return 0u; })),
         server.url("/news.png"),
         {false, "", nullptr}},
        {"longer than a page may be",
         LoopbackHttpServer::whole("HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n\r\n<title>Long</title>"),
         server.url("/news.html"),
         {false, "", nullptr}},
        {"hostile page",
         LoopbackHttpServer::ok("<title>Deep</title>" + deepPage(200)),
         server.url("/news.html"),
         {false, "", nullptr}},
    };
    lang::Ptr<WebView> view = new WebView(0, 0, 100, 100);
    Observer observer;
    view->setObserver(&observer);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.reply.parts.empty())
            server.push(row.reply);
        observer.loads.clear();
        view->loadUrl(row.url.c_str());
        ASSERT_TRUE(deliverUntil([&] { return !observer.loads.empty(); }));
        EXPECT_EQ(observer.loads[0].ok, row.want.ok);
        EXPECT_EQ(observer.loads[0].title, row.want.title);
        EXPECT_EQ(observer.loads[0].view, view.ptr());
    }
}

TEST_F(WebViewTest, ReloadFetchesTheLastPageAgainWithoutAskingTheObserver) {
    LoopbackHttpServer server;
    server.push(LoopbackHttpServer::ok("<title>First</title>"));
    server.push(LoopbackHttpServer::ok("<title>Second</title>"));
    lang::Ptr<WebView> view = new WebView(0, 0, 100, 100);
    Observer observer;
    view->setObserver(&observer);
    view->reload();
    EXPECT_EQ(WebPanel::loadsRunning(), 0) << "nothing to reload yet";
    view->loadUrl(server.url("/news.html").c_str());
    ASSERT_TRUE(deliverUntil([&] { return observer.loads.size() == 1; }));
    view->reload();
    ASSERT_TRUE(deliverUntil([&] { return observer.loads.size() == 2; }));
    EXPECT_EQ(observer.loads[1].title, "Second");
    EXPECT_NE(server.request(1).find("GET /news.html"), std::string::npos);
    EXPECT_TRUE(observer.links.empty());
}

TEST_F(WebViewTest, DestroyingTheViewDuringAFetchDropsTheLoad) {
    LoopbackHttpServer server;
    LoopbackHttpServer::Reply slow = LoopbackHttpServer::ok("<title>Late</title>");
    slow.pauseMs = 200;
    server.push(slow);
    Observer observer;
    lang::Ptr<WebView> view = new WebView(0, 0, 100, 100);
    view->setObserver(&observer);
    view->loadUrl(server.url("/news.html").c_str());
    view = nullptr;
    EXPECT_EQ(observer.webView(), nullptr);
    ASSERT_TRUE(waitForFetches());
    WebPanel::deliverLoads();
    EXPECT_TRUE(observer.loads.empty());
}

TEST_F(WebViewTest, DestroyingTheObserverDetachesIt) {
    LoopbackHttpServer server;
    server.push(LoopbackHttpServer::ok("<title>News</title>"));
    lang::Ptr<WebView> view = new WebView(0, 0, 100, 100);
    auto observer = std::make_unique<Observer>();
    view->setObserver(observer.get());
    view->loadUrl(server.url("/news.html").c_str());
    observer.reset();
    ASSERT_TRUE(waitForFetches());
    WebPanel::deliverLoads();
    // No observer now: links go to the system's browser.
    testsupport::FakeXdgOpen xdgOpen;
    EXPECT_FALSE(panel().delegate()->shouldStartLoadWithRequest(&panel(), "http://example.com/a",
                                                                WebPanelDelegate::NAVIGATION_LINK_CLICKED));
    EXPECT_EQ(xdgOpen.runs(1), (std::vector<std::vector<std::string>>{{"http://example.com/a"}}));
}

TEST_F(WebViewTest, AnObserverWatchesOneViewAndNullChangesNothing) {
    Observer observer;
    lang::Ptr<WebView> first = new WebView(0, 0, 100, 100);
    first->setObserver(&observer);
    first->setObserver(nullptr);
    EXPECT_EQ(observer.webView(), first.ptr());
    lang::Ptr<WebView> second = new WebView(0, 0, 100, 100);
    second->setObserver(&observer);
    EXPECT_EQ(observer.webView(), second.ptr());
    // The first view no longer reports to it, and its end leaves the observer alone.
    first = nullptr;
    EXPECT_EQ(observer.webView(), second.ptr());
}

TEST_F(WebViewTest, TappedLinksNeverLoadInThePanelAndReachTheLauncherOnlyThroughItsChecks) {
    testsupport::FakeXdgOpen xdgOpen;
    lang::Ptr<WebView> view = new WebView(0, 0, 100, 100);
    Observer observer;
    view->setObserver(&observer);
    WebPanelDelegate* controller = panel().delegate();
    const WebPanelDelegate::NavigationType link = WebPanelDelegate::NAVIGATION_LINK_CLICKED;

    EXPECT_FALSE(controller->shouldStartLoadWithRequest(&panel(), "http://example.com/kept", link));
    observer.openLinks = true;
    EXPECT_FALSE(controller->shouldStartLoadWithRequest(&panel(), "file:///etc/passwd", link));
    EXPECT_FALSE(controller->shouldStartLoadWithRequest(&panel(), "http://example.com/opened", link));
    EXPECT_EQ(observer.links,
              (std::vector<std::string>{"http://example.com/kept", "file:///etc/passwd", "http://example.com/opened"}));
    EXPECT_EQ(xdgOpen.runs(1), (std::vector<std::vector<std::string>>{{"http://example.com/opened"}}));
    EXPECT_EQ(WebPanel::loadsRunning(), 0);

    // Anything but a tapped link loads without a word to the observer.
    EXPECT_TRUE(controller->shouldStartLoadWithRequest(&panel(), "http://example.com/",
                                                       WebPanelDelegate::NAVIGATION_FORM_SUBMITTED));
    EXPECT_EQ(observer.links.size(), 3u);
}

// The first pixel of the panel's page as 0xRRGGBBAA, 0 without one.
std::uint32_t firstPixel(const WebPanel& panel) {
    const std::uint8_t* p = panel.pagePixels();
    return p ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3] : 0;
}

TEST_F(WebViewTest, APageIsLaidOutForThePanelAndKeptWhenTheNextLoadFails) {
    LoopbackHttpServer server;
    server.push(LoopbackHttpServer::ok("<title>First</title><html style='background:#00ff00'>"));
    server.push(LoopbackHttpServer::whole("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
    lang::Ptr<WebView> view = new WebView(0, 0, 120, 80);
    Observer observer;
    view->setObserver(&observer);
    EXPECT_EQ(panel().pagePixels(), nullptr);
    EXPECT_EQ(panel().pageSerial(), 0u);
    view->loadUrl(server.url("/news.html").c_str());
    ASSERT_TRUE(deliverUntil([&] { return observer.loads.size() == 1; }));
    EXPECT_EQ(panel().pageWidth(), 120);
    EXPECT_EQ(panel().pageHeight(), 80);
    EXPECT_EQ(firstPixel(panel()), 0x00FF00FFu);
    const std::uint64_t serial = panel().pageSerial();
    EXPECT_NE(serial, 0u);
    view->reload();
    ASSERT_TRUE(deliverUntil([&] { return observer.loads.size() == 2; }));
    EXPECT_FALSE(observer.loads[1].ok);
    EXPECT_EQ(panel().pageSerial(), serial);
    EXPECT_EQ(firstPixel(panel()), 0x00FF00FFu);
    EXPECT_STREQ(panel().documentTitle().c_str(), "First");
}

TEST_F(WebViewTest, PicturesComeOverHttpAsPngFilesOnly) {
    const std::string red = testsupport::rgbaPng(4, 4, [](int, int) { return 0xFF0000FFu; });
    const struct {
        const char* name;
        LoopbackHttpServer::Reply reply;
        std::uint32_t shown;
    } rows[] = {
        {"PNG", LoopbackHttpServer::ok("image/png", red), 0xFF0000FFu},
        {"another format", LoopbackHttpServer::ok("image/gif", "GIF89a\x04\0\x04\0\0\0\0;"), 0},
        {"a PNG wider than a picture may be",
         LoopbackHttpServer::ok(testsupport::rgbaPng(HtmlPage::MAX_IMAGE_SIDE + 1, 1, [](int, int) { return ~0u; })),
         0},
        {"not found", LoopbackHttpServer::whole("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"), 0},
    };
    LoopbackHttpServer server;
    lang::Ptr<WebView> view = new WebView(0, 0, 100, 100);
    Observer observer;
    view->setObserver(&observer);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        server.push(LoopbackHttpServer::ok(
            "<body style='margin:0'><img src='pic.png' width='10' height='10' style='display:block'>"));
        server.push(row.reply);
        observer.loads.clear();
        view->loadUrl(server.url("/news/page.html").c_str());
        ASSERT_TRUE(deliverUntil([&] { return !observer.loads.empty(); }));
        EXPECT_TRUE(observer.loads[0].ok);
        EXPECT_EQ(firstPixel(panel()), row.shown);
    }
    EXPECT_NE(server.request(1).find("GET /news/pic.png "), std::string::npos);
}

// A link over the page's top 40 pixels, then 1000 pixels of nothing.
const char* const LINK_PAGE = "<body style='margin:0'>"
                              "<a href='http://example.com/news' style='display:block; height:40px'>News</a>"
                              "<div style='height:1000px'></div>";

TEST_F(WebViewTest, ATappedLinkAsksTheObserverAndOpensThroughTheLauncherUnlessTheObserverKeepsIt) {
    const struct {
        const char* name;
        bool observed;
        bool openLinks;
        std::vector<std::vector<std::string>> opened;
    } rows[] = {
        {"observer opens it", true, true, {{"http://example.com/news"}}},
        {"observer keeps it", true, false, {}},
        {"no observer", false, false, {{"http://example.com/news"}}},
    };
    LoopbackHttpServer server;
    // The game's landscape: the view turned, the tap at (150, 60) of the game's screen.
    gCurrentOrientation = 3;
    const math::float2 tap(60, 1024 - 150);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::FakeXdgOpen xdgOpen;
        server.push(LoopbackHttpServer::ok(LINK_PAGE));
        lang::Ptr<WebView> view = new WebView(100, 50, 400, 300);
        Observer observer;
        observer.openLinks = row.openLinks;
        if (row.observed)
            view->setObserver(&observer);
        view->loadUrl(server.url("/news.html").c_str());
        ASSERT_TRUE(deliverUntil([&] { return panel().pagePixels() != nullptr; }));
        view->show();
        m_host.micros += 1000000;
        EXPECT_TRUE(WebPanel::touch(1, WebPanel::TOUCH_BEGAN, tap));
        EXPECT_TRUE(WebPanel::touch(1, WebPanel::TOUCH_ENDED, tap + math::float2(3, -3)));
        EXPECT_EQ(observer.links,
                  row.observed ? std::vector<std::string>{"http://example.com/news"} : std::vector<std::string>{});
        EXPECT_EQ(xdgOpen.runs(row.opened.size()), row.opened);
        EXPECT_EQ(WebPanel::loadsRunning(), 0) << "the panel never loads a tapped link";
    }
}

TEST_F(WebViewTest, TouchesOnAShownPanelScrollItsPageAndTheOthersAreTheGames) {
    gCurrentOrientation = 0;
    LoopbackHttpServer server;
    server.push(LoopbackHttpServer::ok(LINK_PAGE));
    lang::Ptr<WebView> view = new WebView(100, 50, 400, 300);
    Observer observer;
    view->setObserver(&observer);
    view->loadUrl(server.url("/news.html").c_str());
    ASSERT_TRUE(deliverUntil([&] { return !observer.loads.empty(); }));
    EXPECT_FALSE(WebPanel::touch(1, WebPanel::TOUCH_BEGAN, {150, 60})) << "a hidden panel takes none";
    EXPECT_FALSE(WebPanel::touch(1, WebPanel::TOUCH_ENDED, {150, 60}));
    view->show();
    m_host.micros += 1000000;
    EXPECT_FALSE(WebPanel::touch(2, WebPanel::TOUCH_BEGAN, {99, 60})) << "beside the panel";
    EXPECT_FALSE(WebPanel::touch(2, WebPanel::TOUCH_ENDED, {99, 60}));

    // Dragged up 100 points, the page moves with the finger; that is no tap.
    EXPECT_TRUE(WebPanel::touch(3, WebPanel::TOUCH_BEGAN, {150, 60}));
    EXPECT_TRUE(WebPanel::touch(3, WebPanel::TOUCH_MOVED, {150, 0}));
    EXPECT_TRUE(WebPanel::touch(3, WebPanel::TOUCH_MOVED, {150, -40}));
    EXPECT_EQ(panel().scroll(), 100);
    EXPECT_TRUE(WebPanel::touch(3, WebPanel::TOUCH_ENDED, {150, -40}));
    EXPECT_TRUE(observer.links.empty());
    // Never past the page's ends: 1040 pixels in a panel 300 high.
    EXPECT_TRUE(WebPanel::touch(4, WebPanel::TOUCH_BEGAN, {150, 300}));
    EXPECT_TRUE(WebPanel::touch(4, WebPanel::TOUCH_MOVED, {150, -3000}));
    EXPECT_EQ(panel().scroll(), 740);
    EXPECT_TRUE(WebPanel::touch(4, WebPanel::TOUCH_CANCELLED, {150, -3000}));

    EXPECT_TRUE(WebPanel::wheel({150, 60}, 2));
    EXPECT_EQ(panel().scroll(), 740 - 2 * WebPanel::WHEEL_STEP);
    EXPECT_TRUE(WebPanel::wheel({150, 60}, 100));
    EXPECT_EQ(panel().scroll(), 0);
    EXPECT_FALSE(WebPanel::wheel({99, 60}, -1));
}

// The page's pixel at (x, y) as 0xRRGGBBAA; 0 without a page.
std::uint32_t pixelAt(const WebPanel& panel, int x, int y) {
    const std::uint8_t* p = panel.pagePixels();
    if (!p)
        return 0;
    p += (static_cast<size_t>(y) * panel.pageWidth() + x) * 4;
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::string redirectTo(int status, const std::string& location) {
    return "HTTP/1.1 " + std::to_string(status) + " Moved\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n";
}

TEST_F(WebViewTest, RedirectsToHttpAddressesAreFollowedFiveTimesAtMost) {
    const struct {
        const char* name;
        int hops;
        // Where the last redirect goes ("{host}" for the server's host and
        // port); empty for the next hop on the server.
        std::string last;
        // The path the page is fetched from; empty when it is not shown.
        std::string landed;
    } rows[] = {
        {"one", 1, "", "/hop1"},
        {"five", 5, "", "/hop5"},
        {"six", 6, "", ""},
        {"relative", 1, "landed.html", "/news/landed.html"},
        {"scheme-relative", 1, "//{host}/landed.html", "/landed.html"},
        {"https", 1, "https://127.0.0.1/news.html", ""},
        {"other scheme", 1, "file:///etc/passwd", ""},
    };
    const int statuses[] = {301, 302, 303, 307, 308};
    lang::Ptr<WebView> view = new WebView(0, 0, 100, 100);
    Observer observer;
    view->setObserver(&observer);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LoopbackHttpServer server;
        std::string last = row.last;
        const size_t host = last.find("{host}");
        if (host != std::string::npos)
            last.replace(host, 6, server.url("").substr(7));
        for (int i = 0; i < row.hops; ++i) {
            const bool lastHop = i == row.hops - 1;
            server.push(LoopbackHttpServer::whole(
                redirectTo(statuses[i % 5], lastHop && !last.empty() ? last : "/hop" + std::to_string(i + 1))));
        }
        // Also where a redirect must not be followed: a page that shows if it is.
        server.push(LoopbackHttpServer::ok("<title>Landed</title>"));
        observer.loads.clear();
        view->loadUrl(server.url("/news/page.html").c_str());
        ASSERT_TRUE(deliverUntil([&] { return !observer.loads.empty(); }));
        ASSERT_EQ(observer.loads[0].ok, !row.landed.empty());
        if (!row.landed.empty()) {
            EXPECT_EQ(observer.loads[0].title, "Landed");
            EXPECT_EQ(server.request(row.hops).rfind("GET " + row.landed + " ", 0), 0u) << server.request(row.hops);
        }
    }
}

// A page of 10 x 10 pictures at the addresses, one under the other.
std::string picturesPage(const std::vector<std::string>& urls) {
    std::string page = "<body style='margin:0'>";
    for (const std::string& url : urls)
        page += "<img src='" + url + "' width='10' height='10' style='display:block'>";
    return page;
}

const std::uint32_t RED = 0xFF0000FFu;

// Half a picture; then the server waits for the panel to hang up, however
// long that takes.
LoopbackHttpServer::Reply halfAPicture() {
    const std::string picture = testsupport::rgbaPng(4, 4, [](int, int) { return RED; });
    LoopbackHttpServer::Reply reply =
        LoopbackHttpServer::whole("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(picture.size()) + "\r\n\r\n" +
                                  picture.substr(0, picture.size() / 2));
    reply.holdOpen = true;
    reply.untilClosed = true;
    return reply;
}

// Holds pictures at step until let go: count of them from the first-th to
// reach it (from 0), all unless told. A gate at a decoder's step hears only
// the decoders' steps; one at a download's, only the downloads'.
class PictureGate {
public:
    explicit PictureGate(WebPanel::PictureStep step, size_t first = 0, size_t count = SIZE_MAX) {
        WebPanel::setPictureHook([this, step, first, count](WebPanel::PictureStep at) {
            ++m_entered;
            if ((at == WebPanel::PICTURE_DOWNLOADED) != (step == WebPanel::PICTURE_DOWNLOADED))
                return;
            std::unique_lock<std::mutex> lock(m_mutex);
            m_steps.push_back(at);
            m_changed.notify_all();
            if (at != step)
                return;
            const size_t n = m_atStep++;
            if (n >= first && n - first < count)
                m_changed.wait(lock, [this] { return m_open; });
        });
    }
    // Once no thread is left in the hook.
    ~PictureGate() {
        open();
        WebPanel::setPictureHook(nullptr);
    }

    // Waits, up to seconds, for count steps to have been reached.
    std::vector<WebPanel::PictureStep> steps(size_t count, int seconds = testsupport::HANG_SECONDS) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(seconds), [&] { return m_steps.size() >= count; });
        return m_steps;
    }

    // How often a thread entered the hook so far, at any step.
    size_t entered() const { return m_entered; }

    // How often step was reached so far.
    size_t reached(WebPanel::PictureStep step) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<size_t>(std::count(m_steps.begin(), m_steps.end(), step));
    }

    void open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<WebPanel::PictureStep> m_steps;
    size_t m_atStep = 0;
    bool m_open = false;
    std::atomic<size_t> m_entered{0};
};

// So long that a download only the panel stops outlasts every wait of the test.
const int TEN_MINUTES_MS = 10 * 60 * 1000;

// The slow picture's host holds its connection open longer than any wait of
// the test (a connection's deadline included): only the end of the page's
// wait stops its download, and the page comes once that download has ended.
TEST_F(WebViewTest, PicturesNotThereWithinTheirWaitAreLeftOutAndTheirDownloadsStopped) {
    net::InetSocket::setTimeout(TEN_MINUTES_MS);
    net::InetSocket::setDeadline(TEN_MINUTES_MS);
    WebPanel::setPictureWait(1000);
    // The quick picture's download ends first; the slow one's is held once stopped.
    PictureGate gate(WebPanel::PICTURE_DOWNLOADED, 1);
    LoopbackHttpServer pages;
    LoopbackHttpServer slow;
    LoopbackHttpServer quick;
    slow.push(halfAPicture());
    quick.push(LoopbackHttpServer::ok(testsupport::rgbaPng(4, 4, [](int, int) { return RED; })));
    pages.push(LoopbackHttpServer::ok(picturesPage({slow.url("/slow.png"), quick.url("/quick.png")})));
    lang::Ptr<WebView> view = new WebView(0, 0, 100, 100);
    Observer observer;
    view->setObserver(&observer);
    view->loadUrl(pages.url("/news.html").c_str());
    ASSERT_EQ(gate.steps(2, testsupport::PROMPT_SECONDS).size(), 2u)
        << "the slow picture's download was not stopped when its page's wait ended";
    // A page that does not wait for its downloads comes in far less.
    EXPECT_FALSE(deliverUntil([&] { return !observer.loads.empty(); }, 1))
        << "the page came before its downloads ended";
    gate.open();
    ASSERT_TRUE(deliverUntil([&] { return !observer.loads.empty(); }, testsupport::PROMPT_SECONDS))
        << "the page did not come once its downloads ended";
    EXPECT_TRUE(observer.loads[0].ok);
    EXPECT_EQ(observer.downloads[0], 0) << "the page came before its downloads ended";
    EXPECT_EQ(pixelAt(panel(), 5, 5), 0u) << "the slow picture is left out";
    EXPECT_EQ(pixelAt(panel(), 5, 15), RED);
    EXPECT_TRUE(slow.waitClosed(1));
}

// As long as the picture's host holds its connection, only the cancel stops
// its download.
TEST_F(WebViewTest, CancellingALoadEndsItsPictureWaitAndDownloads) {
    net::InetSocket::setTimeout(TEN_MINUTES_MS);
    net::InetSocket::setDeadline(TEN_MINUTES_MS);
    LoopbackHttpServer pages;
    LoopbackHttpServer slow;
    slow.push(halfAPicture());
    pages.push(LoopbackHttpServer::ok(picturesPage({slow.url("/slow.png")})));
    lang::Ptr<WebView> view = new WebView(0, 0, 100, 100);
    Observer observer;
    view->setObserver(&observer);
    view->loadUrl(pages.url("/news.html").c_str());
    // The page waits for its picture from now on.
    slow.request(0);
    view = nullptr;
    EXPECT_TRUE(deliverUntil([] { return WebPanel::loadsRunning() == 0; }, testsupport::PROMPT_SECONDS))
        << "the cancelled load did not end: its picture's download goes on";
    EXPECT_TRUE(slow.waitClosed(1, testsupport::PROMPT_SECONDS)) << "the picture's download goes on";
    WebPanel::deliverLoads();
    EXPECT_TRUE(observer.loads.empty());
}

// Pictures shown of those at the addresses of picturesPage.
int picturesShown(const WebPanel& panel, size_t count) {
    int shown = 0;
    for (size_t i = 0; i < count; ++i)
        shown += pixelAt(panel, 5, 5 + 10 * static_cast<int>(i)) == RED;
    return shown;
}

std::vector<std::string> pictureUrls(const LoopbackHttpServer& server, int count) {
    std::vector<std::string> urls;
    for (int i = 0; i < count; ++i)
        urls.push_back(server.url("/p" + std::to_string(i) + ".png"));
    return urls;
}

// Five pictures of 2048 x 2048, each within every other limit of a picture:
// the page's 64 MiB of decoded pictures hold four of them.
TEST_F(WebViewTest, PicturesPastTheBytesAPageMayHoldAreLeftOut) {
    LoopbackHttpServer pictures;
    pictures.setStandingReply(
        LoopbackHttpServer::ok(testsupport::columnsPng(HtmlPage::MAX_IMAGE_SIDE, HtmlPage::MAX_IMAGE_SIDE, {RED})));
    LoopbackHttpServer pages;
    pages.push(LoopbackHttpServer::ok(picturesPage(pictureUrls(pictures, 5))));
    lang::Ptr<WebView> view = new WebView(0, 0, 100, 100);
    Observer observer;
    view->setObserver(&observer);
    WebPanel::peakPictureUse();
    view->loadUrl(pages.url("/news.html").c_str());
    ASSERT_TRUE(deliverUntil([&] { return !observer.loads.empty(); }));
    EXPECT_TRUE(observer.loads[0].ok);
    EXPECT_EQ(picturesShown(panel(), 5), 4);
    EXPECT_EQ(WebPanel::peakPictureUse().bytes, HtmlPage::MAX_IMAGE_PIXEL_BYTES);
}

// A player tapping Reload five times a second on a page of 16 pictures of
// 2048 x 2048 16-bit RGBA (38 KB each): each load stops the pictures of the
// one before, and the pictures of all of them never take more threads or
// bytes than their bounds.
TEST_F(WebViewTest, ReloadsOfAPageOfLargePicturesKeepThePicturesThreadsAndBytesBounded) {
    testsupport::PngImage large;
    large.width = large.height = HtmlPage::MAX_IMAGE_SIDE;
    large.colorType = 6;
    large.bitDepth = 16;
    large.rows = testsupport::repeated(std::string("\xff\xff\0\0\0\0\xff\xff", 8),
                                       static_cast<size_t>(large.width) * large.height);
    LoopbackHttpServer pictures;
    pictures.setStandingReply(LoopbackHttpServer::ok("image/png", testsupport::makePng(large)));
    LoopbackHttpServer pages;
    pages.setStandingReply(LoopbackHttpServer::ok(picturesPage(pictureUrls(pictures, HtmlPage::MAX_IMAGES))));
    lang::Ptr<WebView> view = new WebView(0, 0, 100, 200);
    Observer observer;
    view->setObserver(&observer);
    // Earlier tests' threads gone, those there now are the test's own.
    ASSERT_TRUE(deliverUntil(idle));
    const size_t threads = threadsOfTheProcess();
    WebPanel::peakPictureUse();

    view->loadUrl(pages.url("/news.html").c_str());
    for (int i = 1; i < 20; ++i) {
        for (int tick = 0; tick < 20; ++tick) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            WebPanel::deliverLoads();
        }
        view->reload();
    }
    const size_t heard = observer.loads.size();
    ASSERT_TRUE(deliverUntil([&] { return observer.loads.size() > heard; }));
    EXPECT_TRUE(observer.loads.back().ok);
    EXPECT_EQ(picturesShown(panel(), HtmlPage::MAX_IMAGES), 4);
    EXPECT_TRUE(deliverUntil([&] { return idle() && threadsOfTheProcess() <= threads; }))
        << threadsOfTheProcess() - threads << " threads more than before";
    const WebPanel::PictureUse peak = WebPanel::peakPictureUse();
    EXPECT_LE(peak.decoders, HtmlPage::MAX_IMAGE_THREADS);
    EXPECT_LE(peak.downloads, HtmlPage::MAX_IMAGE_DOWNLOADS);
    EXPECT_LE(peak.bytes, HtmlPage::MAX_IMAGE_PIXEL_BYTES);
    EXPECT_EQ(WebPanel::pictureUse().bytes, 0);
}

// 127.0.0.2 stands for a public address: its pages reach no loopback
// address, by a picture or a redirect.
TEST_F(WebViewTest, APublicPageMakesNoRequestFurtherIn) {
    WebPanel::setPublicTestAddress("127.0.0.2");
    LoopbackHttpServer outside("127.0.0.2");
    LoopbackHttpServer local;
    const std::string red = testsupport::rgbaPng(4, 4, [](int, int) { return RED; });
    const std::string picturePage = picturesPage({local.url("/pic.png")});
    outside.push(LoopbackHttpServer::ok(picturePage));
    outside.push(LoopbackHttpServer::whole(redirectTo(302, local.url("/inside.html"))));
    lang::Ptr<WebView> view = new WebView(0, 0, 100, 100);
    Observer observer;
    view->setObserver(&observer);
    view->loadUrl(outside.url("/news.html").c_str());
    ASSERT_TRUE(deliverUntil([&] { return observer.loads.size() == 1; }));
    EXPECT_TRUE(observer.loads[0].ok);
    EXPECT_EQ(pixelAt(panel(), 5, 5), 0u);
    view->loadUrl(outside.url("/moved.html").c_str());
    ASSERT_TRUE(deliverUntil([&] { return observer.loads.size() == 2; }));
    EXPECT_FALSE(observer.loads[1].ok) << "redirected inwards";

    // The same page from the player's own machine shows its picture; the
    // loopback server's first request is this one.
    local.push(LoopbackHttpServer::ok(picturePage));
    local.push(LoopbackHttpServer::ok(red));
    view->loadUrl(local.url("/news.html").c_str());
    ASSERT_TRUE(deliverUntil([&] { return observer.loads.size() == 3; }));
    WebPanel::setPublicTestAddress("");
    EXPECT_TRUE(observer.loads[2].ok);
    EXPECT_EQ(local.request(0).rfind("GET /news.html ", 0), 0u);
    EXPECT_EQ(pixelAt(panel(), 5, 5), RED);
}

// A host that takes connections and never answers: the first is held
// without a reply, the others left unheard until the server goes.
LoopbackHttpServer::Reply neverAnswered() {
    LoopbackHttpServer::Reply held;
    held.holdOpen = true;
    held.untilClosed = true;
    return held;
}

// The first pictures of a page come from slow hosts; the others, from a
// quick one, come all the same (each host has its 6 at once).
TEST_F(WebViewTest, APagesSlowHostsHoldBackNoneOfItsOtherPictures) {
    net::InetSocket::setTimeout(TEN_MINUTES_MS);
    const struct {
        const char* name;
        int slowHosts;
        int slowEach;
        int quick;
    } rows[] = {
        {"four slow pictures, twelve quick", 1, 4, 12},
        {"twelve slow pictures of two hosts, four quick", 2, 6, 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::unique_ptr<LoopbackHttpServer>> slow;
        std::vector<std::string> urls;
        for (int i = 0; i < row.slowHosts; ++i) {
            slow.push_back(std::make_unique<LoopbackHttpServer>());
            slow.back()->setStandingReply(neverAnswered());
            const std::vector<std::string> slowUrls = pictureUrls(*slow.back(), row.slowEach);
            urls.insert(urls.end(), slowUrls.begin(), slowUrls.end());
        }
        LoopbackHttpServer quick;
        quick.setStandingReply(LoopbackHttpServer::ok(testsupport::rgbaPng(4, 4, [](int, int) { return RED; })));
        const std::vector<std::string> quickUrls = pictureUrls(quick, row.quick);
        urls.insert(urls.end(), quickUrls.begin(), quickUrls.end());
        LoopbackHttpServer pages;
        pages.push(LoopbackHttpServer::ok(picturesPage(urls)));
        lang::Ptr<WebView> view = new WebView(0, 0, 100, 200);
        Observer observer;
        view->setObserver(&observer);
        view->loadUrl(pages.url("/news.html").c_str());
        ASSERT_TRUE(quick.waitClosed(row.quick, testsupport::PROMPT_SECONDS))
            << "the quick host's pictures were not all asked for: the slow pictures hold them back";
        // Their hosts gone, the slow pictures fail and the page's wait ends.
        slow.clear();
        ASSERT_TRUE(deliverUntil([&] { return !observer.loads.empty(); }));
        EXPECT_EQ(picturesShown(panel(), urls.size()), row.quick);
    }
}

// Four views' pages wait on a host that never answers (for as long as a
// test lasts); a fifth view's page from another host comes all the same.
TEST_F(WebViewTest, PagesFromAHostThatNeverAnswersHoldBackNoOtherViewsPage) {
    net::InetSocket::setTimeout(TEN_MINUTES_MS);
    LoopbackHttpServer silent;
    silent.setStandingReply(neverAnswered());
    LoopbackHttpServer good;
    good.push(LoopbackHttpServer::ok("<title>Fifth</title>"));
    Observer waiting[4];
    Observer observer;
    std::vector<lang::Ptr<WebView>> views;
    for (Observer& o : waiting) {
        views.push_back(new WebView(0, 0, 100, 100));
        views.back()->setObserver(&o);
        views.back()->loadUrl(silent.url("/news.html").c_str());
    }
    lang::Ptr<WebView> fifth = new WebView(0, 0, 100, 100);
    fifth->setObserver(&observer);
    fifth->loadUrl(good.url("/news.html").c_str());
    ASSERT_TRUE(deliverUntil([&] { return !observer.loads.empty(); }));
    EXPECT_TRUE(observer.loads[0].ok);
    EXPECT_EQ(observer.loads[0].title, "Fifth");
    for (const Observer& o : waiting)
        EXPECT_TRUE(o.loads.empty());
}

// Six of the twelve pictures are asked for before any comes, then the other six.
TEST_F(WebViewTest, OneHostIsAskedForSixPicturesAtOnce) {
    LoopbackHttpServer pictures;
    pictures.holdRepliesUntil(6);
    pictures.setStandingReply(LoopbackHttpServer::ok(testsupport::rgbaPng(4, 4, [](int, int) { return RED; })));
    LoopbackHttpServer pages;
    pages.push(LoopbackHttpServer::ok(picturesPage(pictureUrls(pictures, 12))));
    lang::Ptr<WebView> view = new WebView(0, 0, 100, 200);
    Observer observer;
    view->setObserver(&observer);
    ASSERT_TRUE(deliverUntil(idle));
    WebPanel::peakPictureUse();
    view->loadUrl(pages.url("/news.html").c_str());
    ASSERT_TRUE(deliverUntil([&] { return !observer.loads.empty(); }));
    EXPECT_EQ(picturesShown(panel(), 12), 12);
    EXPECT_EQ(WebPanel::peakPictureUse().downloads, 6);
}

// One page's six pictures from a host take its six slots there; the host
// answers none of them until it has a seventh request, which only another
// page's slots can make: that page and its picture come all the same.
TEST_F(WebViewTest, OnePagesDownloadsFromAHostTakeNoSlotOfAnotherPage) {
    net::InetSocket::setTimeout(TEN_MINUTES_MS);
    LoopbackHttpServer pictures;
    pictures.holdRepliesUntil(HtmlPage::MAX_HOST_DOWNLOADS + 1);
    pictures.setStandingReply(LoopbackHttpServer::ok(testsupport::rgbaPng(4, 4, [](int, int) { return RED; })));
    LoopbackHttpServer pages;
    pages.push(LoopbackHttpServer::ok(picturesPage(pictureUrls(pictures, HtmlPage::MAX_HOST_DOWNLOADS))));
    pages.push(LoopbackHttpServer::ok(picturesPage({pictures.url("/other.png")})));
    lang::Ptr<WebView> first = new WebView(0, 0, 100, 100);
    first->loadUrl(pages.url("/first.html").c_str());
    pictures.request(HtmlPage::MAX_HOST_DOWNLOADS - 1);
    lang::Ptr<WebView> second = new WebView(0, 0, 100, 100);
    Observer observer;
    second->setObserver(&observer);
    second->loadUrl(pages.url("/second.html").c_str());
    ASSERT_TRUE(deliverUntil([&] { return !observer.loads.empty(); }, testsupport::PROMPT_SECONDS))
        << "the second page did not come: its picture waits for a slot the first page holds";
    EXPECT_TRUE(observer.loads[0].ok);
    EXPECT_EQ(picturesShown(panel(), 1), 1);
}

// A tall picture's decode or arrival held until its page's wait is over, then
// let go: the decoder stops at the row it is on, whether it reads the file's
// rows or makes them the picture's (a copy cut short is no picture), and the
// picture reaches nothing.
TEST_F(WebViewTest, APictureHeldPastItsPagesWaitStopsAndReachesNothing) {
    const struct {
        const char* name;
        WebPanel::PictureStep held;
        std::vector<WebPanel::PictureStep> steps;
    } rows[] = {
        {"before its decode", WebPanel::PICTURE_DECODING, {WebPanel::PICTURE_DECODING, WebPanel::PICTURE_STOPPED}},
        {"after its rows are read",
         WebPanel::PICTURE_READ,
         {WebPanel::PICTURE_DECODING, WebPanel::PICTURE_READ, WebPanel::PICTURE_STOPPED}},
        {"after the first row of its copy",
         WebPanel::PICTURE_FIRST_ROW,
         {WebPanel::PICTURE_DECODING, WebPanel::PICTURE_READ, WebPanel::PICTURE_FIRST_ROW, WebPanel::PICTURE_STOPPED}},
        {"after its decode",
         WebPanel::PICTURE_DECODED,
         {WebPanel::PICTURE_DECODING, WebPanel::PICTURE_READ, WebPanel::PICTURE_FIRST_ROW, WebPanel::PICTURE_DECODED}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PictureGate gate(row.held);
        LoopbackHttpServer pictures;
        pictures.setStandingReply(LoopbackHttpServer::ok(testsupport::columnsPng(1, HtmlPage::MAX_IMAGE_SIDE, {RED})));
        LoopbackHttpServer pages;
        pages.push(LoopbackHttpServer::ok(picturesPage(pictureUrls(pictures, 1))));
        lang::Ptr<WebView> view = new WebView(0, 0, 100, 100);
        view->loadUrl(pages.url("/news.html").c_str());
        const size_t reached = std::find(row.steps.begin(), row.steps.end(), row.held) - row.steps.begin() + 1;
        ASSERT_EQ(gate.steps(reached).back(), row.held);
        // The page's end ends its wait.
        view = nullptr;
        ASSERT_TRUE(waitForFetches());
        gate.open();
        EXPECT_EQ(gate.steps(row.steps.size()), row.steps);
        EXPECT_TRUE(deliverUntil(idle));
        EXPECT_EQ(WebPanel::pictureUse().bytes, 0);
    }
}

const long LARGE_PICTURE_BYTES = 4L * HtmlPage::MAX_IMAGE_SIDE * HtmlPage::MAX_IMAGE_SIDE;

LoopbackHttpServer::Reply largePicture() {
    return LoopbackHttpServer::ok(testsupport::columnsPng(HtmlPage::MAX_IMAGE_SIDE, HtmlPage::MAX_IMAGE_SIDE, {RED}));
}

// The older page's large picture is held with its bytes taken; the younger
// page's three large ones take the rest of the room, and its small fourth
// waits for the older page (never more bytes than the pages may hold
// together) rather than taking room that is not there.
TEST_F(WebViewTest, PicturesOfPagesLoadingSideBySideNeverHoldMoreThanTheirBytesTogether) {
    PictureGate gate(WebPanel::PICTURE_DECODING, 0, 1);
    LoopbackHttpServer pictures;
    pictures.setStandingReply(largePicture());
    LoopbackHttpServer small;
    small.setStandingReply(LoopbackHttpServer::ok(testsupport::rgbaPng(1, 1, [](int, int) { return RED; })));
    LoopbackHttpServer pages;
    pages.push(LoopbackHttpServer::ok(picturesPage(pictureUrls(pictures, 1))));
    std::vector<std::string> urls = pictureUrls(pictures, 3);
    urls.push_back(small.url("/small.png"));
    pages.push(LoopbackHttpServer::ok(picturesPage(urls)));
    lang::Ptr<WebView> older = new WebView(0, 0, 100, 100);
    lang::Ptr<WebView> younger = new WebView(0, 0, 100, 100);
    Observer observer;
    younger->setObserver(&observer);
    WebPanel::peakPictureUse();
    older->loadUrl(pages.url("/older.html").c_str());
    ASSERT_EQ(gate.steps(1).back(), WebPanel::PICTURE_DECODING);
    younger->loadUrl(pages.url("/younger.html").c_str());
    ASSERT_TRUE(deliverUntil([&] {
        return gate.reached(WebPanel::PICTURE_WAITING) > 0 || !observer.loads.empty() ||
               WebPanel::pictureUse().bytes > HtmlPage::MAX_IMAGE_PIXEL_BYTES;
    }));
    gate.open();
    // Not a prompt wait: the older page's large picture is decoded first.
    ASSERT_TRUE(waitForFetches()) << "the younger page's small picture still waits";
    EXPECT_LE(WebPanel::peakPictureUse().bytes, HtmlPage::MAX_IMAGE_PIXEL_BYTES);
}

// The older page keeps four large pictures, all the room, while its fifth
// waits on a host that never answers: the younger page's picture waits
// for the room, and shows once the older page goes.
TEST_F(WebViewTest, AYoungerPagesPictureWaitsForTheRoomOfAnOlderPageAndShowsOnceItGoes) {
    net::InetSocket::setTimeout(TEN_MINUTES_MS);
    PictureGate gate(WebPanel::PICTURE_WAITING);
    LoopbackHttpServer pictures;
    pictures.setStandingReply(largePicture());
    LoopbackHttpServer silent;
    silent.setStandingReply(neverAnswered());
    std::vector<std::string> urls = pictureUrls(pictures, 4);
    urls.push_back(silent.url("/late.png"));
    LoopbackHttpServer pages;
    pages.push(LoopbackHttpServer::ok(picturesPage(urls)));
    pages.push(LoopbackHttpServer::ok(picturesPage(pictureUrls(pictures, 1))));
    lang::Ptr<WebView> older = new WebView(0, 0, 100, 100);
    lang::Ptr<WebView> younger = new WebView(0, 0, 100, 100);
    Observer observer;
    younger->setObserver(&observer);
    older->loadUrl(pages.url("/older.html").c_str());
    ASSERT_TRUE(deliverUntil([] { return WebPanel::pictureUse().bytes == HtmlPage::MAX_IMAGE_PIXEL_BYTES; }));
    younger->loadUrl(pages.url("/younger.html").c_str());
    ASSERT_TRUE(deliverUntil([&] { return gate.reached(WebPanel::PICTURE_WAITING) > 0 || !observer.loads.empty(); }));
    older = nullptr;
    gate.open();
    ASSERT_TRUE(deliverUntil([&] { return !observer.loads.empty(); }));
    EXPECT_TRUE(observer.loads[0].ok);
    EXPECT_EQ(picturesShown(panel(), 1), 1);
}

// The older page's large picture is held at its decode with its bytes taken,
// beside one from a host that never answers, so that its page's wait goes
// on; the younger page's three large pictures take the rest of the room, and
// its small fourth waits. The room comes back when the held picture fails to
// decode, or when its page's wait ends while it decodes: the waiting
// picture is decoded either way.
TEST_F(WebViewTest, AYoungerPagesPictureIsDecodedOnceAnOlderPagesDecodeGivesItsBytesBack) {
    net::InetSocket::setTimeout(TEN_MINUTES_MS);
    const std::string large = testsupport::columnsPng(HtmlPage::MAX_IMAGE_SIDE, HtmlPage::MAX_IMAGE_SIDE, {RED});
    const struct {
        const char* name;
        LoopbackHttpServer::Reply held;
        bool olderDropped;
    } rows[] = {
        // Its header and no rows.
        {"its decode fails", LoopbackHttpServer::ok(large.substr(0, 33)), false},
        {"its page's wait ends", LoopbackHttpServer::ok(large), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PictureGate gate(WebPanel::PICTURE_DECODING, 0, 1);
        LoopbackHttpServer held;
        held.setStandingReply(row.held);
        LoopbackHttpServer silent;
        silent.setStandingReply(neverAnswered());
        LoopbackHttpServer pictures;
        pictures.setStandingReply(largePicture());
        LoopbackHttpServer small;
        small.holdRepliesUntil(SIZE_MAX);
        small.setStandingReply(LoopbackHttpServer::ok(testsupport::rgbaPng(1, 1, [](int, int) { return RED; })));
        std::vector<std::string> urls = pictureUrls(pictures, 3);
        urls.push_back(small.url("/small.png"));
        LoopbackHttpServer pages;
        pages.push(LoopbackHttpServer::ok(picturesPage({held.url("/held.png"), silent.url("/late.png")})));
        pages.push(LoopbackHttpServer::ok(picturesPage(urls)));
        lang::Ptr<WebView> older = new WebView(0, 0, 100, 100);
        older->loadUrl(pages.url("/older.html").c_str());
        ASSERT_EQ(gate.steps(1).back(), WebPanel::PICTURE_DECODING);
        lang::Ptr<WebView> younger = new WebView(0, 0, 100, 100);
        Observer observer;
        younger->setObserver(&observer);
        younger->loadUrl(pages.url("/younger.html").c_str());
        // The three have reached their page, and only the held decoder is busy.
        ASSERT_TRUE(deliverUntil(
            [&] { return gate.reached(WebPanel::PICTURE_DECODED) == 3 && WebPanel::pictureUse().decoders == 1; }));
        small.letHeldRepliesGo();
        // Nothing else gives room back from now on.
        ASSERT_TRUE(deliverUntil([&] { return gate.reached(WebPanel::PICTURE_WAITING) == 1; }));
        if (row.olderDropped)
            older = nullptr;
        else
            gate.open();
        // Not a prompt wait: the younger page is laid out with its three
        // large pictures.
        ASSERT_TRUE(deliverUntil([&] { return !observer.loads.empty(); }))
            << "the younger page's picture still waits for room";
        EXPECT_EQ(picturesShown(panel(), 4), 4);
    }
}

// The older page's four large pictures (the last a row short) hold all the
// room but a small picture's; the younger page's four large ones wait for
// it, as many as there are decoders. The older page's small picture, let
// come only then, is decoded within its page's wait all the same.
TEST_F(WebViewTest, AnOlderPagesPictureIsDecodedWhileAYoungerPagesPicturesWaitForRoom) {
    static_assert(HtmlPage::MAX_IMAGE_THREADS == 4, "one younger picture waits on each decoder");
    net::InetSocket::setTimeout(TEN_MINUTES_MS);
    PictureGate gate(WebPanel::PICTURE_WAITING, 0, 0);
    LoopbackHttpServer pictures;
    pictures.setStandingReply(largePicture());
    LoopbackHttpServer shorter;
    shorter.setStandingReply(
        LoopbackHttpServer::ok(testsupport::columnsPng(HtmlPage::MAX_IMAGE_SIDE, HtmlPage::MAX_IMAGE_SIDE - 1, {RED})));
    LoopbackHttpServer small;
    small.holdRepliesUntil(SIZE_MAX);
    small.setStandingReply(LoopbackHttpServer::ok(testsupport::rgbaPng(1, 1, [](int, int) { return RED; })));
    std::vector<std::string> urls = pictureUrls(pictures, 3);
    urls.push_back(shorter.url("/shorter.png"));
    urls.push_back(small.url("/small.png"));
    LoopbackHttpServer pages;
    pages.push(LoopbackHttpServer::ok(picturesPage(urls)));
    pages.push(LoopbackHttpServer::ok(picturesPage(pictureUrls(pictures, 4))));
    WebPanel::setPictureWait(testsupport::PROMPT_SECONDS * 1000);
    lang::Ptr<WebView> older = new WebView(0, 0, 100, 100);
    WebPanel& olderPanel = panel();
    Observer observer;
    older->setObserver(&observer);
    older->loadUrl(pages.url("/older.html").c_str());
    const long olderBytes = 4 * LARGE_PICTURE_BYTES - 4L * HtmlPage::MAX_IMAGE_SIDE;
    ASSERT_TRUE(deliverUntil([&] { return WebPanel::pictureUse().bytes == olderBytes; }));
    lang::Ptr<WebView> younger = new WebView(0, 0, 100, 100);
    younger->loadUrl(pages.url("/younger.html").c_str());
    ASSERT_TRUE(deliverUntil([&] { return gate.reached(WebPanel::PICTURE_WAITING) == 4; }));
    small.letHeldRepliesGo();
    ASSERT_TRUE(deliverUntil([&] { return !observer.loads.empty(); }));
    EXPECT_TRUE(observer.loads[0].ok);
    EXPECT_EQ(picturesShown(olderPanel, urls.size()), 5)
        << "the small picture waited for a decoder past its page's wait";
}

// One picture kept by its page, the other held by the hook with its bytes
// taken, so the page's pictures outlast its load: the cancel gives all
// their bytes back at once.
TEST_F(WebViewTest, ACancelledPageGivesBackTheBytesOfThePicturesItKeptAtOnce) {
    PictureGate gate(WebPanel::PICTURE_DECODING, 1);
    LoopbackHttpServer pictures;
    pictures.setStandingReply(LoopbackHttpServer::ok(testsupport::rgbaPng(4, 4, [](int, int) { return RED; })));
    LoopbackHttpServer pages;
    pages.push(LoopbackHttpServer::ok(picturesPage(pictureUrls(pictures, 2))));
    lang::Ptr<WebView> view = new WebView(0, 0, 100, 100);
    view->loadUrl(pages.url("/news.html").c_str());
    // The held one has its bytes, and the kept one's decoder has handed it
    // over and ended.
    ASSERT_TRUE(deliverUntil([&] {
        return gate.reached(WebPanel::PICTURE_DECODING) == 2 && gate.reached(WebPanel::PICTURE_DECODED) == 1 &&
               WebPanel::pictureUse().decoders == 1;
    }));
    EXPECT_EQ(WebPanel::pictureUse().bytes, 2 * 4 * 4 * 4);
    view = nullptr;
    ASSERT_TRUE(waitForFetches());
    EXPECT_EQ(WebPanel::pictureUse().bytes, 0);
    gate.open();
    EXPECT_TRUE(deliverUntil(idle));
}

// A decoder held inside the picture hook where leaving it lets no picture
// arrive (its picture waits for the room an older page keeps): the hook's
// replacement lets no other thread into the old hook while it waits, and
// returns once the held decoder has left, so that whatever the hook uses may
// go then. Pages whose picture is none (its download ends at once, at the
// hook's download step) are loaded until one passes the hook by: from then
// on the replacement waits.
TEST_F(WebViewTest, ThePictureHookIsReplacedOnceNoThreadIsInsideIt) {
    net::InetSocket::setTimeout(TEN_MINUTES_MS);
    PictureGate gate(WebPanel::PICTURE_WAITING);
    LoopbackHttpServer pictures;
    pictures.setStandingReply(largePicture());
    LoopbackHttpServer silent;
    silent.setStandingReply(neverAnswered());
    std::vector<std::string> urls = pictureUrls(pictures, 4);
    urls.push_back(silent.url("/late.png"));
    LoopbackHttpServer pages;
    pages.push(LoopbackHttpServer::ok(picturesPage(urls)));
    pages.push(LoopbackHttpServer::ok(picturesPage(pictureUrls(pictures, 1))));
    LoopbackHttpServer probes;
    probes.setStandingReply(LoopbackHttpServer::ok(picturesPage({probes.url("/page.png")})));
    lang::Ptr<WebView> older = new WebView(0, 0, 100, 100);
    lang::Ptr<WebView> younger = new WebView(0, 0, 100, 100);
    lang::Ptr<WebView> probe = new WebView(0, 0, 100, 100);
    Observer probed;
    probe->setObserver(&probed);
    older->loadUrl(pages.url("/older.html").c_str());
    ASSERT_TRUE(deliverUntil([] { return WebPanel::pictureUse().bytes == HtmlPage::MAX_IMAGE_PIXEL_BYTES; }));
    younger->loadUrl(pages.url("/younger.html").c_str());
    ASSERT_TRUE(deliverUntil([&] { return gate.reached(WebPanel::PICTURE_WAITING) == 1; }));
    std::atomic<bool> replaced(false);
    std::thread replacing([&replaced] {
        WebPanel::setPictureHook(nullptr);
        replaced = true;
    });
    bool passedBy = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(testsupport::PROMPT_SECONDS);
    while (!passedBy && std::chrono::steady_clock::now() < deadline) {
        const size_t entered = gate.entered();
        const size_t loads = probed.loads.size();
        probe->loadUrl(probes.url("/probe.html").c_str());
        if (!deliverUntil([&] { return probed.loads.size() > loads; }, testsupport::PROMPT_SECONDS))
            break;
        passedBy = gate.entered() == entered;
    }
    EXPECT_TRUE(passedBy) << "downloads entered the old hook while it was replaced";
    EXPECT_FALSE(testsupport::waitUntil([&replaced] { return replaced.load(); }, nullptr, 1))
        << "replaced while a decoder was inside it";
    gate.open();
    EXPECT_TRUE(testsupport::waitUntil([&replaced] { return replaced.load(); }, nullptr, testsupport::PROMPT_SECONDS))
        << "the replacement did not return once the decoder left the hook";
    // Its room given back wakes every wait.
    older = nullptr;
    replacing.join();
}

// Lookups sent to a name server that never answers.
class HungLookupTest : public WebViewTest {
protected:
    HungLookupTest() {
        net::InetSocket::setTimeout(TEN_MINUTES_MS);
        net::InetSocket::setNameServers(m_names.address().c_str());
    }

    testsupport::SilentNameServer m_names;
};

// The first page's pictures keep 16 MiB while they wait for a host whose
// lookup hangs; the next page's four pictures take all 64 MiB.
TEST_F(HungLookupTest, ACancelledPagesLookupsAndBytesEndWithItAndTheNextPageShowsItsPictures) {
    LoopbackHttpServer pictures;
    pictures.setStandingReply(
        LoopbackHttpServer::ok(testsupport::columnsPng(HtmlPage::MAX_IMAGE_SIDE, HtmlPage::MAX_IMAGE_SIDE, {RED})));
    LoopbackHttpServer pages;
    pages.push(LoopbackHttpServer::ok(picturesPage({pictures.url("/kept.png"), "http://pictures.kivo.test/p.png"})));
    pages.push(LoopbackHttpServer::ok(picturesPage(pictureUrls(pictures, 4))));
    lang::Ptr<WebView> view = new WebView(0, 0, 100, 100);
    Observer observer;
    view->setObserver(&observer);
    view->loadUrl(pages.url("/first.html").c_str());
    ASSERT_TRUE(m_names.waitForQuery());
    ASSERT_TRUE(deliverUntil(
        [] { return WebPanel::pictureUse().bytes == 4L * HtmlPage::MAX_IMAGE_SIDE * HtmlPage::MAX_IMAGE_SIDE; }));
    view->loadUrl(pages.url("/next.html").c_str());
    ASSERT_TRUE(deliverUntil([&] { return !observer.loads.empty(); }));
    EXPECT_TRUE(observer.loads[0].ok);
    EXPECT_EQ(picturesShown(panel(), 4), 4);
    EXPECT_TRUE(deliverUntil(idle)) << "the lookup goes on";
}

// One page's sixteen pictures wait on three hosts that never answer, or
// whose names' lookups never return (6, 6 and 4 of them); another page's
// four from a good host show all the same, while the first page waits.
TEST_F(HungLookupTest, APagesSlowHostsHoldBackNoPictureOfAnotherPage) {
    const struct {
        const char* name;
        bool listeners;
    } rows[] = {
        {"hosts that never answer", true},
        {"names whose lookups never return", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::unique_ptr<LoopbackHttpServer>> silent;
        std::vector<std::string> urls;
        const int each[] = {6, 6, 4};
        for (int host = 0; host < 3; ++host) {
            const std::string name = std::string(1, static_cast<char>('a' + host)) + ".kivo.test";
            if (row.listeners) {
                silent.push_back(std::make_unique<LoopbackHttpServer>());
                silent.back()->setStandingReply(neverAnswered());
            }
            for (int i = 0; i < each[host]; ++i) {
                const std::string path = "/p" + std::to_string(i) + ".png";
                urls.push_back(row.listeners ? silent.back()->url(path) : "http://" + name + path);
            }
        }
        LoopbackHttpServer pictures;
        pictures.setStandingReply(LoopbackHttpServer::ok(testsupport::rgbaPng(4, 4, [](int, int) { return RED; })));
        LoopbackHttpServer pages;
        pages.push(LoopbackHttpServer::ok(picturesPage(urls)));
        pages.push(LoopbackHttpServer::ok(picturesPage(pictureUrls(pictures, 4))));
        Observer slowObserver;
        Observer observer;
        lang::Ptr<WebView> slow = new WebView(0, 0, 100, 200);
        slow->setObserver(&slowObserver);
        slow->loadUrl(pages.url("/slow.html").c_str());
        if (!row.listeners)
            ASSERT_TRUE(m_names.waitForQuery());
        else
            ASSERT_TRUE(
                deliverUntil([] { return WebPanel::pictureUse().downloads == 16; }, testsupport::PROMPT_SECONDS))
                << "not all 16 downloads of the slow page started at once";
        lang::Ptr<WebView> view = new WebView(0, 0, 100, 100);
        view->setObserver(&observer);
        view->loadUrl(pages.url("/news.html").c_str());
        ASSERT_TRUE(deliverUntil([&] { return !observer.loads.empty(); }, testsupport::PROMPT_SECONDS))
            << "the other page did not come: the slow page's downloads hold its pictures back";
        EXPECT_TRUE(observer.loads[0].ok);
        EXPECT_EQ(picturesShown(panel(), 4), 4);
        EXPECT_TRUE(slowObserver.loads.empty());
    }
}

TEST_F(HungLookupTest, ReloadsOfAPageWhoseHostsLookupHangsAddNoThreads) {
    lang::Ptr<WebView> view = new WebView(0, 0, 100, 100);
    view->loadUrl("http://news.kivo.test/news.html");
    ASSERT_TRUE(m_names.waitForQuery());
    // The first load's thread among them (and any a sanitizer starts with
    // the first thread).
    const size_t threads = threadsOfTheProcess();
    size_t most = threads;
    for (int i = 0; i < 50; ++i) {
        view->reload();
        WebPanel::deliverLoads();
        most = std::max(most, threadsOfTheProcess());
    }
    // None more, however many loads wait: the panel's loads run in turn.
    EXPECT_LE(most, threads);
    view = nullptr;
    EXPECT_TRUE(deliverUntil([&] { return idle() && threadsOfTheProcess() < threads; }));
}

} // namespace

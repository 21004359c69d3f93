/*
 * Tests iAdDelegate, which scripts switch on and off with enableiAds() and disableiAds(), using a
 * FakeBanner whose load state the test sets by hand. The fixture's factory lambda builds each
 * banner, counts builds in made and live banners in alive, and keeps a raw pointer in last so a
 * test can fire the listener callbacks the session registered. The session made on enable places
 * the banner off-screen at minus its height until an ad loads, then at 0 while one shows. A banner
 * action stops the frame loop through the host, and once it finishes the loop restarts and the
 * status bar is restored.
 */
#include <gamecore/AdBanner.h>
#include <gamecore/iAdDelegate.h>
#include <iAdSessionDelegate.h>

#include "game_core/GameFixture.h"
#include "support/RecordingHost.h"

#include <lang/Math.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using gamecore::AdBanner;
using gamecore::iAdDelegate;
using gamecore::iAdSessionDelegate;

namespace {

// A banner that the test fills: it says whether it holds an ad, and counts
// the banners alive.
class FakeBanner : public AdBanner {
public:
    // The counter is a reference to the fixture's alive, so a banner's destruction stays visible
    // after the session drops it.
    explicit FakeBanner(int& alive) : m_alive(alive) { ++m_alive; }
    ~FakeBanner() override { --m_alive; }
    void setListener(Listener* l) override { listener = l; }
    bool isBannerLoaded() const override { return loaded; }
    // A fixed 50 is why a hidden banner sits at -50.
    float height() const override { return 50; }

    Listener* listener = nullptr;
    bool loaded = false;

private:
    int& m_alive;
};

class AdsTest : public GameFixture {
protected:
    AdsTest() {
        start();
        // Runs once for each controller the delegate creates; last points at a banner the session
        // owns, so it is valid only while ads stay on.
        ads = std::make_unique<iAdDelegate>(&host, &game(), m_context, [this]() {
            ++made;
            auto banner = std::make_unique<FakeBanner>(alive);
            last = banner.get();
            return std::unique_ptr<AdBanner>(std::move(banner));
        });
    }

    std::unique_ptr<iAdDelegate> ads;
    int made = 0;
    int alive = 0;
    FakeBanner* last = nullptr;
};

TEST_F(AdsTest, EnablingTwiceMakesOneControllerAndDisablingLetsItGo) {
    // Ads are reported as unsupported here, yet enabling still builds a controller through the
    // factory.
    EXPECT_FALSE(iAdDelegate::iAdsSupported());
    run("enableiAds() enableiAds()");
    EXPECT_EQ(1, made);
    ASSERT_NE(nullptr, ads->session());
    // The session registers itself as the banner's listener.
    EXPECT_EQ(ads->session(), last->listener);
    EXPECT_FALSE(ads->session()->showingAd());
    EXPECT_EQ(-50.0f, ads->session()->bannerTop()) << "beyond the screen edge";

    run("disableiAds() disableiAds()");
    // Disabling destroys the session and its banner, and alive falling back to 0 shows nothing is
    // kept.
    EXPECT_EQ(nullptr, ads->session());
    EXPECT_EQ(0, alive);
    run("enableiAds()");
    EXPECT_EQ(2, made) << "a new controller with a new banner";

    // None of these script calls reaches the host, so host.log stays empty.
    run("requestAd() showAdvertisement() hideAdvertisement() requestVideoAd() showVideoAdvertisement() "
        "requestAndShowVideo()");
    EXPECT_EQ("", host.log);
}

TEST_F(AdsTest, AFilledAdSlidesInOnceAndOutWhenAdsFailWithNoneLoaded) {
    run("enableiAds()");
    const iAdSessionDelegate& session = *ads->session();
    // The first loaded ad slides the banner in, moving bannerTop from -50 to 0.
    last->listener->bannerDidLoadAd();
    EXPECT_TRUE(session.showingAd());
    EXPECT_EQ(0.0f, session.bannerTop());
    last->listener->bannerDidLoadAd();
    EXPECT_EQ(0.0f, session.bannerTop()) << "already in";

    // A failure while the banner still reports a loaded ad keeps it shown; only a failure with
    // nothing loaded hides it.
    last->loaded = true;
    last->listener->bannerDidFailToReceiveAd("no fill");
    EXPECT_TRUE(session.showingAd()) << "the earlier ad stays";
    last->loaded = false;
    last->listener->bannerDidFailToReceiveAd("no fill");
    EXPECT_FALSE(session.showingAd());
    EXPECT_EQ(-50.0f, session.bannerTop());
    // A repeated failure leaves the banner where it is, at -50.
    last->listener->bannerDidFailToReceiveAd("no fill");
    EXPECT_EQ(-50.0f, session.bannerTop());
}

TEST_F(AdsTest, AnAdActionStopsTheFrameLoopUntilItFinishesThenTurnsTheStatusBarBack) {
    // The status-bar call is expected in this host's calls, not in host.log.
    testsupport::RecordingHost platform;
    run("enableiAds()");
    // Returning true lets the action begin, and the frame loop stops until it finishes.
    EXPECT_TRUE(last->listener->bannerActionShouldBegin(true));
    EXPECT_EQ("stopUpdate;", host.log);
    EXPECT_TRUE(platform.calls.empty());
    last->listener->bannerActionDidFinish();
    EXPECT_EQ("stopUpdate;startUpdate;", host.log);
    EXPECT_EQ(std::vector<std::string>{"status bar"}, platform.calls);
}

TEST_F(AdsTest, TheStripFollowsTheScreenToItsLongEdge) {
    // Before enableAds there is no session, so a change of orientation has nothing to move.
    ads->setOrientation();
    EXPECT_EQ(nullptr, ads->session()) << "nothing while ads are off";

    m_context->setOrientation(1);
    ads->enableAds();
    // The strip's center sits half its height away from the screen edge.
    const float fromEdge = iAdSessionDelegate::STRIP_HEIGHT / 2;
    EXPECT_EQ(0.5f * lang::Math::PI, ads->session()->stripRotation());
    // With orientation 1 the strip turns a quarter turn and centers at HEIGHT - STRIP_HEIGHT / 2
    // along x; orientation 3 below turns it the other way, to -PI / 2, at STRIP_HEIGHT / 2.
    EXPECT_EQ(HEIGHT - fromEdge, ads->session()->stripCenterX()) << "the short side of the upright screen";
    EXPECT_EQ(WIDTH / 2.0f, ads->session()->stripCenterY());

    m_context->setOrientation(3);
    ads->setOrientation();
    EXPECT_EQ(-0.5f * lang::Math::PI, ads->session()->stripRotation());
    EXPECT_EQ(fromEdge, ads->session()->stripCenterX());
}

TEST_F(AdsTest, TheScriptMethodsDoNothingOnceTheSwitchIsGone) {
    // With the delegate destroyed first, the script functions can still be called but build
    // nothing.
    ads.reset();
    run("enableiAds() disableiAds()");
    EXPECT_EQ(0, made);
}

} // namespace

#pragma once

#include <gamecore/AdBanner.h>
#include <gamecore/AdSwitch.h>

#include <functional>
#include <memory>

namespace gr {
class Context;
}

namespace gamecore {

class GameHost;
class iAdSessionDelegate;

// The banner-ad switch of this platform. While it is on, one controller
// (iAdSessionDelegate) holds a banner made by the banner maker. Ads bring the
// scripts nothing. Main thread only.
class iAdDelegate final : public AdSwitch {
public:
    using BannerMaker = std::function<std::unique_ptr<AdBanner>()>;

    // A banner that never fills: this platform has no ad network.
    static std::unique_ptr<AdBanner> desktopBanner();

    // Hands itself to the holder (the game object) until it goes. The host,
    // the holder and the context must outlive the switch.
    iAdDelegate(GameHost* host, AdSwitch::Holder* holder, gr::Context* context, BannerMaker makeBanner = desktopBanner);
    ~iAdDelegate();
    iAdDelegate(const iAdDelegate&) = delete;
    iAdDelegate& operator=(const iAdDelegate&) = delete;

    // Whether the platform shows ads at all: never here.
    static bool iAdsSupported();

    // Makes the controller and its banner, once.
    void enableAds() override;
    // Lets the controller and its banner go.
    void disableAds() override;
    // After the screen turned: the controller follows.
    void setOrientation();

    // The frame loop, stopped while the player is in an ad action; resuming
    // also turns the status bar back to the game's orientation.
    void suspendUpdate();
    void resumeUpdate();

    // The controller while ads are on, or null.
    const iAdSessionDelegate* session() const { return m_session.get(); }

private:
    GameHost* m_host;
    AdSwitch::Holder* m_holder;
    gr::Context* m_context;
    BannerMaker m_makeBanner;
    bool m_enabled = false;
    std::unique_ptr<iAdSessionDelegate> m_session;
};

} // namespace gamecore

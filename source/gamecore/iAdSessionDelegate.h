#pragma once

#include <gamecore/AdBanner.h>

#include <memory>

namespace gr {
class Context;
}

namespace gamecore {

class iAdDelegate;

// The banner-ad controller while ads are on. Its view is a strip as long as
// the screen's long side and STRIP_HEIGHT points high, turned by a quarter
// turn so that its top lies on a long edge of the landscape screen; the
// banner sits at the strip's top, above that edge until an ad arrives, and
// slides in then and out when ads fail with none loaded. An ad action holds
// the frame loop stopped until it finishes. Main thread only.
class iAdSessionDelegate : public AdBanner::Listener {
public:
    static constexpr float STRIP_HEIGHT = 132;

    // Places the strip for the context's orientation and the banner above
    // the screen edge, and listens to the banner. The switch and the context
    // must outlive the controller.
    iAdSessionDelegate(iAdDelegate* ad, gr::Context* context, std::unique_ptr<AdBanner> banner);
    ~iAdSessionDelegate();
    iAdSessionDelegate(const iAdSessionDelegate&) = delete;
    iAdSessionDelegate& operator=(const iAdSessionDelegate&) = delete;

    // Turns the strip to the edge of the context's current orientation.
    void changeOrientation();

    bool showingAd() const { return m_showingAd; }
    // The banner's top in the strip: minus its height while it waits beyond
    // the screen edge, 0 when it is in.
    float bannerTop() const { return m_bannerTop; }
    // The strip's turn in radians and its centre in screen points.
    float stripRotation() const { return m_stripRotation; }
    float stripCenterX() const { return m_stripCenterX; }
    float stripCenterY() const { return m_stripCenterY; }

    void bannerDidLoadAd() override;
    void bannerDidFailToReceiveAd(const lang::String& error) override;
    bool bannerActionShouldBegin(bool willLeaveApplication) override;
    void bannerActionDidFinish() override;

private:
    iAdDelegate* m_ad;
    gr::Context* m_context;
    std::unique_ptr<AdBanner> m_banner;
    bool m_showingAd = false;
    float m_bannerTop = 0;
    float m_stripRotation = 0;
    float m_stripCenterX = 0;
    float m_stripCenterY = 0;
};

} // namespace gamecore

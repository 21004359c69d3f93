/*
 * Switches banner ads on and off for the game. Enabling builds an iAdSessionDelegate around a
 * banner from the maker given at construction, and disabling destroys it. The session calls back
 * into suspendUpdate and resumeUpdate around an ad action, which stop and restart the host's frame
 * updates. The delegate hands itself to the holder on construction and takes itself back on
 * destruction, before the session goes.
 */
#include <gamecore/iAdDelegate.h>

#include "iAdSessionDelegate.h"
#include <gamecore/GameHost.h>

#include <pf/PlatformHost.h>

namespace gamecore {

namespace {

// Never loads and reports a fixed height, so a session built on it keeps its banner one height
// beyond the screen edge.
class DesktopBanner : public AdBanner {
public:
    void setListener(Listener*) override {}
    bool isBannerLoaded() const override { return false; }
    // The landscape banner's.
    float height() const override { return 66; }
};

} // namespace

std::unique_ptr<AdBanner> iAdDelegate::desktopBanner() { return std::make_unique<DesktopBanner>(); }

iAdDelegate::iAdDelegate(GameHost* host, AdSwitch::Holder* holder, gr::Context* context, BannerMaker makeBanner)
    : m_host(host), m_holder(holder), m_context(context), m_makeBanner(std::move(makeBanner)) {
    m_holder->prepareiAd(this);
}

iAdDelegate::~iAdDelegate() {
    // The holder is cleared first, so it no longer points at this object while the session is torn
    // down.
    m_holder->prepareiAd(nullptr);
    m_session.reset();
}

bool iAdDelegate::iAdsSupported() { return false; }

void iAdDelegate::enableAds() {
    // A second enable keeps the existing session; the maker is called again only after a disable.
    if (m_enabled)
        return;
    m_session = std::make_unique<iAdSessionDelegate>(this, m_context, m_makeBanner());
    m_enabled = true;
}

void iAdDelegate::disableAds() {
    // Destroying the session detaches it from its banner in its destructor.
    m_session.reset();
    m_enabled = false;
}

void iAdDelegate::setOrientation() {
    if (m_enabled && m_session)
        m_session->changeOrientation();
}

void iAdDelegate::suspendUpdate() { m_host->stopUpdate(); }

void iAdDelegate::resumeUpdate() {
    m_host->startUpdate();
    // The ad may have turned the status bar.
    pf::PlatformHost::get().restoreStatusBarOrientation();
}

} // namespace gamecore

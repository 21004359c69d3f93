/*
 * Places a rotated banner strip and moves the banner in and out of it as load events arrive. The
 * constructor places the strip and starts the banner one height above its edge. The first loaded
 * ad raises bannerTop by one height, to 0, and a failure with nothing loaded lowers it back.
 * Action callbacks go to the owning delegate to stop and restart updates. The listener is set last
 * in the constructor, so the banner gets this object only once the placement fields are set, and
 * it is cleared in the destructor.
 */
#include "iAdSessionDelegate.h"

#include <gamecore/iAdDelegate.h>

#include <gr/Context.h>
#include <lang/Debug.h>
#include <lang/Math.h>

#include <algorithm>

namespace gamecore {

iAdSessionDelegate::iAdSessionDelegate(iAdDelegate* ad, gr::Context* context, std::unique_ptr<AdBanner> banner)
    : m_ad(ad), m_context(context), m_banner(std::move(banner)) {
    lang::Debug::printf("Creating BannerView and showing it.\n");
    changeOrientation();
    m_bannerTop = -m_banner->height();
    m_banner->setListener(this);
}

iAdSessionDelegate::~iAdSessionDelegate() {
    lang::Debug::printf("Destroying BannerView. \n");
    m_banner->setListener(nullptr);
}

// With native size 1024 by 768: width 768, height 1024, fromEdge 66. Orientation 1 gives a
// rotation of π/2 and x 702; any other orientation gives -π/2 and x 66. Either way y is 512.
void iAdSessionDelegate::changeOrientation() {
    // The screen as it stands upright: the strip runs along its long side.
    const float width = static_cast<float>(std::min(m_context->nativeWidth(), m_context->nativeHeight()));
    const float height = static_cast<float>(std::max(m_context->nativeWidth(), m_context->nativeHeight()));
    const float fromEdge = STRIP_HEIGHT / 2;
    if (m_context->orientation() == 1) {
        m_stripRotation = 0.5f * lang::Math::PI;
        m_stripCenterX = width - fromEdge;
    } else {
        m_stripRotation = -0.5f * lang::Math::PI;
        m_stripCenterX = fromEdge;
    }
    m_stripCenterY = height / 2;
}

void iAdSessionDelegate::bannerDidLoadAd() {
    lang::Debug::report("iAd: Did receive ad.\n");
    // A repeated load while showing must not push bannerTop a further height past 0.
    if (m_showingAd)
        return;
    m_showingAd = true;
    changeOrientation();
    m_bannerTop += m_banner->height();
}

void iAdSessionDelegate::bannerDidFailToReceiveAd(const lang::String& error) {
    lang::Debug::report("iAd: Did fail to receive ad\n");
    lang::Debug::printf("Error: %s \n", error.c_str());
    // A banner that still holds an earlier ad keeps showing it.
    if (m_showingAd && !m_banner->isBannerLoaded()) {
        lang::Debug::printf("Hiding bannerview \n");
        m_bannerTop -= m_banner->height();
        m_showingAd = false;
    }
}

bool iAdSessionDelegate::bannerActionShouldBegin(bool) {
    lang::Debug::printf("Banner view is beginning an ad action.\n");
    // Updates stop before the action is allowed; bannerActionDidFinish restarts them.
    m_ad->suspendUpdate();
    return true;
}

void iAdSessionDelegate::bannerActionDidFinish() {
    lang::Debug::printf("Banner view action did finish.\n");
    m_ad->resumeUpdate();
}

} // namespace gamecore

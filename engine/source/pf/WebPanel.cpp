/*
 * Implements WebPanel. Each panel registers itself in a list kept in creation order: touch routing
 * walks it from the newest down, and deliverLoads walks it to hand over finished page loads. load
 * starts a PageLoad and deliverLoad later collects it, swapping in the rendered page and telling
 * the delegate. Touches are tracked by id from start to end: one that stays within TAP_SLOP is a
 * tap on the link under it, and one that moves further scrolls. Opacity is set or faded and worked
 * out on demand from the clock, which also decides which panels take touches.
 */
#include <pf/WebPanel.h>

#include "HtmlPage.h"
#include "HttpGet.h"
#include "PageLoad.h"
#include "PagePictures.h"

#include <pf/PlatformHost.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace pf {

namespace {

// Shared by all panels: each page taken in by any panel gets the next number.
std::uint64_t sg_lastPageSerial = 0;

// Function-local static, so it exists before the first panel registers, whatever the order of
// static set-up.
std::vector<WebPanel*>& registry() {
    static std::vector<WebPanel*> panels;
    return panels;
}

// A touch a panel took: where it began on the panel's frame, and whether it
// moved too far to be a tap.
struct PanelTouch {
    WebPanel* panel;
    math::float2 start;
    float startScroll;
    bool dragged;
};

// Keyed by the caller's touch id; an entry lives from TOUCH_BEGAN until the touch ends or its
// panel is destroyed.
std::map<std::uintptr_t, PanelTouch>& touches() {
    static std::map<std::uintptr_t, PanelTouch> taken;
    return taken;
}

// Below this opacity a view takes no touches, as on the platform.
const float TOUCHABLE_ALPHA = 0.01f;

} // namespace

void WebPanel::setPictureWait(int milliseconds) { PagePictures::setWait(milliseconds); }

WebPanel::PictureUse WebPanel::pictureUse() { return PagePictures::use(); }

WebPanel::PictureUse WebPanel::peakPictureUse() { return PagePictures::peakUse(); }

void WebPanel::setPictureHook(const std::function<void(PictureStep)>& hook) { PagePictures::setHook(hook); }

void WebPanel::setPublicTestAddress(const lang::String& address) { pf::setPublicTestAddress(address); }

WebPanel::WebPanel(const Rect& frame) : m_frame(frame) { registry().push_back(this); }

WebPanel::~WebPanel() {
    if (m_load)
        m_load->cancel();
    std::vector<WebPanel*>& panels = registry();
    // The constructor pushed each panel once, so find lands on this one.
    panels.erase(std::find(panels.begin(), panels.end(), this));
    std::map<std::uintptr_t, PanelTouch>& taken = touches();
    // Drops touches this panel took so that touch never reaches a destroyed panel.
    for (auto t = taken.begin(); t != taken.end();)
        t = t->second.panel == this ? taken.erase(t) : std::next(t);
}

// Page point to view point: moved into the frame, up by the scroll, then turned about the frame's
// centre. With a transform that leaves points in place, frame at (10,20) and scroll 100, page
// (5,150) gives (15,70).
math::float2 WebPanel::pageToView(const math::float2& page) const {
    const math::float2 centre(m_frame.x + m_frame.width / 2, m_frame.y + m_frame.height / 2);
    const math::float2 inFrame(m_frame.x + page.x, m_frame.y + page.y - m_scroll);
    return centre + m_transform.apply(inFrame - centre);
}

// Undoes the turn, relative to the frame's top-left but without the scroll; tap adds the scroll
// back.
math::float2 WebPanel::viewToFrame(const math::float2& view) const {
    const math::float2 centre(m_frame.x + m_frame.width / 2, m_frame.y + m_frame.height / 2);
    const math::float2 inFrame = centre + m_transform.inverted().apply(view - centre);
    return math::float2(inFrame.x - m_frame.x, inFrame.y - m_frame.y);
}

void WebPanel::setAlpha(float alpha) {
    // Both ends equal and no duration, so presentedAlpha returns alpha at once.
    m_alphaFrom = m_alphaTo = alpha;
    m_animationMicros = 0;
}

void WebPanel::animateAlpha(float alpha, float seconds, std::int64_t nowMicros) {
    // Starts from the opacity shown now, so a fade begun mid-fade does not jump.
    m_alphaFrom = presentedAlpha(nowMicros);
    m_alphaTo = alpha;
    m_animationStart = nowMicros;
    m_animationMicros = std::llround(seconds * 1e6);
}

float WebPanel::presentedAlpha(std::int64_t nowMicros) const {
    const std::int64_t elapsed = nowMicros - m_animationStart;
    // No duration or a finished fade gives the target; a start still ahead gives the starting
    // value.
    if (m_animationMicros <= 0 || elapsed >= m_animationMicros)
        return m_alphaTo;
    if (elapsed <= 0)
        return m_alphaFrom;
    // Eased in and out, as the platform's view animations are by default.
    const float t = static_cast<float>(elapsed) / static_cast<float>(m_animationMicros);
    // Half a cosine wave: t 0.5 gives 0.5, t 0.25 about 0.146.
    const float eased = (1 - std::cos(t * 3.14159265f)) / 2;
    return m_alphaFrom + (m_alphaTo - m_alphaFrom) * eased;
}

std::int64_t WebPanel::now() { return PlatformHost::get().nowMicros(); }

void WebPanel::loadRequest(const lang::String& url) { load(url, WebPanelDelegate::NAVIGATION_OTHER); }

void WebPanel::reload() {
    // Nothing to reload before the first accepted load; a reload asks the delegate again as
    // NAVIGATION_RELOAD.
    if (m_url.length() > 0)
        load(m_url, WebPanelDelegate::NAVIGATION_RELOAD);
}

void WebPanel::load(const lang::String& url, WebPanelDelegate::NavigationType type) {
    // A refusal leaves the URL and any running load untouched.
    if (m_delegate && !m_delegate->shouldStartLoadWithRequest(this, url, type))
        return;
    m_url = url;
    // One load per panel: a newer one cancels the older, whose result is never collected once
    // m_load holds the new one.
    if (m_load)
        m_load->cancel();
    // The page is laid out at the frame's size rounded to whole pixels, e.g. 320.4 by 479.6 gives
    // 320 by 480.
    m_load = PageLoad::start(this, url, static_cast<int>(std::lround(m_frame.width)),
                             static_cast<int>(std::lround(m_frame.height)));
}

// Null, and 0 by 0 below, until a page has been taken in.
const std::uint8_t* WebPanel::pagePixels() const { return m_page ? m_page->rgba.data() : nullptr; }

int WebPanel::pageWidth() const { return m_page ? m_page->width : 0; }

int WebPanel::pageHeight() const { return m_page ? m_page->height : 0; }

void WebPanel::scrollTo(float scroll) {
    // The deepest scroll puts the page's bottom at the frame's bottom: a page 1000 tall in a 480
    // frame scrolls within [0, 520]; one shorter than the frame does not scroll.
    const float most = std::max(0.f, static_cast<float>(pageHeight()) - m_frame.height);
    m_scroll = std::clamp(scroll, 0.f, most);
}

const std::vector<WebPanel*>& WebPanel::panels() { return registry(); }

void WebPanel::deliverLoads() {
    // A delegate may destroy panels, its own included.
    const std::vector<WebPanel*> panels = registry();
    // Walks the copy made above, so removals during the walk do not disturb it.
    for (WebPanel* panel : panels) {
        const std::vector<WebPanel*>& live = registry();
        // Panels destroyed by an earlier delegate are skipped; panels made during the walk wait
        // for the next call.
        if (std::find(live.begin(), live.end(), panel) != live.end())
            panel->deliverLoad();
    }
}

int WebPanel::loadsRunning() { return PageLoad::running(); }

void WebPanel::deliverLoad() {
    if (!m_load)
        return;
    std::shared_ptr<const HtmlPage> page;
    // Returns until the load has ended; page stays empty when it failed.
    if (!m_load->ended(page))
        return;
    // Cleared before the delegate runs, so a load the delegate starts is kept.
    m_load.reset();
    // A failed load keeps the previous page, title and scroll on show.
    if (page) {
        m_page = page;
        m_pageSerial = ++sg_lastPageSerial;
        m_title = page->title;
        m_scroll = 0;
    }
    if (!m_delegate)
        return;
    if (page)
        m_delegate->webViewDidFinishLoad(this);
    else
        m_delegate->didFailLoadWithError(this);
}

WebPanel* WebPanel::shownAt(const math::float2& viewPoint) {
    const std::vector<WebPanel*>& panels = registry();
    const std::int64_t at = now();
    // Newest panels first, as they lie on top; the test is made in the unturned frame, so a turned
    // panel is hit where it is drawn.
    for (auto panel = panels.rbegin(); panel != panels.rend(); ++panel) {
        const math::float2 p = (*panel)->viewToFrame(viewPoint);
        const Rect& frame = (*panel)->m_frame;
        if ((*panel)->presentedAlpha(at) >= TOUCHABLE_ALPHA && p.x >= 0 && p.y >= 0 && p.x < frame.width &&
            p.y < frame.height)
            return *panel;
    }
    return nullptr;
}

bool WebPanel::touch(std::uintptr_t id, TouchPhase phase, const math::float2& viewPoint) {
    std::map<std::uintptr_t, PanelTouch>& taken = touches();
    const auto found = taken.find(id);
    if (phase == TOUCH_BEGAN) {
        WebPanel* panel = shownAt(viewPoint);
        if (!panel)
            return false;
        // Keeps the start in frame coordinates and the scroll at that moment, so moves are
        // measured on the panel and scroll from where it was.
        taken[id] = PanelTouch{panel, panel->viewToFrame(viewPoint), panel->m_scroll, false};
        return true;
    }
    // A touch that began on no panel, or whose panel was destroyed, is not taken.
    if (found == taken.end())
        return false;
    PanelTouch& t = found->second;
    const math::float2 p = t.panel->viewToFrame(viewPoint);
    const math::float2 moved = p - t.start;
    // Once dragged, a touch stays dragged even if it comes back within TAP_SLOP.
    t.dragged = t.dragged || std::hypot(moved.x, moved.y) > TAP_SLOP;
    if (phase == TOUCH_MOVED) {
        if (t.dragged)
            t.panel->scrollTo(t.startScroll - moved.y);
        return true;
    }
    // Copied before erase, since t refers into the map.
    const PanelTouch ended = t;
    taken.erase(found);
    // Any phase other than TOUCH_ENDED that gets here drops the touch without a tap.
    if (phase == TOUCH_ENDED && !ended.dragged)
        ended.panel->tap(p);
    return true;
}

bool WebPanel::wheel(const math::float2& viewPoint, float steps) {
    WebPanel* panel = shownAt(viewPoint);
    // Each step moves WHEEL_STEP; positive steps scroll towards the top.
    if (panel)
        panel->scrollTo(panel->m_scroll - steps * WHEEL_STEP);
    return panel != nullptr;
}

void WebPanel::tap(const math::float2& framePoint) {
    if (!m_page)
        return;
    const float x = framePoint.x;
    // Links lie in page coordinates, so the scroll is added back.
    const float y = framePoint.y + m_scroll;
    // The last link drawn at the point is the one on top.
    for (auto link = m_page->links.rbegin(); link != m_page->links.rend(); ++link) {
        // The right and bottom edges lie outside the link.
        if (x >= link->x && y >= link->y && x < link->x + link->width && y < link->y + link->height) {
            // The delegate may destroy this panel: nothing of it is touched after.
            const lang::String url = link->url;
            load(url, WebPanelDelegate::NAVIGATION_LINK_CLICKED);
            return;
        }
    }
}

} // namespace pf

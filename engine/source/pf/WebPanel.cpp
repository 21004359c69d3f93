#include <pf/WebPanel.h>

#include "HtmlTitle.h"

#include <lang/Throwable.h>
#include <net/HttpFileInputStream.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace pf {

// What a fetch thread hands back; the thread keeps it alive while the panel
// may already be gone.
struct WebPanel::PageLoad {
    std::mutex mutex;
    bool done = false;
    bool ok = false;
    lang::String title;

    void finish(bool success, const lang::String& pageTitle) {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        ok = success;
        title = pageTitle;
    }
};

namespace {

std::atomic<int> sg_loadsRunning(0);

std::vector<WebPanel*>& registry() {
    static std::vector<WebPanel*> panels;
    return panels;
}

} // namespace

WebPanel::WebPanel(const Rect& frame) : m_frame(frame) { registry().push_back(this); }

WebPanel::~WebPanel() {
    std::vector<WebPanel*>& panels = registry();
    panels.erase(std::find(panels.begin(), panels.end(), this));
}

void WebPanel::corners(math::float2 out[4]) const {
    const math::float2 centre(m_frame.x + m_frame.width / 2, m_frame.y + m_frame.height / 2);
    const float xs[2] = {m_frame.x, m_frame.x + m_frame.width};
    const float ys[2] = {m_frame.y, m_frame.y + m_frame.height};
    for (int i = 0; i < 4; ++i) {
        const math::float2 corner(xs[i & 1], ys[i >> 1]);
        out[i] = centre + m_transform.apply(corner - centre);
    }
}

void WebPanel::setAlpha(float alpha) {
    m_alphaFrom = m_alphaTo = alpha;
    m_animationMicros = 0;
}

void WebPanel::animateAlpha(float alpha, float seconds, std::int64_t nowMicros) {
    m_alphaFrom = presentedAlpha(nowMicros);
    m_alphaTo = alpha;
    m_animationStart = nowMicros;
    m_animationMicros = std::llround(seconds * 1e6);
}

float WebPanel::presentedAlpha(std::int64_t nowMicros) const {
    const std::int64_t elapsed = nowMicros - m_animationStart;
    if (m_animationMicros <= 0 || elapsed >= m_animationMicros)
        return m_alphaTo;
    if (elapsed <= 0)
        return m_alphaFrom;
    // Eased in and out, as the platform's view animations are by default.
    const float t = static_cast<float>(elapsed) / static_cast<float>(m_animationMicros);
    const float eased = (1 - std::cos(t * 3.14159265f)) / 2;
    return m_alphaFrom + (m_alphaTo - m_alphaFrom) * eased;
}

std::int64_t WebPanel::now() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void WebPanel::loadRequest(const lang::String& url) { load(url, WebPanelDelegate::NAVIGATION_OTHER); }

void WebPanel::reload() {
    if (m_url.length() > 0)
        load(m_url, WebPanelDelegate::NAVIGATION_RELOAD);
}

void WebPanel::load(const lang::String& url, WebPanelDelegate::NavigationType type) {
    if (m_delegate && !m_delegate->shouldStartLoadWithRequest(this, url, type))
        return;
    m_url = url;
    m_load = std::make_shared<PageLoad>();
    ++sg_loadsRunning;
    try {
        std::thread(fetch, m_load, url).detach();
    } catch (const std::system_error&) {
        --sg_loadsRunning;
        m_load->finish(false, lang::String());
    }
}

const std::vector<WebPanel*>& WebPanel::panels() { return registry(); }

void WebPanel::deliverLoads() {
    // A delegate may destroy panels, its own included.
    const std::vector<WebPanel*> panels = registry();
    for (WebPanel* panel : panels) {
        const std::vector<WebPanel*>& live = registry();
        if (std::find(live.begin(), live.end(), panel) != live.end())
            panel->deliverLoad();
    }
}

int WebPanel::loadsRunning() { return sg_loadsRunning; }

void WebPanel::deliverLoad() {
    if (!m_load)
        return;
    bool ok = false;
    {
        std::lock_guard<std::mutex> lock(m_load->mutex);
        if (!m_load->done)
            return;
        ok = m_load->ok;
        if (ok)
            m_title = m_load->title;
    }
    m_load.reset();
    if (!m_delegate)
        return;
    if (ok)
        m_delegate->webViewDidFinishLoad(this);
    else
        m_delegate->didFailLoadWithError(this);
}

void WebPanel::fetch(std::shared_ptr<PageLoad> load, lang::String url) {
    bool ok = false;
    lang::String title;
    // At the thread's entry: whatever goes wrong is the page's failure.
    try {
        net::HttpFileInputStream in(url);
        std::string page;
        char buffer[4096];
        for (int n; (n = in.read(buffer, sizeof buffer)) > 0;)
            page.append(buffer, static_cast<size_t>(n));
        title = htmlTitle(page);
        ok = true;
    } catch (const lang::Throwable&) {
    } catch (const std::exception&) {
    }
    load->finish(ok, title);
    --sg_loadsRunning;
}

} // namespace pf

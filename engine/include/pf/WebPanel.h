#pragma once

#include <lang/String.h>
#include <math/float2.h>
#include <pf/AffineTransform.h>
#include <pf/WebPanelDelegate.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace pf {

// This desktop's web view: a panel over the game that holds one web page.
// Every panel is on the screen, above the game, from its construction to its
// destruction, in the order made. Pages come over plain HTTP on a thread of
// the panel's own; what they bring reaches the delegate on the main thread,
// from deliverLoads. The page itself is not drawn; its title is read.
// Main thread only.
class WebPanel {
public:
    // In the points of the screen's unrotated view.
    struct Rect {
        float x;
        float y;
        float width;
        float height;
    };

    explicit WebPanel(const Rect& frame);
    // A load in flight is dropped: the delegate hears nothing more.
    ~WebPanel();
    WebPanel(const WebPanel&) = delete;
    WebPanel& operator=(const WebPanel&) = delete;

    const Rect& frame() const { return m_frame; }

    // Applied about the frame's centre.
    void setTransform(const AffineTransform& transform) { m_transform = transform; }
    const AffineTransform& transform() const { return m_transform; }
    // The frame's corners turned by the transform, in the view's points:
    // top-left, top-right, bottom-left, bottom-right.
    void corners(math::float2 out[4]) const;

    // The opacity the panel is given, animated or not, from 0 to 1.
    float alpha() const { return m_alphaTo; }
    // Sets the opacity at once, ending an animation.
    void setAlpha(float alpha);
    // Moves the opacity from what is shown at now to alpha over seconds.
    void animateAlpha(float alpha, float seconds, std::int64_t nowMicros);
    // The opacity shown at a time of now().
    float presentedAlpha(std::int64_t nowMicros) const;
    // Monotonic microseconds, the time of the animations.
    static std::int64_t now();

    // Not owned; null hears nothing and allows every load.
    void setDelegate(WebPanelDelegate* delegate) { m_delegate = delegate; }
    WebPanelDelegate* delegate() const { return m_delegate; }

    // Asks the delegate, then fetches the page in place of any load in
    // flight. Addresses other than http:// fail as unreachable pages do.
    void loadRequest(const lang::String& url);
    // Loads the last page asked for again; nothing before the first.
    void reload();
    // The title of the page loaded last, as a script reads document.title:
    // empty before the first page and for a page without one.
    const lang::String& documentTitle() const { return m_title; }

    // The panels on the screen, oldest first.
    static const std::vector<WebPanel*>& panels();
    // Tells the delegates of the loads that ended since the last call; run
    // by the main loop between frames.
    static void deliverLoads();
    // Fetch threads still running, the dropped ones included.
    static int loadsRunning();

private:
    struct PageLoad;

    void load(const lang::String& url, WebPanelDelegate::NavigationType type);
    void deliverLoad();
    // A fetch thread's body.
    static void fetch(std::shared_ptr<PageLoad> load, lang::String url);

    Rect m_frame;
    AffineTransform m_transform;
    float m_alphaFrom = 1;
    float m_alphaTo = 1;
    std::int64_t m_animationStart = 0;
    std::int64_t m_animationMicros = 0;
    WebPanelDelegate* m_delegate = nullptr;
    lang::String m_url;
    lang::String m_title;
    std::shared_ptr<PageLoad> m_load;
};

} // namespace pf

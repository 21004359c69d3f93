#pragma once

#include <lang/String.h>
#include <math/float2.h>
#include <pf/AffineTransform.h>
#include <pf/WebPanelDelegate.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pf {

struct HtmlPage;
class PageLoad;

// This desktop's web view: a panel over the game that shows one web page.
// Every panel is on the screen, above the game, from its construction to its
// destruction, in the order made; the screen draws them (pagePixels) and
// hands them the touches that begin on them. Pages come over plain HTTP on
// load threads (one for each panel loading), which also lay them out; what a load brings
// reaches the delegate on the main thread, from deliverLoads. Main thread
// only.
class WebPanel {
public:
    // In the points of the screen's unrotated view.
    struct Rect {
        float x;
        float y;
        float width;
        float height;
    };

    enum TouchPhase {
        TOUCH_BEGAN,
        TOUCH_MOVED,
        TOUCH_ENDED,
        TOUCH_CANCELLED,
    };

    // A touch that moves no farther than this, in points, is a tap.
    static constexpr float TAP_SLOP = 10;
    // Page pixels scrolled by one step of a mouse wheel.
    static constexpr float WHEEL_STEP = 48;

    explicit WebPanel(const Rect& frame);
    // A load in flight is cancelled: the delegate hears nothing more.
    ~WebPanel();
    WebPanel(const WebPanel&) = delete;
    WebPanel& operator=(const WebPanel&) = delete;

    // The page is laid out for the frame's size.
    const Rect& frame() const { return m_frame; }

    // Applied about the frame's centre.
    void setTransform(const AffineTransform& transform) { m_transform = transform; }
    const AffineTransform& transform() const { return m_transform; }
    // Where a point of the page (in its pixels, scrolled) shows in the view.
    math::float2 pageToView(const math::float2& page) const;

    // The opacity the panel is given, animated or not, from 0 to 1.
    float alpha() const { return m_alphaTo; }
    // Sets the opacity at once, ending an animation.
    void setAlpha(float alpha);
    // Moves the opacity from what is shown at now to alpha over seconds.
    void animateAlpha(float alpha, float seconds, std::int64_t nowMicros);
    // The opacity shown at a time of now().
    float presentedAlpha(std::int64_t nowMicros) const;
    // The time of the animations: the platform host's screen clock.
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

    // The page shown: premultiplied RGBA rows of pageWidth() x pageHeight()
    // pixels, top first; null before the first page has come, and kept when
    // a later one fails. Each page that comes gets a new pageSerial(), unique
    // in the process (0 for none).
    const std::uint8_t* pagePixels() const;
    int pageWidth() const;
    int pageHeight() const;
    std::uint64_t pageSerial() const { return m_pageSerial; }
    // Page pixels scrolled off the panel's top, from 0 to what the page is
    // higher than the panel.
    float scroll() const { return m_scroll; }
    void scrollTo(float scroll);

    // The panels on the screen, oldest first.
    static const std::vector<WebPanel*>& panels();
    // Tells the delegates of the loads that ended since the last call; run
    // by the main loop between frames.
    static void deliverLoads();
    // Loads not yet ended, the dropped ones included.
    static int loadsRunning();

    // One touch at a point of the view. A touch that begins on a panel shown
    // now (the newest on top) is the panel's until it ends: it scrolls the
    // page as it moves, and a tap on a link asks to load the link as a
    // tapped one. True when a panel took the touch; the game gets the rest.
    static bool touch(std::uintptr_t id, TouchPhase phase, const math::float2& viewPoint);
    // Scrolls the shown panel at the view point by steps of the wheel (up
    // for positive steps); true when there is one.
    static bool wheel(const math::float2& viewPoint, float steps);

    // What the pictures of pages take in the process: pictures being decoded
    // (HtmlPage::MAX_IMAGE_THREADS at most) and downloaded
    // (HtmlPage::MAX_IMAGE_DOWNLOADS at most for each page loading), each on
    // a thread of its own, and the bytes of their decoded pixels held
    // (HtmlPage::MAX_IMAGE_PIXEL_BYTES at most).
    struct PictureUse {
        int decoders;
        int downloads;
        long bytes;
    };
    // Now. Any thread.
    static PictureUse pictureUse();
    // The most of each at once since the last call, which starts counting
    // again from now. Any thread.
    static PictureUse peakPictureUse();

    // Where a decoder calls the picture hook: once before the picture waits
    // for the bytes that older pages' pictures hold; with the picture's
    // bytes taken, just before it decodes; once the file's rows are read,
    // before they are made the picture's RGBA; once the first of them is
    // made the picture's, before the next; then with the picture whole,
    // or without it (stopped by the page's wait, or a bad file), just before
    // the picture reaches its page. A download calls it once it has ended
    // (its file handed to a decoder, or left out), just before its page
    // counts it as ended.
    enum PictureStep {
        PICTURE_WAITING,
        PICTURE_DECODING,
        PICTURE_READ,
        PICTURE_FIRST_ROW,
        PICTURE_DECODED,
        PICTURE_STOPPED,
        PICTURE_DOWNLOADED,
    };
    // For tests that hold a picture at a step; empty for none. Called on the
    // decoders and downloads. Returns once no thread is inside the hook it
    // replaces. Any thread but the hook's own.
    static void setPictureHook(const std::function<void(PictureStep)>& hook);

    // How long a page's pictures may take in all, in milliseconds:
    // HtmlPage::MAX_IMAGE_WAIT_MS unless set (tests set their own). Any thread.
    static void setPictureWait(int milliseconds);
    // An address taken as a public one, for tests that have only the
    // loopback range (pages and pictures from it are held to the public
    // rule); empty for none. Any thread.
    static void setPublicTestAddress(const lang::String& address);

private:
    void load(const lang::String& url, WebPanelDelegate::NavigationType type);
    void deliverLoad();
    // The point of the frame (from its top-left corner) under a view point.
    math::float2 viewToFrame(const math::float2& view) const;
    // The newest panel shown at a view point, or null.
    static WebPanel* shownAt(const math::float2& viewPoint);
    void tap(const math::float2& framePoint);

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
    std::shared_ptr<const HtmlPage> m_page;
    std::uint64_t m_pageSerial = 0;
    float m_scroll = 0;
};

} // namespace pf

#include <lang/Debug.h>
#include <pf/WebPanel.h>

#include "AddressScope.h"
#include "HtmlPage.h"

#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/ThreadInterruptedException.h>
#include <lang/Throwable.h>
#include <lang/throwError.h>
#include <net/Cancellation.h>
#include <net/HttpFileInputStream.h>
#include <pf/PlatformHost.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace pf {

// What a load hands back; its job keeps it alive while the panel
// may already be gone.
struct WebPanel::PageLoad {
    std::mutex mutex;
    bool done = false;
    // Null for a load that failed.
    std::shared_ptr<const HtmlPage> page;
    // Counted by the load's connections alone while it runs; the
    // panel only throws it.
    const lang::Ptr<net::Cancellation> cancellation = new net::Cancellation;

    void finish(std::shared_ptr<const HtmlPage> loaded) {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        page = std::move(loaded);
    }
};

namespace {

std::atomic<int> sg_loadsRunning(0);
std::uint64_t sg_lastPageSerial = 0;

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

std::map<std::uintptr_t, PanelTouch>& touches() {
    static std::map<std::uintptr_t, PanelTouch> taken;
    return taken;
}

// Below this opacity a view takes no touches, as on the platform.
const float TOUCHABLE_ALPHA = 0.01f;

const int MAX_REDIRECTS = 5;

std::atomic<int> sg_pictureWait(HtmlPage::MAX_IMAGE_WAIT_MS);

std::mutex& publicTestAddressLock() {
    static std::mutex lock;
    return lock;
}

lang::String& publicTestAddress() {
    static lang::String address;
    return address;
}

AddressScope scopeOf(const lang::String& address) {
    {
        std::lock_guard<std::mutex> lock(publicTestAddressLock());
        if (publicTestAddress().length() > 0 && address == publicTestAddress())
            return ADDRESSSCOPE_PUBLIC;
    }
    return addressScope(address);
}

bool startsWithHttp(const std::string& url) {
    static const char HTTP[] = "http://";
    if (url.size() < sizeof HTTP - 1)
        return false;
    for (size_t i = 0; i < sizeof HTTP - 1; ++i)
        if ((url[i] >= 'A' && url[i] <= 'Z' ? url[i] + 32 : url[i]) != HTTP[i])
            return false;
    return true;
}

// A redirect's Location made absolute against the address it came from.
std::string joinedUrl(const std::string& base, const std::string& location) {
    const size_t schemeEnd = location.find("://");
    if (schemeEnd != std::string::npos && location.find_first_of("/?#") > schemeEnd)
        return location;
    const size_t hostStart = base.find("://") + 3;
    const size_t pathStart = std::min(base.find_first_of("/?#", hostStart), base.size());
    if (location.compare(0, 2, "//") == 0)
        return base.substr(0, hostStart - 2) + location;
    if (!location.empty() && location[0] == '/')
        return base.substr(0, pathStart) + location;
    const size_t queryStart = std::min(base.find_first_of("?#", pathStart), base.size());
    if (!location.empty() && location[0] == '?')
        return base.substr(0, queryStart) + location;
    const size_t slash = base.rfind('/', queryStart - 1);
    const std::string folder =
        slash == std::string::npos || slash < pathStart ? base.substr(0, pathStart) + "/" : base.substr(0, slash + 1);
    return folder + location;
}

// The body at url, at most limit bytes, and its Content-Type when asked for,
// following up to MAX_REDIRECTS redirects to http addresses. Connects only
// to addresses no further in than scope, which becomes the scope of the
// address the body came from; landed, when given, becomes that address.
std::string httpGet(const lang::String& url, int limit, net::Cancellation* cancellation, lang::String* type,
                    AddressScope& scope, lang::String* landed = nullptr) {
    std::string at = url.c_str();
    for (int hop = 0;; ++hop) {
        const AddressScope allowed = scope;
        AddressScope connected = allowed;
        const auto check = [allowed, &connected](const lang::String& address) {
            connected = scopeOf(address);
            return connected <= allowed;
        };
        net::HttpFileInputStream in(lang::String(at.c_str()), limit, cancellation, check, true);
        scope = connected;
        if (in.redirect().length() > 0) {
            if (hop == MAX_REDIRECTS)
                lang::throwError(
                    lang::Exception(lang::Format("More than {0,d} redirects from {1}", MAX_REDIRECTS, url)));
            const std::string next = joinedUrl(at, in.redirect().c_str());
            if (!startsWithHttp(next))
                lang::throwError(lang::Exception(lang::Format("Redirect to {0} not followed", in.redirect())));
            at = next;
            continue;
        }
        if (type)
            *type = in.contentType();
        if (landed)
            *landed = lang::String(at.c_str());
        std::string body;
        char buffer[16384];
        for (int n; (n = in.read(buffer, sizeof buffer)) > 0;)
            body.append(buffer, static_cast<size_t>(n));
        return body;
    }
}

// HTML by its Content-Type, or, without one, when it holds none of the
// control bytes that only binary files have (as browsers sniff).
bool isHtml(const lang::String& type, const std::string& body) {
    if (type.length() > 0) {
        std::string media(type.c_str());
        media = media.substr(0, media.find(';'));
        media.erase(media.find_last_not_of(" \t") + 1);
        std::transform(media.begin(), media.end(), media.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
        return media == "text/html" || media == "application/xhtml+xml";
    }
    return std::none_of(body.begin(), body.end(), [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return u <= 0x08 || u == 0x0b || (u >= 0x0e && u <= 0x1a) || (u >= 0x1c && u <= 0x1f);
    });
}

unsigned bigEndian32(const std::string& bytes, size_t at) {
    unsigned value = 0;
    for (size_t i = at; i < at + 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

// Jobs run on at most a fixed number of threads; a job with a key waits
// while perKey jobs of its key run. A thread with nothing to run waits for
// the next job a while before it ends, so jobs that come and go (a player
// reloading) reuse the threads there are rather than end and start them.
// Never destroyed: its threads may outlive main.
class Workers {
public:
    // How long a thread waits for a job before it ends.
    static constexpr std::chrono::seconds IDLE{2};

    Workers(int most, int perKey) : m_most(most), m_perKey(perKey) {}
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    void add(const std::string& key, std::function<void()> job) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(Job{key, std::move(job)});
        m_changed.notify_all();
        if (m_threads == m_most || runnable() <= m_idle)
            return;
        try {
            std::thread(&Workers::run, this).detach();
        } catch (const std::system_error&) {
            // The threads there are take it; with none, the next job's thread does.
            return;
        }
        ++m_threads;
    }

    // Jobs running now.
    int running() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_busy;
    }

    // The most jobs running at once since the last call, which starts
    // counting again from now.
    int takePeak() {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int peak = m_peak;
        m_peak = m_busy;
        return peak;
    }

private:
    struct Job {
        std::string key;
        std::function<void()> run;
    };

    bool mayRun(const Job& job) const {
        const auto running = m_running.find(job.key);
        return job.key.empty() || running == m_running.end() || running->second < m_perKey;
    }

    // Queued jobs that could start now, each key's within its limit.
    int runnable() const {
        std::map<std::string, int> taken;
        int count = 0;
        for (const Job& job : m_jobs) {
            const auto running = m_running.find(job.key);
            const int busy = running == m_running.end() ? 0 : running->second;
            if (job.key.empty() || busy + taken[job.key]++ < m_perKey)
                ++count;
        }
        return count;
    }

    // A job held back by its key is taken by the thread of one that ends.
    void run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            const auto isRunnable = [this](const Job& job) { return mayRun(job); };
            auto next = std::find_if(m_jobs.begin(), m_jobs.end(), isRunnable);
            if (next == m_jobs.end()) {
                ++m_idle;
                const bool woken = m_changed.wait_for(
                    lock, IDLE, [&] { return std::any_of(m_jobs.begin(), m_jobs.end(), isRunnable); });
                --m_idle;
                if (!woken)
                    break;
                continue;
            }
            Job job = std::move(*next);
            m_jobs.erase(next);
            ++m_running[job.key];
            m_peak = std::max(m_peak, ++m_busy);
            lock.unlock();
            job.run();
            // What the job holds goes before the thread counts itself out.
            job.run = nullptr;
            lock.lock();
            --m_busy;
            if (--m_running[job.key] == 0)
                m_running.erase(job.key);
            // A job of its key may now run.
            m_changed.notify_all();
        }
        --m_threads;
    }

    const int m_most;
    const int m_perKey;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    std::map<std::string, int> m_running;
    int m_threads = 0;
    int m_idle = 0;
    int m_busy = 0;
    int m_peak = 0;
};

// Page loads: few at once, however fast a player reloads.
const int MAX_LOADS = 4;

Workers& pageLoads() {
    static Workers* const workers = new Workers(MAX_LOADS, 0);
    return *workers;
}

Workers& pictureDownloads() {
    static Workers* const workers = new Workers(HtmlPage::MAX_IMAGE_DOWNLOADS, HtmlPage::MAX_HOST_DOWNLOADS);
    return *workers;
}

Workers& pictureDecoders() {
    static Workers* const workers = new Workers(HtmlPage::MAX_IMAGE_THREADS, 0);
    return *workers;
}

struct PagePictures;

// The bytes of the decoded pictures of all pages, and the pages that hold
// or wait for them. Never destroyed: picture threads may outlive main.
struct PictureWork {
    std::mutex mutex;
    // Told of every picture that arrives, bytes given back and wait over.
    std::condition_variable changed;
    long bytes = 0;
    long peakBytes = 0;
    std::vector<const PagePictures*> pages;
    std::uint64_t lastPage = 0;
    std::function<void(WebPanel::PictureStep)> hook;
};

PictureWork& pictureWork() {
    static PictureWork* const work = new PictureWork;
    return *work;
}

// The pictures of one page, shared with the downloads and decodes, which may
// outlast its wait. Its fields are guarded by pictureWork()'s mutex. bytes
// counts the decoded pictures it keeps and those being decoded for it; what
// is still decoding when the wait ends is given back then, and all of it when
// the page is cancelled; the rest when it goes, after the page's layout.
struct PagePictures {
    std::vector<HtmlImage> images;
    size_t left = 0;
    long bytes = 0;
    long kept = 0;
    // Older pages have smaller ones.
    std::uint64_t serial;
    // Set when the wait is over: no picture comes in after it, and decodes
    // stop at their next row.
    std::atomic<bool> over{false};
    const lang::Ptr<net::Cancellation> cancellation = new net::Cancellation;

    PagePictures() {
        PictureWork& work = pictureWork();
        std::lock_guard<std::mutex> lock(work.mutex);
        serial = ++work.lastPage;
        work.pages.push_back(this);
    }
    PagePictures(const PagePictures&) = delete;
    PagePictures& operator=(const PagePictures&) = delete;
    ~PagePictures() {
        PictureWork& work = pictureWork();
        {
            std::lock_guard<std::mutex> lock(work.mutex);
            work.bytes -= bytes;
            work.pages.erase(std::find(work.pages.begin(), work.pages.end(), this));
        }
        work.changed.notify_all();
    }
};

void callPictureHook(WebPanel::PictureStep step) {
    PictureWork& work = pictureWork();
    std::function<void(WebPanel::PictureStep)> hook;
    {
        std::lock_guard<std::mutex> lock(work.mutex);
        hook = work.hook;
    }
    if (hook)
        hook(step);
}

// Takes bytes for a decoded picture of the page, waiting while the pictures
// of older pages hold them; false past the page's own budget, once its wait
// is over, or while a younger page's pictures hold them: waits go one way
// only, so no two pages wait for each other.
bool reservePicture(PagePictures& page, long bytes) {
    PictureWork& work = pictureWork();
    std::unique_lock<std::mutex> lock(work.mutex);
    if (page.bytes + bytes > HtmlPage::MAX_IMAGE_PIXEL_BYTES)
        return false;
    for (;;) {
        if (page.over)
            return false;
        if (work.bytes + bytes <= HtmlPage::MAX_IMAGE_PIXEL_BYTES)
            break;
        const bool youngerHold = std::any_of(work.pages.begin(), work.pages.end(), [&page](const PagePictures* other) {
            return other->serial > page.serial && other->bytes > 0;
        });
        if (youngerHold)
            return false;
        work.changed.wait(lock);
    }
    page.bytes += bytes;
    work.bytes += bytes;
    work.peakBytes = std::max(work.peakBytes, work.bytes);
    return true;
}

// Keeps the picture for the page while its wait lasts (its rows, or only its
// size when it has none); the bytes reserved for it go back unless its rows
// are kept. Once the wait is over they have gone back already.
void pictureArrived(PagePictures& page, size_t i, HtmlImage& image, long reserved) {
    PictureWork& work = pictureWork();
    {
        std::lock_guard<std::mutex> lock(work.mutex);
        if (page.over)
            return;
        const bool rows = !image.rgba.empty();
        if (image.width > 0)
            page.images[i] = std::move(image);
        if (rows) {
            page.kept += reserved;
        } else {
            page.bytes -= reserved;
            work.bytes -= reserved;
        }
        --page.left;
    }
    work.changed.notify_all();
}

// On a decoder: the PNG file's rows, once the page's budget has room for
// them. Stopped at the row where the page's wait ends.
void decodePicture(const std::shared_ptr<PagePictures>& page, size_t i, const std::string& png, HtmlImage image) {
    const long bytes = 4L * image.width * image.height;
    if (!reservePicture(*page, bytes)) {
        pictureArrived(*page, i, image, 0);
        return;
    }
    callPictureHook(WebPanel::PICTURE_DECODING);
    // At a decoder's entry: a picture that cannot be decoded is left out.
    try {
        io::ByteArrayInputStream in(png.data(), static_cast<int>(png.size()));
        img::ImageReader reader(&in, io::FILEFORMAT_PNG, &page->over);
        const img::ImageReader::Level level = reader.readLevel(gr::SurfaceFormat::A8B8G8R8);
        const std::uint8_t* pixels = static_cast<const std::uint8_t*>(level.data.get());
        image.rgba.assign(pixels, pixels + static_cast<size_t>(level.width) * level.height * 4);
        image.width = level.width;
        image.height = level.height;
    } catch (const lang::Throwable&) {
    } catch (const std::exception&) {
    }
    callPictureHook(image.rgba.empty() ? WebPanel::PICTURE_STOPPED : WebPanel::PICTURE_DECODED);
    pictureArrived(*page, i, image, bytes);
}

// The host and port of an address, which share a limit of downloads.
std::string hostOf(const lang::String& url) {
    try {
        char port[8];
        std::snprintf(port, sizeof port, ":%d", net::HttpFileInputStream::parsePort(url));
        return std::string(net::HttpFileInputStream::parseHost(url).c_str()) + port;
    } catch (const lang::Throwable&) {
        return url.c_str();
    }
}

// On a download thread: PNG files only, handed to the decoders once their
// header shows a size within the limits (their compression could hide any
// size). A picture that cannot be had is left out.
void downloadPicture(const std::shared_ptr<PagePictures>& page, size_t i, const lang::String& url, AddressScope scope) {
    HtmlImage image;
    // At a download thread's entry.
    try {
        std::string png = httpGet(url, HtmlPage::MAX_IMAGE_BYTES, page->cancellation, nullptr, scope);
        static const char SIGNATURE[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR";
        if (png.size() >= 24 && png.compare(0, sizeof SIGNATURE - 1, SIGNATURE, sizeof SIGNATURE - 1) == 0) {
            const unsigned width = bigEndian32(png, 16);
            const unsigned height = bigEndian32(png, 20);
            const unsigned side = static_cast<unsigned>(HtmlPage::MAX_IMAGE_SIDE);
            if (width > 0 && height > 0 && width <= side && height <= side) {
                image.width = static_cast<int>(width);
                image.height = static_cast<int>(height);
                pictureDecoders().add(std::string(),
                                      [page, i, png = std::move(png), image] { decodePicture(page, i, png, image); });
                return;
            }
        }
    } catch (const lang::Throwable&) {
    } catch (const std::exception&) {
    }
    pictureArrived(*page, i, image, 0);
}

// Ends a page's picture wait however fetchImages leaves: no picture comes in
// after it, decodes stop at their next row, downloads at once, and the bytes
// of the pictures still decoding are given back; those kept too when the
// page's load is cancelled.
struct PictureWaitEnd {
    PagePictures& page;
    const net::Cancellation& load;

    ~PictureWaitEnd() {
        PictureWork& work = pictureWork();
        {
            std::lock_guard<std::mutex> lock(work.mutex);
            page.over = true;
            if (load.cancelled()) {
                page.images = std::vector<HtmlImage>();
                page.kept = 0;
            }
            work.bytes -= page.bytes - page.kept;
            page.bytes = page.kept;
        }
        work.changed.notify_all();
        page.cancellation->cancel();
    }
};

// The pictures of a page, fetched side by side, as far as they come within
// the picture wait; they stop at once when the page's load is cancelled,
// which ends the page too.
std::vector<HtmlImage> fetchImages(const std::shared_ptr<PagePictures>& page, const std::vector<lang::String>& urls,
                                   net::Cancellation* load, AddressScope scope) {
    PictureWork& work = pictureWork();
    {
        std::lock_guard<std::mutex> lock(work.mutex);
        page->images.resize(urls.size());
        page->left = urls.size();
    }
    {
        const PictureWaitEnd end{*page, *load};
        for (size_t i = 0; i < urls.size(); ++i)
            pictureDownloads().add(hostOf(urls[i]),
                                   [page, i, url = urls[i], scope] { downloadPicture(page, i, url, scope); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(sg_pictureWait.load());
        std::unique_lock<std::mutex> lock(work.mutex);
        while (page->left > 0 && std::chrono::steady_clock::now() < deadline && !load->cancelled())
            work.changed.wait_until(
                lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(20)));
    }
    if (load->cancelled())
        lang::throwError(lang::ThreadInterruptedException(lang::Format("Page load cancelled")));
    // Nothing writes them once the wait is over.
    return std::move(page->images);
}

} // namespace

void WebPanel::setPictureWait(int milliseconds) { sg_pictureWait = std::max(0, milliseconds); }

WebPanel::PictureUse WebPanel::pictureUse() {
    PictureWork& work = pictureWork();
    std::lock_guard<std::mutex> lock(work.mutex);
    return PictureUse{pictureDecoders().running(), pictureDownloads().running(), work.bytes};
}

WebPanel::PictureUse WebPanel::peakPictureUse() {
    PictureWork& work = pictureWork();
    std::lock_guard<std::mutex> lock(work.mutex);
    const PictureUse peak{pictureDecoders().takePeak(), pictureDownloads().takePeak(), work.peakBytes};
    work.peakBytes = work.bytes;
    return peak;
}

void WebPanel::setPictureHook(const std::function<void(PictureStep)>& hook) {
    PictureWork& work = pictureWork();
    std::lock_guard<std::mutex> lock(work.mutex);
    work.hook = hook;
}

void WebPanel::setPublicTestAddress(const lang::String& address) {
    std::lock_guard<std::mutex> lock(publicTestAddressLock());
    publicTestAddress() = address;
}

WebPanel::WebPanel(const Rect& frame) : m_frame(frame) { registry().push_back(this); }

WebPanel::~WebPanel() {
    if (m_load)
        m_load->cancellation->cancel();
    std::vector<WebPanel*>& panels = registry();
    panels.erase(std::find(panels.begin(), panels.end(), this));
    std::map<std::uintptr_t, PanelTouch>& taken = touches();
    for (auto t = taken.begin(); t != taken.end();)
        t = t->second.panel == this ? taken.erase(t) : std::next(t);
}

math::float2 WebPanel::pageToView(const math::float2& page) const {
    const math::float2 centre(m_frame.x + m_frame.width / 2, m_frame.y + m_frame.height / 2);
    const math::float2 inFrame(m_frame.x + page.x, m_frame.y + page.y - m_scroll);
    return centre + m_transform.apply(inFrame - centre);
}

math::float2 WebPanel::viewToFrame(const math::float2& view) const {
    const math::float2 centre(m_frame.x + m_frame.width / 2, m_frame.y + m_frame.height / 2);
    const math::float2 inFrame = centre + m_transform.inverted().apply(view - centre);
    return math::float2(inFrame.x - m_frame.x, inFrame.y - m_frame.y);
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

std::int64_t WebPanel::now() { return PlatformHost::get().nowMicros(); }

void WebPanel::loadRequest(const lang::String& url) { load(url, WebPanelDelegate::NAVIGATION_OTHER); }

void WebPanel::reload() {
    if (m_url.length() > 0)
        load(m_url, WebPanelDelegate::NAVIGATION_RELOAD);
}

void WebPanel::load(const lang::String& url, WebPanelDelegate::NavigationType type) {
    if (m_delegate && !m_delegate->shouldStartLoadWithRequest(this, url, type))
        return;
    m_url = url;
    if (m_load)
        m_load->cancellation->cancel();
    m_load = std::make_shared<PageLoad>();
    const int width = static_cast<int>(std::lround(m_frame.width));
    const int height = static_cast<int>(std::lround(m_frame.height));
    ++sg_loadsRunning;
    pageLoads().add(std::string(), [load = m_load, url, width, height] { fetch(load, url, width, height); });
}

const std::uint8_t* WebPanel::pagePixels() const { return m_page ? m_page->rgba.data() : nullptr; }

int WebPanel::pageWidth() const { return m_page ? m_page->width : 0; }

int WebPanel::pageHeight() const { return m_page ? m_page->height : 0; }

void WebPanel::scrollTo(float scroll) {
    const float most = std::max(0.f, static_cast<float>(pageHeight()) - m_frame.height);
    m_scroll = std::clamp(scroll, 0.f, most);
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
    std::shared_ptr<const HtmlPage> page;
    {
        std::lock_guard<std::mutex> lock(m_load->mutex);
        if (!m_load->done)
            return;
        page = m_load->page;
    }
    m_load.reset();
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

void WebPanel::fetch(std::shared_ptr<PageLoad> load, lang::String url, int width, int height) {
    std::shared_ptr<const HtmlPage> page;
    // At the thread's entry: whatever goes wrong is the page's failure.
    try {
        lang::String type;
        // The address the game asks for may be anywhere; what the page asks
        // for, no further in than where it came from.
        AddressScope scope = ADDRESSSCOPE_LOCAL;
        lang::String landed;
        const std::string html = httpGet(url, HtmlPage::MAX_BYTES, load->cancellation, &type, scope, &landed);
        if (!isHtml(type, html))
            lang::throwError(lang::Exception(lang::Format("Not an HTML page: {0}", url)));
        net::Cancellation* cancellation = load->cancellation;
        // Held until the layout is done with the pictures.
        std::shared_ptr<PagePictures> pictures;
        page = std::make_shared<const HtmlPage>(layoutHtml(
            html, landed, width, height, [&pictures, cancellation, scope](const std::vector<lang::String>& urls) {
                pictures = std::make_shared<PagePictures>();
                return fetchImages(pictures, urls, cancellation, scope);
            }));
    } catch (const lang::Throwable& e) {
        if (!load->cancellation->cancelled())
            lang::Debug::report("web page not shown: %s\n", e.getMessage().format().c_str());
    } catch (const std::exception& e) {
        lang::Debug::report("web page not shown: %s\n", e.what());
    }
    load->finish(page);
    --sg_loadsRunning;
}

WebPanel* WebPanel::shownAt(const math::float2& viewPoint) {
    const std::vector<WebPanel*>& panels = registry();
    const std::int64_t at = now();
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
        taken[id] = PanelTouch{panel, panel->viewToFrame(viewPoint), panel->m_scroll, false};
        return true;
    }
    if (found == taken.end())
        return false;
    PanelTouch& t = found->second;
    const math::float2 p = t.panel->viewToFrame(viewPoint);
    const math::float2 moved = p - t.start;
    t.dragged = t.dragged || std::hypot(moved.x, moved.y) > TAP_SLOP;
    if (phase == TOUCH_MOVED) {
        if (t.dragged)
            t.panel->scrollTo(t.startScroll - moved.y);
        return true;
    }
    const PanelTouch ended = t;
    taken.erase(found);
    if (phase == TOUCH_ENDED && !ended.dragged)
        ended.panel->tap(p);
    return true;
}

bool WebPanel::wheel(const math::float2& viewPoint, float steps) {
    WebPanel* panel = shownAt(viewPoint);
    if (panel)
        panel->scrollTo(panel->m_scroll - steps * WHEEL_STEP);
    return panel != nullptr;
}

void WebPanel::tap(const math::float2& framePoint) {
    if (!m_page)
        return;
    const float x = framePoint.x;
    const float y = framePoint.y + m_scroll;
    // The last link drawn at the point is the one on top.
    for (auto link = m_page->links.rbegin(); link != m_page->links.rend(); ++link) {
        if (x >= link->x && y >= link->y && x < link->x + link->width && y < link->y + link->height) {
            // The delegate may destroy this panel: nothing of it is touched after.
            const lang::String url = link->url;
            load(url, WebPanelDelegate::NAVIGATION_LINK_CLICKED);
            return;
        }
    }
}

} // namespace pf

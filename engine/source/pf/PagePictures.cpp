#include "PagePictures.h"

#include "HttpGet.h"
#include "Workers.h"

#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/ThreadInterruptedException.h>
#include <lang/Throwable.h>
#include <lang/throwError.h>
#include <net/HttpFileInputStream.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <limits>
#include <mutex>
#include <string>

namespace pf {

namespace {

std::atomic<int> sg_pictureWait(HtmlPage::MAX_IMAGE_WAIT_MS);

unsigned bigEndian32(const std::string& bytes, size_t at) {
    unsigned value = 0;
    for (size_t i = at; i < at + 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

// Each page has download slots of its own (all its pictures at once, a few
// of a host), so no page waits for another page's slow hosts.
Workers& pictureDownloads() {
    static Workers* const workers = new Workers(std::numeric_limits<int>::max(), HtmlPage::MAX_HOST_DOWNLOADS);
    return *workers;
}

Workers& pictureDecoders() {
    static Workers* const workers = new Workers(HtmlPage::MAX_IMAGE_THREADS, 0);
    return *workers;
}

// A picture on its way to a decoder.
struct PictureDecode {
    std::shared_ptr<PagePictures> page;
    size_t i;
    std::string png;
    HtmlImage image;
    // The picture hook heard that it waits for room.
    bool told = false;
};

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
    // Pictures waiting for the room older pages' pictures hold: they wait
    // without a decoder, so the decoders go on with other pages' pictures.
    std::vector<PictureDecode> waiting;
    std::function<void(WebPanel::PictureStep)> hook;
    // Threads inside the hook, or about to enter it.
    int inHook = 0;
};

PictureWork& pictureWork() {
    static PictureWork* const work = new PictureWork;
    return *work;
}

void callPictureHook(WebPanel::PictureStep step) {
    PictureWork& work = pictureWork();
    std::function<void(WebPanel::PictureStep)> hook;
    {
        std::lock_guard<std::mutex> lock(work.mutex);
        if (!work.hook)
            return;
        hook = work.hook;
        ++work.inHook;
    }
    hook(step);
    {
        std::lock_guard<std::mutex> lock(work.mutex);
        --work.inHook;
    }
    work.changed.notify_all();
}

void decodePicture(PictureDecode decode);

void queueDecode(PictureDecode decode) {
    pictureDecoders().add(std::string(), [decode = std::move(decode)]() mutable { decodePicture(std::move(decode)); });
}

// After bytes were given back or a page's wait ended: the pictures waiting
// for room try again, each on a decoder.
void roomChanged() {
    PictureWork& work = pictureWork();
    std::vector<PictureDecode> waiting;
    {
        std::lock_guard<std::mutex> lock(work.mutex);
        waiting.swap(work.waiting);
    }
    work.changed.notify_all();
    for (PictureDecode& decode : waiting)
        queueDecode(std::move(decode));
}

enum Room {
    ROOM_TAKEN,
    ROOM_REFUSED,
    ROOM_HELD,
};

// Takes bytes for a decoded picture of the page, under the lock: refused past
// the page's own budget, once its wait is over, or while a younger page's
// pictures hold them; held while the pictures of older pages hold them:
// waits go one way only, so no two pages wait for each other.
Room takeRoom(PictureWork& work, PagePictures& page, long bytes) {
    if (page.bytes + bytes > HtmlPage::MAX_IMAGE_PIXEL_BYTES || page.over)
        return ROOM_REFUSED;
    if (work.bytes + bytes > HtmlPage::MAX_IMAGE_PIXEL_BYTES) {
        const bool youngerHold = std::any_of(work.pages.begin(), work.pages.end(), [&page](const PagePictures* other) {
            return other->serial > page.serial && other->bytes > 0;
        });
        return youngerHold ? ROOM_REFUSED : ROOM_HELD;
    }
    page.bytes += bytes;
    work.bytes += bytes;
    work.peakBytes = std::max(work.peakBytes, work.bytes);
    return ROOM_TAKEN;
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
    roomChanged();
}

// On a decoder: the PNG file's rows, once the page's budget has room for
// them; until then the picture waits apart. Stopped at the row where the
// page's wait ends.
void decodePicture(PictureDecode decode) {
    PagePictures& page = *decode.page;
    HtmlImage& image = decode.image;
    const long bytes = 4L * image.width * image.height;
    PictureWork& work = pictureWork();
    std::unique_lock<std::mutex> lock(work.mutex);
    Room room = takeRoom(work, page, bytes);
    if (room == ROOM_HELD && !decode.told) {
        // The hook takes the lock itself.
        lock.unlock();
        callPictureHook(WebPanel::PICTURE_WAITING);
        decode.told = true;
        lock.lock();
        room = takeRoom(work, page, bytes);
    }
    if (room == ROOM_HELD) {
        work.waiting.push_back(std::move(decode));
        return;
    }
    lock.unlock();
    if (room == ROOM_REFUSED) {
        pictureArrived(page, decode.i, image, 0);
        return;
    }
    callPictureHook(WebPanel::PICTURE_DECODING);
    // At a decoder's entry: a picture that cannot be decoded is left out.
    try {
        io::ByteArrayInputStream in(decode.png.data(), static_cast<int>(decode.png.size()));
        img::ImageReader reader(&in, io::FILEFORMAT_PNG, &page.over);
        callPictureHook(WebPanel::PICTURE_READ);
        const img::ImageReader::Level level = reader.readLevel(gr::SurfaceFormat::A8B8G8R8);
        const std::uint8_t* pixels = static_cast<const std::uint8_t*>(level.data.get());
        const size_t rowBytes = static_cast<size_t>(level.pitch);
        std::vector<std::uint8_t> rgba;
        // Row by row, so that the copy too stops at the next row (before
        // taking memory when that is the first).
        for (int y = 0; y < level.height && !page.over; ++y) {
            if (y == 0)
                rgba.reserve(rowBytes * level.height);
            rgba.insert(rgba.end(), pixels + y * rowBytes, pixels + (y + 1) * rowBytes);
            if (y == 0)
                callPictureHook(WebPanel::PICTURE_FIRST_ROW);
        }
        if (rgba.size() == rowBytes * level.height) {
            image.rgba = std::move(rgba);
            image.width = level.width;
            image.height = level.height;
        }
    } catch (const lang::Throwable&) {
    } catch (const std::exception&) {
    }
    callPictureHook(image.rgba.empty() ? WebPanel::PICTURE_STOPPED : WebPanel::PICTURE_DECODED);
    pictureArrived(page, decode.i, image, bytes);
}

// The host and port of an address, whose downloads for a page share a limit.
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
                queueDecode(PictureDecode{page, i, std::move(png), image});
                return;
            }
        }
    } catch (const lang::Throwable&) {
    } catch (const std::exception&) {
    }
    pictureArrived(*page, i, image, 0);
}

void downloadEnded(PagePictures& page) {
    PictureWork& work = pictureWork();
    {
        std::lock_guard<std::mutex> lock(work.mutex);
        --page.downloads;
    }
    work.changed.notify_all();
}

// Ends a page's picture wait however fetch leaves: no picture comes in
// after it, decodes stop at their next row, downloads at once (and are
// waited for, so that a page's downloads end with its load), and the bytes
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
        roomChanged();
        page.cancellation->cancel();
        std::unique_lock<std::mutex> lock(work.mutex);
        work.changed.wait(lock, [this] { return page.downloads == 0; });
    }
};

} // namespace

PagePictures::PagePictures() {
    PictureWork& work = pictureWork();
    std::lock_guard<std::mutex> lock(work.mutex);
    serial = ++work.lastPage;
    work.pages.push_back(this);
}

PagePictures::~PagePictures() {
    PictureWork& work = pictureWork();
    {
        std::lock_guard<std::mutex> lock(work.mutex);
        work.bytes -= bytes;
        work.pages.erase(std::find(work.pages.begin(), work.pages.end(), this));
    }
    roomChanged();
}

std::vector<HtmlImage> PagePictures::fetch(const std::shared_ptr<PagePictures>& page,
                                           const std::vector<lang::String>& urls, net::Cancellation* load,
                                           AddressScope scope) {
    PictureWork& work = pictureWork();
    {
        std::lock_guard<std::mutex> lock(work.mutex);
        page->images.resize(urls.size());
        page->left = urls.size();
        page->downloads = static_cast<int>(urls.size());
    }
    {
        const PictureWaitEnd end{*page, *load};
        for (size_t i = 0; i < urls.size(); ++i)
            pictureDownloads().add(std::to_string(page->serial) + " " + hostOf(urls[i]),
                                   [page, i, url = urls[i], scope] {
                                       downloadPicture(page, i, url, scope);
                                       callPictureHook(WebPanel::PICTURE_DOWNLOADED);
                                       downloadEnded(*page);
                                   });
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

void PagePictures::setWait(int milliseconds) { sg_pictureWait = std::max(0, milliseconds); }

WebPanel::PictureUse PagePictures::use() {
    PictureWork& work = pictureWork();
    std::lock_guard<std::mutex> lock(work.mutex);
    return WebPanel::PictureUse{pictureDecoders().running(), pictureDownloads().running(), work.bytes};
}

WebPanel::PictureUse PagePictures::peakUse() {
    PictureWork& work = pictureWork();
    std::lock_guard<std::mutex> lock(work.mutex);
    const WebPanel::PictureUse peak{pictureDecoders().takePeak(), pictureDownloads().takePeak(), work.peakBytes};
    work.peakBytes = work.bytes;
    return peak;
}

void PagePictures::setHook(const std::function<void(WebPanel::PictureStep)>& hook) {
    PictureWork& work = pictureWork();
    std::unique_lock<std::mutex> lock(work.mutex);
    // None enters the old hook meanwhile, and none is held in the new one.
    work.hook = nullptr;
    work.changed.wait(lock, [&work] { return work.inHook == 0; });
    work.hook = hook;
}

} // namespace pf

#pragma once

#include "AddressScope.h"
#include "HtmlPage.h"

#include <lang/Ptr.h>
#include <lang/String.h>
#include <net/Cancellation.h>
#include <pf/WebPanel.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pf {

// The pictures of one page, downloaded and decoded side by side within the
// page's wait and the bytes all pages' pictures may hold together
// (HtmlPage's limits). Shared with its downloads and decodes, which may
// outlast the wait; its fields are guarded by one lock of all pages. bytes
// counts the decoded pictures it keeps and those being decoded for it; what
// is still decoding when the wait ends is given back then, and all of it when
// the page is cancelled; the rest when it goes, after the page's layout.
struct PagePictures {
    std::vector<HtmlImage> images;
    size_t left = 0;
    // Downloads not yet ended, those waiting for a slot included.
    int downloads = 0;
    long bytes = 0;
    long kept = 0;
    // Older pages have smaller ones.
    std::uint64_t serial;
    // Set when the wait is over: no picture comes in after it, and decodes
    // stop at their next row.
    std::atomic<bool> over{false};
    const lang::Ptr<net::Cancellation> cancellation = new net::Cancellation;

    PagePictures();
    PagePictures(const PagePictures&) = delete;
    PagePictures& operator=(const PagePictures&) = delete;
    ~PagePictures();

    // The pictures at urls, fetched as far as they come within the picture
    // wait, from addresses no further in than scope; they stop at once when
    // the page's load is cancelled, which throws
    // lang::ThreadInterruptedException. Called once, on the page's load thread.
    static std::vector<HtmlImage> fetch(const std::shared_ptr<PagePictures>& page,
                                        const std::vector<lang::String>& urls, net::Cancellation* load,
                                        AddressScope scope);

    // See WebPanel's functions of the same names. Any thread.
    static void setWait(int milliseconds);
    static WebPanel::PictureUse use();
    static WebPanel::PictureUse peakUse();
    static void setHook(const std::function<void(WebPanel::PictureStep)>& hook);
};

} // namespace pf

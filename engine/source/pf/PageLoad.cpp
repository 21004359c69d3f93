#include "PageLoad.h"

#include "HtmlPage.h"
#include "HttpGet.h"
#include "PagePictures.h"
#include "Workers.h"

#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Throwable.h>
#include <lang/throwError.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>

namespace pf {

namespace {

std::atomic<int> sg_loadsRunning(0);

// A panel's loads run in turn, each panel's beside the others' on threads of
// their own: no page waits for another page's host, and a player reloading
// fast takes no more threads.
Workers& pageLoads() {
    static Workers* const workers = new Workers(std::numeric_limits<int>::max(), 1);
    return *workers;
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

} // namespace

std::shared_ptr<PageLoad> PageLoad::start(const void* panel, const lang::String& url, int width, int height) {
    const std::shared_ptr<PageLoad> load = std::make_shared<PageLoad>();
    ++sg_loadsRunning;
    pageLoads().add(std::to_string(reinterpret_cast<std::uintptr_t>(panel)),
                    [load, url, width, height] { fetch(load, url, width, height); });
    return load;
}

bool PageLoad::ended(std::shared_ptr<const HtmlPage>& page) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_done)
        page = m_page;
    return m_done;
}

int PageLoad::running() { return sg_loadsRunning; }

void PageLoad::finish(std::shared_ptr<const HtmlPage> loaded) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_done = true;
    m_page = std::move(loaded);
}

void PageLoad::fetch(const std::shared_ptr<PageLoad>& load, const lang::String& url, int width, int height) {
    std::shared_ptr<const HtmlPage> page;
    // At the thread's entry: whatever goes wrong is the page's failure.
    try {
        lang::String type;
        // The address the game asks for may be anywhere; what the page asks
        // for, no further in than where it came from.
        AddressScope scope = ADDRESSSCOPE_LOCAL;
        lang::String landed;
        const std::string html = httpGet(url, HtmlPage::MAX_BYTES, load->m_cancellation, &type, scope, &landed);
        if (!isHtml(type, html))
            lang::throwError(lang::Exception(lang::Format("Not an HTML page: {0}", url)));
        net::Cancellation* cancellation = load->m_cancellation;
        // Held until the layout is done with the pictures.
        std::shared_ptr<PagePictures> pictures;
        page = std::make_shared<const HtmlPage>(layoutHtml(
            html, landed, width, height, [&pictures, cancellation, scope](const std::vector<lang::String>& urls) {
                pictures = std::make_shared<PagePictures>();
                return PagePictures::fetch(pictures, urls, cancellation, scope);
            }));
    } catch (const lang::Throwable& e) {
        if (!load->m_cancellation->cancelled())
            lang::Debug::report("web page not shown: %s\n", e.getMessage().format().c_str());
    } catch (const std::exception& e) {
        lang::Debug::report("web page not shown: %s\n", e.what());
    }
    load->finish(page);
    --sg_loadsRunning;
}

} // namespace pf

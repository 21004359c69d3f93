#pragma once

#include <lang/Ptr.h>
#include <lang/String.h>
#include <net/Cancellation.h>

#include <memory>
#include <mutex>

namespace pf {

struct HtmlPage;

// One load of a web page for a panel: fetched over HTTP and laid out with
// its pictures on a load thread. The thread keeps it alive while the panel
// may already be gone.
class PageLoad {
public:
    PageLoad() = default;
    PageLoad(const PageLoad&) = delete;
    PageLoad& operator=(const PageLoad&) = delete;

    // Starts loading url for a panel of width x height pixels once the
    // panel's loads before it have ended (cancelled, they end at once).
    static std::shared_ptr<PageLoad> start(const void* panel, const lang::String& url, int width, int height);

    // Ends the load's waits at once; what it brings is then a failure.
    // Any thread.
    void cancel() { m_cancellation->cancel(); }

    // True once the load has ended, with page set to what it brought: null
    // for a load that failed. Any thread.
    bool ended(std::shared_ptr<const HtmlPage>& page);

    // Loads not yet ended, the cancelled ones included. Any thread.
    static int running();

private:
    std::mutex m_mutex;
    bool m_done = false;
    std::shared_ptr<const HtmlPage> m_page;
    // Counted by the load's connections alone while it runs.
    const lang::Ptr<net::Cancellation> m_cancellation = new net::Cancellation;

    // The load's work, on a load thread.
    static void fetch(const std::shared_ptr<PageLoad>& load, const lang::String& url, int width, int height);
    void finish(std::shared_ptr<const HtmlPage> loaded);
};

} // namespace pf

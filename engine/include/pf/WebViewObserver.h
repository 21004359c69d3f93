#pragma once

#include <lang/String.h>

namespace pf {

class WebView;

// Hears what a pf::WebView's pages do, on the main thread. An observer
// watches one web view at a time; destroying either detaches them.
class WebViewObserver {
public:
    virtual ~WebViewObserver();

    // A page finished loading (success, with the page's title) or failed
    // (an empty title).
    virtual void onUrlLoadCompleted(bool success, const lang::String& title, WebView* webView) = 0;
    // The player tapped a link: true hands it to the system to open (through
    // pf::Launcher's checks), false drops it. The panel never loads it.
    virtual bool onLinkClicked(const lang::String& url, WebView* webView) = 0;

    // The web view watched, null before pf::WebView::setObserver and after
    // that view is destroyed.
    WebView* webView() const { return m_webView; }

private:
    friend class WebView;
    WebView* m_webView = nullptr;
};

} // namespace pf

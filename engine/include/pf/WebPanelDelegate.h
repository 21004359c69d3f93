#pragma once

#include <lang/String.h>

namespace pf {

class WebPanel;

// Hears a pf::WebPanel's loads, on the main thread.
class WebPanelDelegate {
public:
    // Why a page is to be loaded.
    enum NavigationType {
        NAVIGATION_LINK_CLICKED,
        NAVIGATION_FORM_SUBMITTED,
        NAVIGATION_BACK_FORWARD,
        NAVIGATION_RELOAD,
        NAVIGATION_FORM_RESUBMITTED,
        NAVIGATION_OTHER,
    };

    // Asked before every load; false keeps the panel from loading the page.
    virtual bool shouldStartLoadWithRequest(WebPanel* panel, const lang::String& url, NavigationType type) = 0;
    // The page arrived; its title is the panel's documentTitle.
    virtual void webViewDidFinishLoad(WebPanel* panel) = 0;
    // The page could not be had; the panel keeps the page it had.
    virtual void didFailLoadWithError(WebPanel* panel) = 0;

protected:
    ~WebPanelDelegate() {}
};

} // namespace pf

#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace pf {

class WebViewImpl;
class WebViewObserver;

// A web page in a panel over a rectangle of the game's screen: loaded,
// reloaded, faded in and hidden, turned with the game's screen (it becomes
// gOrientationObserver) and reporting to an observer. Main thread only.
class WebView : public lang::Object {
public:
    // The rectangle in the game's logical screen coordinates. The panel is
    // on the screen at once, fully transparent.
    WebView(int x, int y, int width, int height);
    // Takes the panel off the screen, drops its load, detaches the observer
    // and stops being gOrientationObserver (if it still is).
    ~WebView() override;

    void loadUrl(const lang::String& url);
    void reload();
    // Fades the panel in over 0.7 s, from what is shown now.
    void show();
    // Makes the panel fully transparent at once.
    void hide();
    // The observer (not owned) hears this view's loads and links from now
    // on, and stops watching any other view. Null changes nothing.
    void setObserver(WebViewObserver* observer);

private:
    friend class WebViewObserver;
    void detachObserver(WebViewObserver* observer);

    lang::Ptr<WebViewImpl> m_impl;
};

} // namespace pf

#pragma once

#include <pf/WebPanel.h>
#include <pf/WebPanelDelegate.h>

#include <memory>

namespace pf {

class WebViewObserver;

// Lays a pf::WebPanel over the game: places it, turns it with the game's
// screen, fades it, loads into it and passes what it reports
// to the web view's observer. Main thread only.
class QVWebViewController final : public WebPanelDelegate {
public:
    // The panel's rectangle on the game's screen, which the turns map onto the view.
    explicit QVWebViewController(const WebPanel::Rect& rect);
    // Takes the panel off the screen.
    ~QVWebViewController();
    QVWebViewController(const QVWebViewController&) = delete;
    QVWebViewController& operator=(const QVWebViewController&) = delete;

    // The panel, made on first asking (loadView).
    WebPanel* view();
    // Turns the panel about its centre so that it covers its rectangle of
    // the game's screen in the orientation (0 to 3), upright, with the
    // screen's size from the platform host; other values leave it.
    void orientationChanged(int orientation);
    void show();
    void hide();
    void reload();
    void loadUrl(const lang::String& url);

    const WebPanel::Rect& viewRect() const { return m_viewRect; }
    // Not owned.
    WebViewObserver* webViewObserver() const { return m_webViewObserver; }
    void setWebViewObserver(WebViewObserver* observer) { m_webViewObserver = observer; }

    // Loads other than tapped links go ahead; a tapped link goes to the
    // system's browser when the observer says so or there is none, and
    // never into the panel.
    bool shouldStartLoadWithRequest(WebPanel* panel, const lang::String& url, NavigationType type) override;
    void webViewDidFinishLoad(WebPanel* panel) override;
    void didFailLoadWithError(WebPanel* panel) override;

private:
    void loadView();

    std::unique_ptr<WebPanel> m_webView;
    WebPanel::Rect m_viewRect;
    WebViewObserver* m_webViewObserver = nullptr;
};

} // namespace pf

/*
 * Drives one WebPanel made on first use: it starts hidden, is turned for the current orientation
 * and reports to this controller as its delegate. show fades it in and hide drops it at once.
 * Finished and failed loads go on to the observer, and tapped links are sent to a Launcher instead
 * of into the panel.
 */
#include "QVWebViewController.h"

#include <lang/Ptr.h>
#include <pf/Launcher.h>
#include <pf/OrientationObserver.h>
#include <pf/PlatformHost.h>
#include <pf/WebViewObserver.h>

namespace pf {

namespace {

const float HALF_PI = 1.57079632679f;
const float PI = 3.14159265359f;
// Fade length in seconds; WebPanel turns it into microseconds.
const float SHOW_SECONDS = 0.7f;

} // namespace

QVWebViewController::QVWebViewController(const WebPanel::Rect& rect) : m_viewRect(rect) {}

QVWebViewController::~QVWebViewController() = default;

WebPanel* QVWebViewController::view() {
    if (!m_webView)
        loadView();
    return m_webView.get();
}

void QVWebViewController::loadView() {
    m_webView = std::make_unique<WebPanel>(m_viewRect);
    // Opacity 0 keeps the panel unseen, and below WebPanel's touch threshold, until show.
    m_webView->setAlpha(0);
    // orientationChanged reaches view again, which now finds m_webView set and does not load a
    // second panel.
    orientationChanged(gCurrentOrientation);
    m_webView->setDelegate(this);
}

void QVWebViewController::orientationChanged(int orientation) {
    const float x = m_viewRect.x;
    const float y = m_viewRect.y;
    const float w = m_viewRect.width;
    const float h = m_viewRect.height;
    const PlatformHost& host = PlatformHost::get();
    // WebPanel applies the transform about the panel's centre; the translations move that centre
    // so the turned panel lands on its rectangle. For orientation 2, a rectangle filling a 320 by
    // 480 screen gets no shift, only the half turn.
    AffineTransform turn;
    if (orientation == 1)
        turn = AffineTransform::translation(-w / 2 - x, -h / 2 - y)
                   .rotated(HALF_PI)
                   .translated(x + w / 2, y - host.screenWidth() + h / 2);
    else if (orientation == 3)
        turn = AffineTransform::translation(-w / 2 - x, -h / 2 - y + host.screenHeight())
                   .rotated(-HALF_PI)
                   .translated(x + w / 2, y + h / 2);
    else if (orientation == 2)
        turn =
            AffineTransform::translation(host.screenWidth() - 2 * x - w, host.screenHeight() - 2 * y - h).rotated(PI);
    else if (orientation != 0)
        return;
    // Reached only for 0 to 3; orientation 0 sets the default-made transform, and other values
    // returned above, leaving the current one.
    view()->setTransform(turn);
}

void QVWebViewController::show() { view()->animateAlpha(1, SHOW_SECONDS, WebPanel::now()); }

void QVWebViewController::hide() { view()->setAlpha(0); }

void QVWebViewController::reload() { view()->reload(); }

void QVWebViewController::loadUrl(const lang::String& url) { view()->loadRequest(url); }

bool QVWebViewController::shouldStartLoadWithRequest(WebPanel*, const lang::String& url, NavigationType type) {
    // Only link taps are intercepted; the return tells the panel whether to go ahead with the
    // load.
    if (type != NAVIGATION_LINK_CLICKED)
        return true;
    // The observer may destroy this controller: nothing of it is touched after.
    WebViewObserver* observer = m_webViewObserver;
    // With no observer the link always opens outside; otherwise only a true answer from the
    // observer sends it there.
    if (!observer || observer->onLinkClicked(url, observer->webView())) {
        lang::Ptr<Launcher> launcher = new Launcher;
        launcher->openURL(url);
    }
    // False in every link-tap case, so the panel stays on its current page.
    return false;
}

void QVWebViewController::webViewDidFinishLoad(WebPanel* panel) {
    // The title is read from the panel that just finished loading.
    if (m_webViewObserver)
        m_webViewObserver->onUrlLoadCompleted(true, panel->documentTitle(), m_webViewObserver->webView());
}

void QVWebViewController::didFailLoadWithError(WebPanel*) {
    // A failed load reports an empty title.
    if (m_webViewObserver)
        m_webViewObserver->onUrlLoadCompleted(false, lang::String(), m_webViewObserver->webView());
}

} // namespace pf

/*
 * Wraps a platform web panel: each WebView owns a WebViewImpl, which holds the panel's controller
 * and is made the global orientation observer. A view and its observer point at each other,
 * through the observer's m_webView and the controller's observer. setObserver, detachObserver and
 * both destructors clear these links together, so neither side is left pointing at the other.
 */
#include <pf/WebView.h>

#include "WebViewImpl.h"

#include <pf/WebViewObserver.h>

namespace pf {

WebView::WebView(int x, int y, int width, int height) {
    lang::Ptr<WebViewImpl> impl = new WebViewImpl;
    // The rectangle as asked: the turn for the screen's orientation maps it
    // from the game's screen onto the view, so the page fills it upright.
    const WebPanel::Rect rect = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                                 static_cast<float>(height)};
    impl->m_controller = std::make_unique<QVWebViewController>(rect);
    impl->m_controller->view();
    // The newest view takes the orientation slot; an older impl clears it on destruction only if
    // it still holds it.
    gOrientationObserver = impl;
    m_impl = impl;
}

WebView::~WebView() {
    // Only the controller's current observer is unlinked; an observer that moved to another view
    // keeps that view.
    WebViewObserver* observer = m_impl->m_controller->webViewObserver();
    if (observer && observer->m_webView == this)
        observer->m_webView = nullptr;
}

void WebView::loadUrl(const lang::String& url) { m_impl->m_controller->loadUrl(url); }

void WebView::reload() { m_impl->m_controller->reload(); }

void WebView::show() { m_impl->m_controller->show(); }

void WebView::hide() { m_impl->m_controller->hide(); }

void WebView::setObserver(WebViewObserver* observer) {
    if (!observer)
        return;
    // An observer follows one view at a time, so it is detached from its previous view first.
    if (observer->m_webView && observer->m_webView != this)
        observer->m_webView->detachObserver(observer);
    QVWebViewController& controller = *m_impl->m_controller;
    WebViewObserver* previous = controller.webViewObserver();
    // The replaced observer forgets this view, so its destructor won't call detachObserver on it.
    if (previous && previous != observer && previous->m_webView == this)
        previous->m_webView = nullptr;
    observer->m_webView = this;
    controller.setWebViewObserver(observer);
}

void WebView::detachObserver(WebViewObserver* observer) {
    QVWebViewController& controller = *m_impl->m_controller;
    if (controller.webViewObserver() == observer)
        controller.setWebViewObserver(nullptr);
    observer->m_webView = nullptr;
}

WebViewObserver::~WebViewObserver() {
    if (m_webView)
        m_webView->detachObserver(this);
}

WebViewImpl::~WebViewImpl() {
    if (gOrientationObserver == this)
        gOrientationObserver = nullptr;
}

void WebViewImpl::onOrientationChanged(OrientationType orientation) { m_controller->orientationChanged(orientation); }

} // namespace pf

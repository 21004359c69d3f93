#pragma once

#include "QVWebViewController.h"

#include <lang/Object.h>
#include <pf/OrientationObserver.h>

#include <memory>

namespace pf {

// The platform side of pf::WebView: owns the panel's controller and turns it
// with the game's screen.
class WebViewImpl : public lang::Object, public OrientationObserver {
public:
    // Stops being gOrientationObserver if it still is, then releases the
    // controller (and with it the panel).
    ~WebViewImpl() override;

    void onOrientationChanged(OrientationType orientation) override;

    std::unique_ptr<QVWebViewController> m_controller;
};

} // namespace pf

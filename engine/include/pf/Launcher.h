#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace pf {

class LauncherImpl;

// Hands an address to the system, which opens it in the application for it.
// Main thread only.
class Launcher : public lang::Object {
public:
    Launcher();
    ~Launcher() override;

    // Opens only absolute http, https and mailto addresses without blanks,
    // control characters or a leading '-', through xdg-open, as one argument
    // and without a shell; returns once xdg-open has started. False for any
    // other address and when xdg-open cannot be started.
    bool openURL(const lang::String& url);

private:
    lang::Ptr<LauncherImpl> m_impl;
};

} // namespace pf

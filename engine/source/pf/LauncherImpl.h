#pragma once

#include <lang/Object.h>
#include <lang/String.h>

namespace pf {

// The platform side of pf::Launcher (linux/: xdg-open; null/: opens nothing).
class LauncherImpl : public lang::Object {
public:
    bool openURL(const lang::String& url);
};

} // namespace pf

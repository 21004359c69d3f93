#include "../LauncherImpl.h"

#include <lang/Debug.h>

namespace pf {

// No system to hand an address to: every address is one that could not be opened.
bool LauncherImpl::openURL(const lang::String& url) {
    lang::Debug::printf("Launcher: no platform to open %s\n", url.c_str());
    return false;
}

} // namespace pf

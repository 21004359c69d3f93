/*
 * Opens a URL through a new platform launcher and returns its result.
 */
#include <game/openURL.h>

#include <lang/Ptr.h>
#include <pf/Launcher.h>

namespace game {

bool openURL(const lang::String& url) {
    lang::Ptr<pf::Launcher> launcher = new pf::Launcher;
    return launcher->openURL(url);
}

} // namespace game

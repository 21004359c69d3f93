#pragma once

#include <lang/String.h>

namespace game {

// Asks the system to open the address in the application for it, through
// pf::Launcher: false when the launcher refuses the address or cannot start.
bool openURL(const lang::String& url);

} // namespace game

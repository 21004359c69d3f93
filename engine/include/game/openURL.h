#pragma once

#include <lang/String.h>

namespace game {

// Asks the system to open the address in the application for it; false when
// it is malformed or nothing opens it. There is no launcher on this platform
// yet, so every address is refused.
bool openURL(const lang::String& url);

} // namespace game

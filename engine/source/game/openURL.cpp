#include <game/openURL.h>

namespace game {

bool openURL(const lang::String&) { return false; }

} // namespace game

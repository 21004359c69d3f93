#pragma once

#include <cstdint>

namespace framework {

// One touch: an identity that stays the same from the touch's beginning to its
// end (compared, never dereferenced; never 0), and its position in logical
// screen pixels with the screen orientation applied.
struct TouchEvent {
    std::uintptr_t id = 0;
    int x = 0;
    int y = 0;
};

} // namespace framework

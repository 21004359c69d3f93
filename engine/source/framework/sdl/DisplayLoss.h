#pragma once

#include <SDL.h>

namespace framework {

// Xlib ends the process when its connection to the X server breaks (the
// server ended, the session logged out, a forwarding dropped), from inside
// whatever call noticed it, with the game still up: its exit handlers then
// fail (OpenAL's asserts) and nothing is saved. Watched, a broken connection
// ends the game as a signal does, through the shell's teardown, with a
// "kivo:" line and exit status 1. Does nothing for a window that is no X11
// one. Main thread only.
void watchDisplayLoss(SDL_Window* window);

// A round trip to the X server, which finds a loss that happened meanwhile
// (and ends the game). Mesa's swap of a window's frame spins for ever on a
// broken connection (it sends the image in pieces of the largest request,
// which a broken connection gives as 0): called right before it, the loss is
// found first.
void checkDisplay();

// Whether the display was lost: from then on nothing may call X through SDL.
bool displayLost();

} // namespace framework

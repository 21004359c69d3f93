#include "DisplayLoss.h"

#include <framework/Shell.h>
#include <lang/Debug.h>

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace framework {

namespace {

bool sg_lost = false;
Display* sg_display = nullptr;

// Xlib calls it on the main thread, inside SDL's or the game's call that
// noticed the loss. It must not return: Xlib exits when it does, and its
// later calls on the broken connection write past their buffer. Nor may it
// unwind through SDL's C frames. So the teardown runs here, the screen
// calling X no more, and the process ends at once after it without the exit
// handlers, which nothing needs once the teardown has run.
int endGame(Display*) {
    sg_lost = true;
    lang::Debug::report("The display was lost: the game ends\n");
    int status = 1;
    if (Shell* shell = Shell::current()) {
        shell->requestTermination(1);
        shell->terminate();
        status = shell->exitCode();
    }
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace

void watchDisplayLoss(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    sg_display = info.info.x11.display;
    XSetIOErrorHandler(endGame);
}

void checkDisplay() {
    if (sg_display)
        XSync(sg_display, False);
}

bool displayLost() { return sg_lost; }

} // namespace framework

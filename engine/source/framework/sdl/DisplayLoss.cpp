#include "DisplayLoss.h"

#include <framework/Shell.h>
#include <lang/Debug.h>

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace framework {

namespace {

std::atomic<bool> sg_lost{false};
Display* sg_display = nullptr;
// The game's process, whose main thread has its id.
pid_t sg_game = 0;

// Xlib calls it inside SDL's or the game's call that noticed the loss. It
// must not return: Xlib exits when it does, and its later calls on the broken
// connection write past their buffer. Nor may it unwind through SDL's C
// frames. So the teardown runs on the main thread from here.
int lose(Display*) {
    // SDL's message box runs in a child process, which has this handler too.
    if (::getpid() != sg_game)
        std::_Exit(1);
    sg_lost = true;
    lang::Debug::report("The display was lost: the game ends\n");
    // The alert closer's thread, while the main thread waits in SDL's message
    // box: the teardown is the main thread's, which Xlib now keeps out of the
    // display for good. Nothing is saved, but nothing asserts either.
    if (::gettid() != sg_game)
        std::_Exit(1);
    int status = 1;
    if (Shell* shell = Shell::current()) {
        shell->requestTermination(1);
        shell->terminate();
        status = shell->exitCode();
    }
    // At once, without the exit handlers, which nothing needs after the teardown.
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
    sg_game = ::getpid();
    XSetIOErrorHandler(lose);
}

void checkDisplay() {
    if (sg_display)
        XSync(sg_display, False);
}

bool displayLost() { return sg_lost; }

} // namespace framework

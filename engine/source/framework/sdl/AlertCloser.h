#pragma once

#include <SDL.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace framework {

// SDL's message box runs a loop of its own (on X11 in a child process) that
// takes no signal and leaves the window's close for later, and the game's
// loop waits for it. While an AlertCloser lives, a thread of its own closes
// the boxes over the window, as their close button does, once SIGHUP, SIGINT
// or SIGTERM waits to be taken or the window was asked to close; the signal and
// the close stay for the run loop, which ends the game. Does nothing for a
// window that is no X11 one. Made and destroyed on the main thread, which
// calls no SDL meanwhile but the message box.
class AlertCloser {
public:
    explicit AlertCloser(SDL_Window* owner);
    ~AlertCloser();
    AlertCloser(const AlertCloser&) = delete;
    AlertCloser& operator=(const AlertCloser&) = delete;

private:
    void run(void* display, unsigned owner);

    std::mutex m_mutex;
    std::condition_variable m_woken;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace framework

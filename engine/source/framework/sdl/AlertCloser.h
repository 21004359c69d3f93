#pragma once

#include <SDL.h>

#include <atomic>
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
// the close stay for the run loop, which ends the game. With no window
// manager to place the box, it moves it once it shows to where SDL means it
// to be, across the middle of the window and a third of the room down. Does
// nothing for a window that is no X11 one. Made and destroyed on the main
// thread, which calls no SDL meanwhile but the message box.
//
// While one lives, a fork (SDL's of the box) waits for the closer's turn to
// end and the closer waits for the fork: a lock it held at the fork (the
// allocator's) would stay held in the child for ever. The child gets every
// signal back and dies with the game; one that is still there
// AlertCloser::STUCK_SECONDS after the closing began (stuck on a lock another
// thread held at the fork, before its window) is killed, and the box answers
// as one that could not be shown.
class AlertCloser {
public:
    static constexpr int STUCK_SECONDS = 10;

    explicit AlertCloser(SDL_Window* owner);
    ~AlertCloser();
    AlertCloser(const AlertCloser&) = delete;
    AlertCloser& operator=(const AlertCloser&) = delete;

private:
    void run(void* display, unsigned owner);

    static void beforeFork();
    static void afterForkInParent();
    static void afterForkInChild();

    // Held by the closer's thread but while it waits.
    std::mutex m_mutex;
    std::condition_variable m_woken;
    bool m_started = false;
    bool m_done = false;
    // The box's process writes its id here as it starts.
    int m_forks[2] = {-1, -1};
    std::thread m_thread;
};

} // namespace framework

#pragma once

#include <lang/String.h>

#include <cstdint>

namespace pf {

class VideoPlayerDelegate;

// The application shell as the platform services reach it: it puts their
// alerts and movies in front of the player and knows the screen. The shell
// installs itself at launch and removes itself at teardown; meanwhile a
// stand-in that can show nothing answers. Main thread only.
class PlatformHost {
public:
    // The installed host, or the stand-in.
    static PlatformHost& get();
    // Null puts the stand-in back.
    static void set(PlatformHost* host);

    // Shows a modal alert with the buttons in their order and returns the
    // index of the one pressed, running the main loop while it waits; -1 when
    // no alert can be shown (always, for the stand-in).
    virtual int runAlert(const lang::String& title, const lang::String& message, const char* const* buttons,
                         int count) = 0;

    // Plays the movie file full screen over the game, holding a reference to
    // the delegate, and calls its playEnded when playback ends (perhaps more
    // than once). False when no movie can be played (the stand-in).
    virtual bool presentMovie(VideoPlayerDelegate* delegate, const lang::String& path) = 0;
    // Takes the delegate's movie off the screen and lets the delegate go,
    // which may delete it.
    virtual void dismissMovie(VideoPlayerDelegate* delegate) = 0;
    // Turns the status bar to the render context's current orientation.
    virtual void restoreStatusBarOrientation() = 0;

    // The main screen's bounds in points, held upright; 0 for the stand-in.
    virtual int screenWidth() const = 0;
    virtual int screenHeight() const = 0;

    // The time of the screen's refreshes in microseconds, which view
    // animations follow: the system's monotonic clock for the stand-in.
    virtual std::int64_t nowMicros() const = 0;
    // Whether every frame gets a fixed step of a virtual clock: a frame then
    // waits for what another thread is to bring it, so that a run repeats
    // whatever real time the work takes. False for the stand-in.
    virtual bool isClockVirtual() const = 0;

protected:
    ~PlatformHost() {}
};

} // namespace pf

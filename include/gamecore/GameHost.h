#pragma once

#include <lang/String.h>

namespace gamecore {

// What the game object asks of the application that carries it (GameApp in
// the game, a stand-in in tests). Main thread only.
class GameHost {
public:
    virtual ~GameHost() {}

    // The full path of a file of the game's data folder.
    virtual lang::String path(const lang::String& name) const = 0;

    // Ends the process after the current frame.
    virtual void quit() = 0;

    // Whether the device may sleep while nobody touches it.
    virtual void allowSleep(bool allow) = 0;

    // Sets the zoom and the zoom before the last wheel step alike.
    virtual void setZoom(float zoom) = 0;

    // The zoom, and its value when setZoom last set both; the frame step
    // eases the script's zoomLevel by half their difference per frame.
    virtual float zoom() const = 0;
    virtual float lastZoom() const = 0;

    // Whether the application wants sound (the last activateAudio); the
    // frame step restarts a stopped audio output while it does.
    virtual bool audioActive() const = 0;

    // One touch held: its identity and position in screen pixels.
    struct Touch {
        int id;
        int x;
        int y;
    };

    // The touches held, in the order they began.
    virtual int touchCount() const = 0;
    virtual Touch touch(int index) const = 0;

    // Stops and restarts the frame loop, for full-screen interruptions such
    // as an ad action; while the game holds it stopped, activation changes
    // leave it alone.
    virtual void stopUpdate() = 0;
    virtual void startUpdate() = 0;

    // Starts the sound (unless the settings switch it off) or stops it, as
    // the shell does on activation.
    virtual bool activateAudio(bool active) = 0;
};

} // namespace gamecore

#pragma once

#include <lang/String.h>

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
};

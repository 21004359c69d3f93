#pragma once

#include <gr/Context.h>
#include <lang/String.h>

namespace framework {

// What the game asks of the shell. Owned by the shell; main thread only.
class OSInterface {
public:
    virtual ~OSInterface() = default;

    virtual void loadShaders(const lang::String& path, bool reload) = 0;
    // The folder that application data paths start from.
    virtual lang::String getDefaultDataPath() = 0;
    virtual void setResolution(int width, int height) = 0;
    virtual void setOrientation(gr::Context::OrientationType orientation) = 0;
    // false keeps the screen awake.
    virtual void allowSleep(bool allow) = 0;
    virtual bool isSilentProfile() = 0;
    // Restarts and stops the frame loop; while the game holds it stopped,
    // activation changes leave it alone.
    virtual void startUpdate() = 0;
    virtual void stopUpdate() = 0;
    virtual void setFullscreen(bool fullscreen) = 0;
    virtual bool isFullscreen() const = 0;
    virtual bool captureMouse(bool capture) = 0;
    virtual bool isMouseCaptured() const = 0;
    virtual void setCursor(const lang::String& name) = 0;
};

} // namespace framework

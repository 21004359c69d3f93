#pragma once

#include <framework/OSInterface.h>

namespace framework {

class Shell;

// What the game may ask of the shell on this desktop. Main thread only.
class ShellOSInterface : public OSInterface {
public:
    explicit ShellOSInterface(Shell& shell) : m_shell(shell) {}

    void setDefaultDataPath(const lang::String& path) { m_defaultDataPath = path; }
    // True from the game's stopUpdate to its next startUpdate.
    bool stopped() const { return m_stopped; }

    void loadShaders(const lang::String& path, bool reload) override;
    lang::String getDefaultDataPath() override { return m_defaultDataPath; }
    // Resizes the render context, then tells the game.
    void setResolution(int width, int height) override;
    // Turns the render context, then tells the game; nothing when the
    // context has that orientation already.
    void setOrientation(gr::Context::OrientationType orientation) override;
    void allowSleep(bool allow) override;
    bool isSilentProfile() override { return false; }
    // Restarts the loop only while the application is active; otherwise the
    // next activation does.
    void startUpdate() override;
    void stopUpdate() override;
    void setFullscreen(bool) override {}
    bool isFullscreen() const override { return true; }
    bool captureMouse(bool) override { return true; }
    bool isMouseCaptured() const override { return false; }
    void setCursor(const lang::String&) override {}

private:
    Shell& m_shell;
    lang::String m_defaultDataPath;
    bool m_stopped = false;
};

} // namespace framework

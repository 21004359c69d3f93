#pragma once

#include <framework/FrameImage.h>
#include <gr/Context.h>
#include <lang/String.h>

#include <cstdint>
#include <memory>

namespace framework {

class Shell;
struct ShellOptions;

// Where the frames go and the events come from: a window, or nothing in a
// headless run. The shell calls it on the main thread, in its launch order,
// and tears it down in reverse.
class Screen {
public:
    virtual ~Screen() = default;

    // The window, of the device screen's size in points upright in the
    // configured orientation, hidden until showWindow.
    virtual void createWindow(int width, int height) = 0;
    // The GL view: a GL context, current from now on, with the frame buffer
    // the game draws into (the device's screen: width x height pixels, colour
    // bits 32 for 8 bits per channel and 16-bit colour otherwise, an optional
    // 16-bit depth buffer), published in EAGLBackbufferFrameBuffer. Throws
    // gr::GraphicsException when the context or the frame buffer cannot be made.
    virtual void createView(int width, int height, int bits, bool depth) = 0;
    // Shows the window, sized for the screen upright in the orientation.
    virtual void showWindow(gr::Context::OrientationType orientation) = 0;
    // Shows the frame just drawn upright for the orientation; when capture is
    // given, also reads back what is shown into it.
    virtual void present(gr::Context::OrientationType orientation, FrameImage* capture) = 0;
    // false keeps the screen from blanking.
    virtual void allowSleep(bool allow) = 0;
    // Shows a modal alert with the buttons in their order and waits for one;
    // its index, or -1 when this screen shows no alerts.
    virtual int showAlert(const lang::String& title, const lang::String& message, const char* const* buttons,
                          int count) = 0;
    // The application icon's badge number, where the screen can show it.
    virtual void showBadge(int badge) = 0;
    virtual void destroyView() = 0;
    virtual void destroyWindow() = 0;

    // Hands the platform's events to the shell, waiting for them up to
    // timeoutMicros (0: only those already there).
    virtual void pumpEvents(Shell& shell, std::int64_t timeoutMicros) = 0;
};

// Makes the screen the options ask for; throws lang::Exception when it cannot
// (no display).
using ScreenFactory = std::unique_ptr<Screen> (*)(const ShellOptions& options);

} // namespace framework

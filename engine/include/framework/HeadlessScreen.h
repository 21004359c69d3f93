#pragma once

#include <framework/Screen.h>

#include <memory>

namespace framework {

class ScreenCompositor;
class ScreenFramebuffer;

// No window and no display: the GL view is an OpenGL ES 1.1 context on EGL's
// surfaceless platform (Mesa), and frames are seen only when captured: a
// second context, sharing the frame buffer's colour texture, then draws the
// screen as the window would (the web panels over the game) into a frame
// buffer of its own and reads it back. There are no events, alerts or badge;
// pumping only waits. One at a time; main thread only.
class HeadlessScreen : public Screen {
public:
    HeadlessScreen();
    ~HeadlessScreen() override;

    void createWindow(int width, int height) override;
    void createView(int width, int height, int bits, bool depth) override;
    void showWindow(gr::Context::OrientationType orientation) override;
    void present(gr::Context::OrientationType orientation, FrameImage* capture) override;
    void allowSleep(bool allow) override;
    int showAlert(const lang::String&, const lang::String&, const char* const*, int) override { return -1; }
    void showBadge(int) override {}
    void destroyView() override;
    void destroyWindow() override;
    void pumpEvents(Shell& shell, std::int64_t timeoutMicros) override;

private:
    struct Egl;
    struct Capture;
    // Makes the capture context current, with a frame buffer of the size.
    void beginCapture(int width, int height);

    std::unique_ptr<Egl> m_egl;
    std::unique_ptr<ScreenFramebuffer> m_framebuffer;
    std::unique_ptr<Capture> m_capture;
};

} // namespace framework

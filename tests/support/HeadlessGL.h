#pragma once

#include "support/Pixels.h"

#include <memory>

// The frame buffer the render context binds for the screen; the application
// shell owns it, and this fixture stands in for the shell.
extern unsigned int EAGLBackbufferFrameBuffer;

namespace testsupport {

// A real OpenGL ES 1.1 context on Mesa through EGL's surfaceless platform,
// with no display: a frame buffer with colour and depth render buffers of the
// screen size stands in for the window and is published in
// EAGLBackbufferFrameBuffer. One instance at a time; main thread only. The
// context stays current until the object goes.
class HeadlessGL {
public:
    HeadlessGL(int width, int height);
    ~HeadlessGL();
    HeadlessGL(const HeadlessGL&) = delete;
    HeadlessGL& operator=(const HeadlessGL&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }

    // The present callback for the render context: counts the frame, reads it
    // back (see lastFrame) and, inside a test, writes it to the test output
    // folder as <suite>.<test>-<frame>.png.
    static void present();

    // Frames presented since construction.
    int frames() const { return m_frames; }

    // The screen as it was at the last present.
    const Pixels& lastFrame() const { return m_lastFrame; }

    // The frame buffer bound now, read back top row first.
    Pixels readPixels() const;

private:
    void release();

    struct Egl;
    std::unique_ptr<Egl> m_egl;
    int m_width;
    int m_height;
    unsigned m_frameBuffer = 0;
    unsigned m_colourBuffer = 0;
    unsigned m_depthBuffer = 0;
    int m_frames = 0;
    Pixels m_lastFrame;

    static HeadlessGL* sm_instance;
};

} // namespace testsupport

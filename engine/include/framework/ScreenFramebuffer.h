#pragma once

namespace framework {

// The device's screen as the game draws into it: a frame buffer with a colour
// texture (8 bits per channel for 32 colour bits, else RGB565, so that
// another context sharing it can show it) and an optional 16-bit depth
// buffer. Made in the current GL context before the render context exists,
// which then finds the GL state it expects; the frame buffer stays bound and
// is published in EAGLBackbufferFrameBuffer. Main thread only.
class ScreenFramebuffer {
public:
    // Throws gr::GraphicsException when the frame buffer is incomplete.
    ScreenFramebuffer(int width, int height, int bits, bool depth);
    // Needs the same GL context current.
    ~ScreenFramebuffer();
    ScreenFramebuffer(const ScreenFramebuffer&) = delete;
    ScreenFramebuffer& operator=(const ScreenFramebuffer&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    unsigned colourTexture() const { return m_colourTexture; }

private:
    void release();

    int m_width;
    int m_height;
    unsigned m_frameBuffer = 0;
    unsigned m_colourTexture = 0;
    unsigned m_depthBuffer = 0;
};

} // namespace framework

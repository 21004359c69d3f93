/*
 * Draws the game's OpenGL ES 1.1 frames with no window: a surfaceless EGL context renders into an
 * off-screen ScreenFramebuffer. present ends each frame with a finish. When a capture is asked
 * for, a second context that shares objects with the first composites the framebuffer, turned for
 * the orientation, into a frame buffer of its own. It reads the result back and then makes the
 * game's context current again. destroyView takes the capture down before the game's context.
 */
#include <framework/HeadlessScreen.h>

#include <framework/ScreenCompositor.h>
#include <framework/ScreenFramebuffer.h>
#include <framework/ScreenRotation.h>
#include <gr/GraphicsException.h>
#include <gr/ogles/EGL_GL.h>
#include <gr/ogles/EGL_surfacelessDisplay.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace framework {

namespace {

// Wraps the message in a GraphicsException; Format gets no arguments.
[[noreturn]] void fail(const char* what) { lang::throwError(gr::GraphicsException(lang::Format(what))); }

} // namespace

// The game's display and context.
struct HeadlessScreen::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

// The context that draws the captured frames, and the frame buffer it draws
// them into, of the size of the last one.
struct HeadlessScreen::Capture {
    EGLContext context = EGL_NO_CONTEXT;
    std::unique_ptr<ScreenCompositor> compositor;
    GLuint frameBuffer = 0;
    GLuint colour = 0;
    int width = 0;
    int height = 0;

    // With its context current.
    void releaseBuffer() {
        // GL ignores name 0 in deletions, so this also runs before any buffer exists. Zeroing the
        // size makes the next beginCapture rebuild the buffer.
        gr::EGL_GL& gl = gr::gl();
        gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
        gl.glDeleteFramebuffersOES(1, &frameBuffer);
        gl.glDeleteTextures(1, &colour);
        frameBuffer = colour = 0;
        width = height = 0;
    }
};

HeadlessScreen::HeadlessScreen() = default;

HeadlessScreen::~HeadlessScreen() { destroyView(); }

void HeadlessScreen::createWindow(int, int) {}

// The context has no config and no surface. m_egl is set only once it is current, so after a
// failure here destroyView does nothing, and a context that fails to become current is destroyed
// first.
void HeadlessScreen::createView(int width, int height, int bits, bool depth) {
    auto egl = std::make_unique<Egl>();
    egl->display = gr::EGL_surfacelessDisplay();
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        fail("EGL has no OpenGL ES");
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    egl->context = eglCreateContext(egl->display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (egl->context == EGL_NO_CONTEXT)
        fail("Cannot make an OpenGL ES 1.1 context without a surface");
    if (!eglMakeCurrent(egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl->context)) {
        eglDestroyContext(egl->display, egl->context);
        fail("Cannot make the OpenGL ES 1.1 context current without a surface");
    }
    m_egl = std::move(egl);
    m_framebuffer = std::make_unique<ScreenFramebuffer>(width, height, bits, depth);
}

void HeadlessScreen::showWindow(gr::Context::OrientationType) {}

void HeadlessScreen::present(gr::Context::OrientationType orientation, FrameImage* capture) {
    // No swap ends the frame here: without a finish, Mesa's llvmpipe queues
    // several frames' drawing and draws them in one frame's time. The
    // capture's context also reads what the game's drew.
    gr::gl().glFinish();
    if (!capture)
        return;
    // Orientations 1 and 3 swap the sides: a 1024 by 768 framebuffer is captured in orientation 1
    // as 768 by 1024.
    const bool turned = orientation == 1 || orientation == 3;
    const int width = turned ? m_framebuffer->height() : m_framebuffer->width();
    const int height = turned ? m_framebuffer->width() : m_framebuffer->height();
    beginCapture(width, height);
    m_capture->compositor->draw(orientation, 0, 0, width, height);
    // Four bytes per pixel. glReadPixels returns the bottom row first, and the rows go to
    // uprightFrame in that order.
    std::vector<std::uint8_t> bottomUp(static_cast<size_t>(width) * height * 4);
    gr::gl().glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    *capture = uprightFrame(bottomUp.data(), width, height, 0);
    // The game's next drawing must go through its own context again.
    if (!eglMakeCurrent(m_egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_egl->context))
        fail("Cannot make the OpenGL ES 1.1 context current without a surface");
}

// The capture context is made on the first capture only and shares objects with the game's
// context, so the compositor can reach the framebuffer. The compositor is made once, after that
// context is current, so its objects belong to it.
void HeadlessScreen::beginCapture(int width, int height) {
    if (!m_capture) {
        auto capture = std::make_unique<Capture>();
        const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
        capture->context = eglCreateContext(m_egl->display, EGL_NO_CONFIG_KHR, m_egl->context, attributes);
        if (capture->context == EGL_NO_CONTEXT)
            fail("Cannot make an OpenGL ES 1.1 context to capture frames with");
        m_capture = std::move(capture);
    }
    if (!eglMakeCurrent(m_egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_capture->context))
        fail("Cannot make the context that captures frames current");
    if (!m_capture->compositor)
        m_capture->compositor = std::make_unique<ScreenCompositor>(*m_framebuffer);
    gr::EGL_GL& gl = gr::gl();
    // The buffer is rebuilt only when the size changes, such as after a turn between orientations
    // 0 and 1.
    if (m_capture->width != width || m_capture->height != height) {
        m_capture->releaseBuffer();
        gl.glGenTextures(1, &m_capture->colour);
        gl.glBindTexture(GL_TEXTURE_2D, m_capture->colour);
        // Storage only; the compositor fills it.
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl.glGenFramebuffersOES(1, &m_capture->frameBuffer);
        gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, m_capture->frameBuffer);
        gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, m_capture->colour, 0);
        if (gl.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES)
            fail("Cannot make the frame buffer that captures frames");
        m_capture->width = width;
        m_capture->height = height;
    }
    // Bound on every call, rebuilt or not, so that the compositor draws into it.
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, m_capture->frameBuffer);
}

void HeadlessScreen::allowSleep(bool) {}

// The capture's GL objects are deleted only while its own context is current; otherwise they are
// left, and the context is destroyed anyway. The framebuffer is released with the game's context
// current, and nothing is current when that context is destroyed.
void HeadlessScreen::destroyView() {
    if (!m_egl)
        return;
    if (m_capture) {
        if (eglMakeCurrent(m_egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_capture->context)) {
            m_capture->compositor.reset();
            m_capture->releaseBuffer();
        }
        eglMakeCurrent(m_egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_egl->context);
        eglDestroyContext(m_egl->display, m_capture->context);
        m_capture.reset();
    }
    m_framebuffer.reset();
    eglMakeCurrent(m_egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_egl->display, m_egl->context);
    m_egl.reset();
}

void HeadlessScreen::destroyWindow() {}

void HeadlessScreen::pumpEvents(Shell&, std::int64_t timeoutMicros) {
    // There are no events to read. The loop waits out the timeout as it would for events, and a
    // zero or negative timeout returns at once.
    if (timeoutMicros > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(timeoutMicros));
}

} // namespace framework

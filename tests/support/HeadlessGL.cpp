/*
 * Makes a surfaceless OpenGL ES 1.1 context on an EGL display current and renders into a
 * frame-buffer object with an RGBA8 colour buffer and a 16-bit depth buffer of the given size,
 * whose name goes into EAGLBackbufferFrameBuffer for the render context to bind as the screen. The
 * framebuffer-object functions are looked up through eglGetProcAddress when the Egl block is made.
 * The object registers itself in sm_instance only once the frame buffer is complete, and the
 * static present() reaches it through that pointer. release() undoes construction and runs from
 * the destructor and when the frame buffer turns out incomplete.
 */
#include "support/HeadlessGL.h"

#include "support/TempDir.h"

#include <gr/ogles/EGL_surfacelessDisplay.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace testsupport {

namespace {

// Throws rather than returning null, so a missing function stops construction with its name in the
// message instead of crashing at its first call.
template <typename F>
F eglFunction(const char* name) {
    auto f = reinterpret_cast<F>(eglGetProcAddress(name));
    if (!f)
        throw std::runtime_error(std::string("EGL does not know ") + name);
    return f;
}

} // namespace

// Each pointer is resolved in its member initialiser, so the new Egl in the constructor's
// initialiser list throws before any display or context exists if one is missing.
struct HeadlessGL::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    PFNGLGENFRAMEBUFFERSOESPROC genFramebuffers = eglFunction<PFNGLGENFRAMEBUFFERSOESPROC>("glGenFramebuffersOES");
    PFNGLBINDFRAMEBUFFEROESPROC bindFramebuffer = eglFunction<PFNGLBINDFRAMEBUFFEROESPROC>("glBindFramebufferOES");
    PFNGLDELETEFRAMEBUFFERSOESPROC deleteFramebuffers =
        eglFunction<PFNGLDELETEFRAMEBUFFERSOESPROC>("glDeleteFramebuffersOES");
    PFNGLGENRENDERBUFFERSOESPROC genRenderbuffers = eglFunction<PFNGLGENRENDERBUFFERSOESPROC>("glGenRenderbuffersOES");
    PFNGLBINDRENDERBUFFEROESPROC bindRenderbuffer = eglFunction<PFNGLBINDRENDERBUFFEROESPROC>("glBindRenderbufferOES");
    PFNGLDELETERENDERBUFFERSOESPROC deleteRenderbuffers =
        eglFunction<PFNGLDELETERENDERBUFFERSOESPROC>("glDeleteRenderbuffersOES");
    PFNGLRENDERBUFFERSTORAGEOESPROC renderbufferStorage =
        eglFunction<PFNGLRENDERBUFFERSTORAGEOESPROC>("glRenderbufferStorageOES");
    PFNGLFRAMEBUFFERRENDERBUFFEROESPROC framebufferRenderbuffer =
        eglFunction<PFNGLFRAMEBUFFERRENDERBUFFEROESPROC>("glFramebufferRenderbufferOES");
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC checkFramebufferStatus =
        eglFunction<PFNGLCHECKFRAMEBUFFERSTATUSOESPROC>("glCheckFramebufferStatusOES");
};

HeadlessGL* HeadlessGL::sm_instance = nullptr;

HeadlessGL::HeadlessGL(int width, int height) : m_egl(new Egl), m_width(width), m_height(height) {
    // Checked before anything else is touched, so a second instance throws without disturbing the
    // first one's context or EAGLBackbufferFrameBuffer.
    if (sm_instance)
        throw std::logic_error("one HeadlessGL at a time");
    // llvmpipe's worker threads outlive the tests; the leak checker's scan
    // at exit crashes stopping them. Rasterising on the calling thread
    // avoids them (and keeps frames deterministic). Read when the display
    // is first initialised.
    setenv("LP_NUM_THREADS", "0", 0);
    // The overwrite flag of 0 keeps a value already set in the environment.
    m_egl->display = gr::EGL_surfacelessDisplay();
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        throw std::runtime_error("EGL has no OpenGL ES");
    // Client version 1 asks for ES 1.x; the context is made without a config, which works because
    // no surface is ever bound to it.
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    m_egl->context = eglCreateContext(m_egl->display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
    if (m_egl->context == EGL_NO_CONTEXT ||
        !eglMakeCurrent(m_egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_egl->context)) {
        // The context is destroyed here because release() does not run on this path; the Egl block
        // is then freed by its unique_ptr as the constructor throws.
        if (m_egl->context != EGL_NO_CONTEXT)
            eglDestroyContext(m_egl->display, m_egl->context);
        throw std::runtime_error("cannot make an OpenGL ES 1.1 context current without a surface");
    }

    // The frame buffer is bound first so that both attachments go to it, and it stays bound when
    // construction ends.
    m_egl->genFramebuffers(1, &m_frameBuffer);
    m_egl->bindFramebuffer(GL_FRAMEBUFFER_OES, m_frameBuffer);
    m_egl->genRenderbuffers(1, &m_colourBuffer);
    m_egl->bindRenderbuffer(GL_RENDERBUFFER_OES, m_colourBuffer);
    m_egl->renderbufferStorage(GL_RENDERBUFFER_OES, GL_RGBA8_OES, width, height);
    m_egl->framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, m_colourBuffer);
    m_egl->genRenderbuffers(1, &m_depthBuffer);
    m_egl->bindRenderbuffer(GL_RENDERBUFFER_OES, m_depthBuffer);
    m_egl->renderbufferStorage(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, width, height);
    m_egl->framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, m_depthBuffer);
    // Only the render buffer is unbound; the frame buffer stays bound as the screen.
    m_egl->bindRenderbuffer(GL_RENDERBUFFER_OES, 0);
    if (m_egl->checkFramebufferStatus(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES) {
        // sm_instance is still null here, so only the GL objects, the context and
        // EAGLBackbufferFrameBuffer are undone.
        release();
        throw std::runtime_error("the screen frame buffer is incomplete");
    }
    EAGLBackbufferFrameBuffer = m_frameBuffer;
    sm_instance = this;
}

HeadlessGL::~HeadlessGL() { release(); }

void HeadlessGL::release() {
    // m_egl is null after a first run, which makes any further call do nothing.
    if (!m_egl)
        return;
    // The buffers are unbound before they are deleted, and the context is released from the thread
    // before it is destroyed.
    m_egl->bindFramebuffer(GL_FRAMEBUFFER_OES, 0);
    m_egl->deleteRenderbuffers(1, &m_depthBuffer);
    m_egl->deleteRenderbuffers(1, &m_colourBuffer);
    m_egl->deleteFramebuffers(1, &m_frameBuffer);
    eglMakeCurrent(m_egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_egl->display, m_egl->context);
    m_egl.reset();
    EAGLBackbufferFrameBuffer = 0;
    // Clears the registration only when it belongs to this object.
    if (sm_instance == this)
        sm_instance = nullptr;
}

void HeadlessGL::present() {
    // Static, so the render context can take it as a plain callback; it acts on whichever instance
    // is registered.
    if (!sm_instance)
        throw std::logic_error("present without a HeadlessGL");
    HeadlessGL& gl = *sm_instance;
    ++gl.m_frames;
    // Reads whatever frame buffer is bound at that moment.
    gl.m_lastFrame = gl.readPixels();
    // Every frame a test presents is kept for a person to look at.
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
        std::string name = std::string(test->test_suite_name()) + "." + test->name();
        // A parameterised test's name holds slashes, which would otherwise make subfolders.
        std::replace(name.begin(), name.end(), '/', '_');
        // m_frames was already incremented, so numbering starts at 1: the third present in
        // Suite.Test writes Suite.Test-3.png.
        writePng(gl.m_lastFrame, testOutputDir() + "/" + name + "-" + std::to_string(gl.m_frames) + ".png");
    }
}

Pixels HeadlessGL::readPixels() const {
    Pixels bottomUp(m_width, m_height);
    // Called directly rather than through gr::gl(), so a GLRecorder does not log the read-back.
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.rgba.data());
    Pixels p(m_width, m_height);
    const size_t row = static_cast<size_t>(m_width) * 4;
    // GL gives the bottom row first; output row y copies GL row height - 1 - y, so with height 32
    // output row 0 is GL row 31.
    for (int y = 0; y < m_height; ++y)
        std::copy_n(&bottomUp.rgba[(m_height - 1 - y) * row], row, &p.rgba[y * row]);
    return p;
}

} // namespace testsupport

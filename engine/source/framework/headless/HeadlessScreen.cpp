#include <framework/HeadlessScreen.h>

#include <framework/ScreenFramebuffer.h>
#include <gr/GraphicsException.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <chrono>
#include <thread>

namespace framework {

namespace {

[[noreturn]] void fail(const char* what) { lang::throwError(gr::GraphicsException(lang::Format(what))); }

// Initialised once and never terminated: eglTerminate unloads Mesa's driver
// while the process may still hold objects of it.
EGLDisplay surfacelessDisplay() {
    static const EGLDisplay display = [] {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay)
            fail("EGL cannot choose a platform: no surfaceless OpenGL ES");
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d == EGL_NO_DISPLAY || !eglInitialize(d, nullptr, nullptr))
            fail("EGL has no surfaceless display");
        return d;
    }();
    return display;
}

} // namespace

struct HeadlessScreen::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

HeadlessScreen::HeadlessScreen() = default;

HeadlessScreen::~HeadlessScreen() { destroyView(); }

void HeadlessScreen::createWindow(int, int) {}

void HeadlessScreen::createView(int width, int height, int bits, bool depth) {
    auto egl = std::make_unique<Egl>();
    egl->display = surfacelessDisplay();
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
    if (capture)
        *capture = m_framebuffer->readUpright(orientation);
}

void HeadlessScreen::allowSleep(bool) {}

void HeadlessScreen::destroyView() {
    if (!m_egl)
        return;
    m_framebuffer.reset();
    eglMakeCurrent(m_egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_egl->display, m_egl->context);
    m_egl.reset();
}

void HeadlessScreen::destroyWindow() {}

void HeadlessScreen::pumpEvents(Shell&, std::int64_t timeoutMicros) {
    if (timeoutMicros > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(timeoutMicros));
}

} // namespace framework

/*
 * Returns one process-wide EGL display of the Mesa surfaceless platform, got through the
 * eglGetPlatformDisplayEXT extension and initialized once. The lambda runs on the first call only;
 * if it throws, the static stays uninitialized and the next call tries again.
 */
#include <gr/ogles/EGL_surfacelessDisplay.h>

#include <gr/GraphicsException.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace gr {

void* EGL_surfacelessDisplay() {
    static const EGLDisplay display = [] {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay)
            lang::throwError(GraphicsException(lang::Format("EGL cannot choose a platform: no surfaceless OpenGL ES")));
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d == EGL_NO_DISPLAY || !eglInitialize(d, nullptr, nullptr))
            lang::throwError(GraphicsException(lang::Format("EGL has no surfaceless display")));
        return d;
    }();
    return display;
}

} // namespace gr

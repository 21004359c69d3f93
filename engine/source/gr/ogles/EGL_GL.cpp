/*
 * Fills the table of GL entry points once, at static initialisation. Core functions are taken by
 * address from the linked GL library, and OES extension functions are looked up by name through
 * eglGetProcAddress.
 */
#include <gr/ogles/EGL_GL.h>

#include <EGL/egl.h>
#include <GLES/gl.h>

namespace gr {

EGL_GL EGL_GL::platform() {
    EGL_GL t;
#define GR_EGL_GL_CORE(result, name, params) t.name = &::name;
    GR_EGL_GL_CORE_FUNCTIONS(GR_EGL_GL_CORE)
#undef GR_EGL_GL_CORE
#define GR_EGL_GL_OES(result, name, params) t.name = reinterpret_cast<result(*) params>(eglGetProcAddress(#name));
    GR_EGL_GL_OES_FUNCTIONS(GR_EGL_GL_OES)
#undef GR_EGL_GL_OES
    return t;
}

EGL_GL EGL_GL::sm_current = EGL_GL::platform();

} // namespace gr

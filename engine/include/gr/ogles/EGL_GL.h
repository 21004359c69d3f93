#pragma once

#include <cstddef>

// The OpenGL ES 1.1 entry points of the back end, one row each:
// X(result, name, parameters). Plain C++ types stand for the GL typedefs so
// that no GL header leaks out of the back end.
#define GR_EGL_GL_CORE_FUNCTIONS(X) \
    X(void, glActiveTexture, (unsigned texture)) \
    X(void, glBindBuffer, (unsigned target, unsigned buffer)) \
    X(void, glBindTexture, (unsigned target, unsigned texture)) \
    X(void, glBlendFunc, (unsigned sfactor, unsigned dfactor)) \
    X(void, glBufferData, (unsigned target, std::ptrdiff_t size, const void* data, unsigned usage)) \
    X(void, glClear, (unsigned mask)) \
    X(void, glClearColor, (float red, float green, float blue, float alpha)) \
    X(void, glClientActiveTexture, (unsigned texture)) \
    X(void, glColor4f, (float red, float green, float blue, float alpha)) \
    X(void, glColorPointer, (int size, unsigned type, int stride, const void* pointer)) \
    X(void, glCompressedTexImage2D, \
      (unsigned target, int level, unsigned internalformat, int width, int height, int border, int imageSize, \
       const void* data)) \
    X(void, glDeleteBuffers, (int n, const unsigned* buffers)) \
    X(void, glDeleteTextures, (int n, const unsigned* textures)) \
    X(void, glDepthFunc, (unsigned func)) \
    X(void, glDepthMask, (unsigned char flag)) \
    X(void, glDisable, (unsigned cap)) \
    X(void, glDisableClientState, (unsigned array)) \
    X(void, glDrawArrays, (unsigned mode, int first, int count)) \
    X(void, glDrawElements, (unsigned mode, int count, unsigned type, const void* indices)) \
    X(void, glEnable, (unsigned cap)) \
    X(void, glEnableClientState, (unsigned array)) \
    X(void, glFinish, ()) \
    X(void, glFlush, ()) \
    X(void, glFrontFace, (unsigned mode)) \
    X(void, glGenBuffers, (int n, unsigned* buffers)) \
    X(void, glGenTextures, (int n, unsigned* textures)) \
    X(void, glGetIntegerv, (unsigned pname, int* data)) \
    X(const unsigned char*, glGetString, (unsigned name)) \
    X(void, glLightfv, (unsigned light, unsigned pname, const float* params)) \
    X(void, glLineWidth, (float width)) \
    X(void, glLoadMatrixf, (const float* m)) \
    X(void, glMaterialfv, (unsigned face, unsigned pname, const float* params)) \
    X(void, glMatrixMode, (unsigned mode)) \
    X(void, glNormalPointer, (unsigned type, int stride, const void* pointer)) \
    X(void, glPixelStorei, (unsigned pname, int param)) \
    X(void, glReadPixels, (int x, int y, int width, int height, unsigned format, unsigned type, void* pixels)) \
    X(void, glScissor, (int x, int y, int width, int height)) \
    X(void, glTexCoordPointer, (int size, unsigned type, int stride, const void* pointer)) \
    X(void, glTexEnvi, (unsigned target, unsigned pname, int param)) \
    X(void, glTexImage2D, \
      (unsigned target, int level, int internalformat, int width, int height, int border, unsigned format, \
       unsigned type, const void* pixels)) \
    X(void, glTexParameteri, (unsigned target, unsigned pname, int param)) \
    X(void, glTexSubImage2D, \
      (unsigned target, int level, int xoffset, int yoffset, int width, int height, unsigned format, unsigned type, \
       const void* pixels)) \
    X(void, glVertexPointer, (int size, unsigned type, int stride, const void* pointer)) \
    X(void, glViewport, (int x, int y, int width, int height))

// The frame-buffer extension: libGLESv1_CM does not export these, so they
// are looked up through eglGetProcAddress.
#define GR_EGL_GL_OES_FUNCTIONS(X) \
    X(void, glBindFramebufferOES, (unsigned target, unsigned framebuffer)) \
    X(void, glBindRenderbufferOES, (unsigned target, unsigned renderbuffer)) \
    X(unsigned, glCheckFramebufferStatusOES, (unsigned target)) \
    X(void, glDeleteFramebuffersOES, (int n, const unsigned* framebuffers)) \
    X(void, glDeleteRenderbuffersOES, (int n, const unsigned* renderbuffers)) \
    X(void, glFramebufferRenderbufferOES, \
      (unsigned target, unsigned attachment, unsigned renderbuffertarget, unsigned renderbuffer)) \
    X(void, glFramebufferTexture2DOES, \
      (unsigned target, unsigned attachment, unsigned textarget, unsigned texture, int level)) \
    X(void, glGenFramebuffersOES, (int n, unsigned* framebuffers)) \
    X(void, glGenRenderbuffersOES, (int n, unsigned* renderbuffers)) \
    X(void, glRenderbufferStorageOES, (unsigned target, unsigned internalformat, int width, int height))

#define GR_EGL_GL_FUNCTIONS(X) GR_EGL_GL_CORE_FUNCTIONS(X) GR_EGL_GL_OES_FUNCTIONS(X)

namespace gr {

// The table through which the back end makes every GL call. A test may replace
// entries (to record calls and forward them) while no GL call is in flight;
// main thread only, like all GL work.
struct EGL_GL {
#define GR_EGL_GL_MEMBER(result, name, params) result(*name) params;
    GR_EGL_GL_FUNCTIONS(GR_EGL_GL_MEMBER)
#undef GR_EGL_GL_MEMBER

    // The platform library's functions; the extension functions are null
    // when EGL does not know them.
    static EGL_GL platform();

    // The table in use, the platform's until someone replaces entries.
    static EGL_GL sm_current;
};

// The table in use.
inline EGL_GL& gl() { return EGL_GL::sm_current; }

} // namespace gr

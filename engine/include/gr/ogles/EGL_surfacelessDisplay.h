#pragma once

namespace gr {

// The EGLDisplay of EGL's surfaceless platform (Mesa), for OpenGL ES without a
// window or display. Initialised at the first call and never terminated:
// eglTerminate unloads Mesa's driver while the process may still hold objects
// of it. Throws gr::GraphicsException when EGL has no such display.
void* EGL_surfacelessDisplay();

} // namespace gr

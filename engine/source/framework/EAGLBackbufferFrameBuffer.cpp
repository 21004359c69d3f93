#include <gr/ogles/EGL_Context.h>

// Alone in its file: a test fixture that stands in for the shell defines it
// too, and whichever definition the linker meets first is the only one used.
unsigned int EAGLBackbufferFrameBuffer = 0;

#include "support/HeadlessGL.h"

// Alone in its file, like the shell's own definition, so that a test linking
// both this fixture and the shell links one of them.
unsigned int EAGLBackbufferFrameBuffer = 0;

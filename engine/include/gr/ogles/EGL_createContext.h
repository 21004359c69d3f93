#pragma once

#include <gr/Context.h>

namespace gr {

class EGL_Context;

// The render context on OpenGL ES 1.1 with its twelve render-state templates:
// screen size in pixels, orientation and the shell's present function. The
// result has no reference yet; hold it through lang::Ptr.
Context* EGL_createContext(int width, int height, Context::OrientationType orientation, void (*present)());

// Registers the twelve render-state templates with the context.
void createShaders(EGL_Context* context);

} // namespace gr

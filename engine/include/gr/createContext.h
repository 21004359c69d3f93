#pragma once

#include <gr/Context.h>

namespace gr {

// The render context of the back end the program links (gr/ogles on OpenGL ES
// 1.1): screen size in pixels, orientation and the shell's present function.
// The result has no reference yet; hold it through lang::Ptr.
Context* createContext(int width, int height, Context::OrientationType orientation, void (*present)());

} // namespace gr

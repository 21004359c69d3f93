#pragma once

#include <framework/FrameImage.h>
#include <gr/Context.h>
#include <math/float2.h>

#include <cstdint>

namespace framework {

// The point of the unrotated view that gr::Context::transformPointToScreen
// maps to the logical screen point p, on a logical screen of width x height
// in the orientation (outside 0 to 3: unrotated).
math::float2 screenToView(gr::Context::OrientationType orientation, int width, int height, const math::float2& p);
// The inverse: the logical screen point over the view's point v.
math::float2 viewToScreen(gr::Context::OrientationType orientation, int width, int height, const math::float2& v);

// Pixels of the unrotated view as GL reads them back (bottom row first,
// RGBA), turned into the logical screen of the orientation as it is seen.
FrameImage uprightFrame(const std::uint8_t* bottomUp, int viewWidth, int viewHeight,
                        gr::Context::OrientationType orientation);

} // namespace framework

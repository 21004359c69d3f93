#pragma once

#include <gr/Rect.h>
#include <math/float2.h>

namespace gr {

// The state all 2D drawing shares; callers edit it in place.
struct RenderState2D {
    // Scissor of 2D drawing in logical pixels.
    Rect clipRect = Rect(-32000, -32000, 32000, 32000);
    // The batch settings follow the scissor without padding, so that a sprite
    // compares them with its batch's as one block.
    int batchIntA = 1;
    int batchIntB = 5;
    int batchIntC = 0;
    bool batchFlagA = true;
    bool batchFlagB = false;
    float batchFloat = 0;
    // 2 x 2 linear part (rows m00 m01, m10 m11) and translation tx, ty.
    float transform[6] = {1, 0, 0, 1, 0, 0};
    math::float2 scale = math::float2(1, 1);
    // Point about which the linear part acts, relative to the shape's origin.
    math::float2 pivot = math::float2(0, 0);
    int extraInt0 = 0;
    int extraInt1 = 0;
    // Multiplies the alpha of all 2D drawing.
    float alphaFactor = 1;
    // Radians the transform was last built from; 0 means images skip the linear part.
    float rotation = 0;
};

} // namespace gr

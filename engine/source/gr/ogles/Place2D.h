#pragma once

#include <gr/RenderState2D.h>
#include <math/float2.h>
#include <math/float3.h>

// Corner placement shared by the context's 2D shapes and the images.
namespace gr {
namespace place2D {

// Screen position of the local corner (lx, ly) of a shape at (x, y): the
// linear part acts about the pivot, then the translation applies.
inline math::float2 screen(const RenderState2D& s, float x, float y, float lx, float ly) {
    const float* m = s.transform;
    const float dx = lx - s.pivot.x;
    const float dy = ly - s.pivot.y;
    return math::float2(x + s.pivot.x + m[4] + dx * m[0] + dy * m[2], y + s.pivot.y + m[5] + dx * m[1] + dy * m[3]);
}

// The same without the linear part and the pivot.
inline math::float2 screenTranslated(const RenderState2D& s, float x, float y, float lx, float ly) {
    return math::float2(x + s.transform[4] + lx, y + s.transform[5] + ly);
}

// Device coordinates (y up) of a screen position on a width x height screen.
inline math::float3 device(const RenderState2D& s, float width, float height, const math::float2& p) {
    return math::float3(p.x * (2 * s.scale.x / width) - 1, 1 - p.y * (2 * s.scale.y / height), 0.001f);
}

// True when the points lie wholly left of, below, right of or above the screen;
// a point on the right or top edge counts as outside.
inline bool offScreen(const math::float3* p, int n) {
    bool left = true, below = true, right = true, above = true;
    for (int i = 0; i < n; ++i) {
        left = left && p[i].x < -1;
        below = below && p[i].y < -1;
        right = right && p[i].x >= 1;
        above = above && p[i].y >= 1;
    }
    return left || below || right || above;
}

} // namespace place2D
} // namespace gr

#pragma once

#include <gr/RenderState2D.h>
#include <gr/ogles/EGL_RenderBatcher.h>
#include <math/float2.h>
#include <math/float3.h>

#include <algorithm>

#include <emmintrin.h>

// Corner placement shared by the context's 2D shapes and the images.
namespace gr {
namespace place2D {

// One float per point of a shape, up to four points placed at once. Each lane
// sees the same operations in the same order as a point placed on its own,
// so the results are the same bits; a line fills the lanes as (p0, p1, p0, p1).
typedef EGL_RenderBatcher::Corners Lanes;

// x and y of up to four points.
struct Points {
    Lanes x, y;

    math::float3 device(int i) const { return math::float3(x[i], y[i], EGL_RenderBatcher::DEPTH); }
};

// The 2D state's placement values for one shape, read once.
struct Frame {
    // pixelToDevice: 2 * scale / screen size (EGL_Context::pixelToDevice).
    Frame(const RenderState2D& s, const math::float2& pixelToDevice)
        : m00(s.transform[0]), m01(s.transform[1]), m10(s.transform[2]), m11(s.transform[3]), tx(s.transform[4]),
          ty(s.transform[5]), px(s.pivot.x), py(s.pivot.y), kx(pixelToDevice.x), ky(pixelToDevice.y) {}

    // Screen positions of the local points (lx, ly) of a shape at (x, y): the
    // linear part acts about the pivot, then the translation applies.
    Points screen(float x, float y, Lanes lx, Lanes ly) const {
        const Lanes dx = lx - px;
        const Lanes dy = ly - py;
        return {x + px + tx + dx * m00 + dy * m10, y + py + ty + dx * m01 + dy * m11};
    }

    // The same without the linear part and the pivot.
    Points screenTranslated(float x, float y, Lanes lx, Lanes ly) const { return {x + tx + lx, y + ty + ly}; }

    // Device coordinates (y up) of screen positions.
    Points device(const Points& p) const { return {p.x * kx - 1, 1 - p.y * ky}; }

    float m00, m01, m10, m11, tx, ty;
    float px, py;
    // Screen pixels to device units, the state's scale included.
    float kx, ky;
};

// True when the points lie wholly left of, below, right of or above the
// screen; a point on the right or top edge counts as outside.
inline bool offScreen(const Points& p) {
    typedef int Masks __attribute__((vector_size(16)));
    const auto bits = [](Masks m) { return reinterpret_cast<__m128i>(m); };
    const Masks left = p.x < -1, below = p.y < -1, right = p.x >= 1, above = p.y >= 1;
    // Saturating packs keep 0 and -1: a test's four lanes become the four
    // bytes of one 32-bit lane, all ones when the test holds for every point.
    const __m128i tests =
        _mm_packs_epi16(_mm_packs_epi32(bits(left), bits(below)), _mm_packs_epi32(bits(right), bits(above)));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(tests, _mm_set1_epi32(-1))) != 0;
}

} // namespace place2D
} // namespace gr

#pragma once

#include <math/float2.h>

namespace pf {

// A 2D affine transform in the form the platform's view transforms take: a
// point (x, y) goes to (a x + c y + tx, b x + d y + ty). Built the platform's
// way: each step is applied to a point before the transform built so far.
struct AffineTransform {
    float a = 1;
    float b = 0;
    float c = 0;
    float d = 1;
    float tx = 0;
    float ty = 0;

    static AffineTransform translation(float x, float y);
    // Rotates by angle (radians) first, then applies this transform.
    AffineTransform rotated(float angle) const;
    // Translates first, then applies this transform.
    AffineTransform translated(float x, float y) const;

    // The transform that undoes this one; this one itself when it cannot be undone.
    AffineTransform inverted() const;

    math::float2 apply(const math::float2& p) const;
};

} // namespace pf

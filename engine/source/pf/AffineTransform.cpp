/*
 * Transforms map a point as a row vector times the matrix [a b; c d], plus (tx, ty). concat
 * composes two of them, and rotated and translated put the new step before this transform, so it
 * acts on a point first.
 */
#include <pf/AffineTransform.h>

#include <cmath>

namespace pf {

namespace {

// first, then second.
AffineTransform concat(const AffineTransform& first, const AffineTransform& second) {
    // concat(first, second) maps p to second.apply(first.apply(p)).
    AffineTransform t;
    t.a = first.a * second.a + first.b * second.c;
    t.b = first.a * second.b + first.b * second.d;
    t.c = first.c * second.a + first.d * second.c;
    t.d = first.c * second.b + first.d * second.d;
    // first's offset goes through second's matrix, then second's offset is added.
    t.tx = first.tx * second.a + first.ty * second.c + second.tx;
    t.ty = first.tx * second.b + first.ty * second.d + second.ty;
    return t;
}

} // namespace

AffineTransform AffineTransform::translation(float x, float y) {
    AffineTransform t;
    t.tx = x;
    t.ty = y;
    return t;
}

// The rotation acts before this transform: rotated(a).apply(p) is apply of p rotated by a.
AffineTransform AffineTransform::rotated(float angle) const {
    AffineTransform r;
    r.a = std::cos(angle);
    r.b = std::sin(angle);
    r.c = -r.b;
    r.d = r.a;
    return concat(r, *this);
}

// translation(2, 3).translated(1, 0) yields tx = 3, ty = 3.
AffineTransform AffineTransform::translated(float x, float y) const { return concat(translation(x, y), *this); }

// Inverse of the matrix, with offset -(p times it): translation(2, 3).inverted() has tx = -2, ty =
// -3.
AffineTransform AffineTransform::inverted() const {
    const float determinant = a * d - b * c;
    // A singular transform comes back unchanged rather than dividing by zero.
    if (determinant == 0)
        return *this;
    AffineTransform t;
    t.a = d / determinant;
    t.b = -b / determinant;
    t.c = -c / determinant;
    t.d = a / determinant;
    t.tx = -(t.a * tx + t.c * ty);
    t.ty = -(t.b * tx + t.d * ty);
    return t;
}

math::float2 AffineTransform::apply(const math::float2& p) const {
    return math::float2(a * p.x + c * p.y + tx, b * p.x + d * p.y + ty);
}

} // namespace pf

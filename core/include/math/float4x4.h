#pragma once

#include <math/float3x3.h>
#include <math/float4.h>

namespace math {

// Row-major 4x4 matrix acting on column vectors (element (r, c) at position 4r + c);
// an affine transform keeps its translation in column 3. A default-constructed
// matrix leaves its elements unset.
class float4x4 {
public:
    float m[4][4];

    float4x4() = default;

    // d on all four diagonal elements, 0 elsewhere.
    explicit float4x4(float d);

    // The rotation rows followed by the translation; row 3 is (0, 0, 0, 1).
    float4x4(const float3x3& rotation, const float3& translation);

    float& operator()(int row, int col) { return m[row][col]; }
    float operator()(int row, int col) const { return m[row][col]; }

    float4x4 operator*(const float4x4& b) const;

    float4 transform(const float4& v) const;
    float4 operator*(const float4& v) const { return transform(v); }

    // Overwrites the matrix with a perspective projection: fov is the horizontal
    // field of view in radians; after the division by w, a point at distance
    // front gets depth 0 and one at back depth 1.
    void setPerspectiveProjection(float fov, float front, float back, float aspect);
};

} // namespace math

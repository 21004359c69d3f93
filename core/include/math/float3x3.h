#pragma once

#include <math/float3.h>

namespace math {

// Row-major 3x3 matrix acting on column vectors: in a * b, b applies first.
// A default-constructed matrix leaves its elements unset.
class float3x3 {
public:
    float m[3][3];

    float3x3() = default;

    // Rotation by angle radians about axis (any non-zero length), counter-clockwise
    // when looking against the axis.
    float3x3(const float3& axis, float angle);

    float& operator()(int row, int col) { return m[row][col]; }
    float operator()(int row, int col) const { return m[row][col]; }

    float3x3 operator*(const float3x3& b) const;

    // Columns x, y, z with x and y perpendicular to z; orthonormal when z has unit
    // length. x comes from the first of up, (1,0,0), (0,0,1), (0,1,0) not parallel to z.
    static float3x3 generateOrthonormalBasisFromZ(const float3& z, const float3& up);
    static float3x3 generateOrthonormalBasisFromZ(const float3& z);
};

} // namespace math

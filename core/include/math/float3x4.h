#pragma once

#include <math/float3.h>

namespace math {

// Row-major 3x4 affine transform: the left 3x3 block is the linear part, column 3
// the translation, the fourth row implied as (0, 0, 0, 1). A default-constructed
// matrix leaves its elements unset.
class float3x4 {
public:
    float m[3][4];

    float3x4() = default;

    // d on the diagonal, 0 elsewhere (translation included).
    explicit float3x4(float d);

    float& operator()(int row, int col) { return m[row][col]; }
    float operator()(int row, int col) const { return m[row][col]; }

    // Writes M * (v, 1).
    void transform(const float3& v, float3* out) const;

    // The linear part times v, without the translation.
    float3 rotate(const float3& v) const;
};

} // namespace math

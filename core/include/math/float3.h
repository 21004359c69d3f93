#pragma once

#include <math/float2.h>

namespace math {

// Three floats; a default-constructed vector leaves its components unset.
// Built on float2 so that xy() can share the storage without type punning.
class float3 : public float2 {
public:
    float z;

    float3() = default;
    float3(float x0, float y0, float z0) : float2(x0, y0), z(z0) {}

    // The first two components, sharing this vector's storage.
    float2& xy() { return *this; }
    const float2& xy() const { return *this; }

    float3 operator+(const float3& o) const { return float3(x + o.x, y + o.y, z + o.z); }
    float3 operator-(const float3& o) const { return float3(x - o.x, y - o.y, z - o.z); }
    float3 operator*(float s) const { return float3(x * s, y * s, z * s); }
};

static_assert(sizeof(float3) == 3 * sizeof(float), "float3 must be three packed floats");

// v scaled to unit length; (0, 0, 0) when its length is below the smallest
// normal float or is not a number.
float3 normalize0(const float3& v);

} // namespace math

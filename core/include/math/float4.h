#pragma once

#include <math/float3.h>

namespace math {

// Four floats; a default-constructed vector leaves its components unset.
// Built on float3 so that xyz() can share the storage without type punning.
class float4 : public float3 {
public:
    float w;

    float4() = default;
    float4(float x0, float y0, float z0, float w0) : float3(x0, y0, z0), w(w0) {}
    float4(const float3& v, float w0) : float3(v), w(w0) {}

    // The first three components, sharing this vector's storage.
    float3& xyz() { return *this; }
    const float3& xyz() const { return *this; }

    float4 operator+(const float4& o) const { return float4(x + o.x, y + o.y, z + o.z, w + o.w); }
    float4 operator-(const float4& o) const { return float4(x - o.x, y - o.y, z - o.z, w - o.w); }
    float4 operator*(float s) const { return float4(x * s, y * s, z * s, w * s); }
};

static_assert(sizeof(float4) == 4 * sizeof(float), "float4 must be four packed floats");

} // namespace math

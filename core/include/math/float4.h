#pragma once

#include <math/float3.h>

namespace math {

// Four floats; a default-constructed vector leaves its components unset.
class float4 {
public:
    float x;
    float y;
    float z;
    float w;

    float4() = default;
    float4(float x0, float y0, float z0, float w0) : x(x0), y(y0), z(z0), w(w0) {}
    float4(const float3& v, float w0) : x(v.x), y(v.y), z(v.z), w(w0) {}

    // The first three components, sharing this vector's storage.
    float3& xyz() { return *reinterpret_cast<float3*>(&x); }
    const float3& xyz() const { return *reinterpret_cast<const float3*>(&x); }

    float4 operator+(const float4& o) const { return float4(x + o.x, y + o.y, z + o.z, w + o.w); }
    float4 operator-(const float4& o) const { return float4(x - o.x, y - o.y, z - o.z, w - o.w); }
    float4 operator*(float s) const { return float4(x * s, y * s, z * s, w * s); }
};

} // namespace math

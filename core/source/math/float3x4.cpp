#include <math/float3x4.h>

namespace math {

float3x4::float3x4(float d) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = r == c ? d : 0.f;
}

void float3x4::transform(const float3& v, float3* out) const {
    // The translation joins right after the first product; the order decides the rounding.
    out->x = m[0][0] * v.x + m[0][3] + m[0][1] * v.y + m[0][2] * v.z;
    out->y = m[1][0] * v.x + m[1][3] + m[1][1] * v.y + m[1][2] * v.z;
    out->z = m[2][0] * v.x + m[2][3] + m[2][1] * v.y + m[2][2] * v.z;
}

float3 float3x4::rotate(const float3& v) const {
    return float3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                  m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

} // namespace math

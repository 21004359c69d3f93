/*
 * Builds and applies 4x4 matrices for transforms on column vectors: a scaled identity, rotation
 * plus translation, products, and a perspective projection.
 */
#include <math/float4x4.h>

#include <cmath>

namespace math {

float4x4::float4x4(float d) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = r == c ? d : 0.f;
}

float4x4::float4x4(const float3x3& rotation, const float3& translation) {
    const float t[3] = {translation.x, translation.y, translation.z};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            m[r][c] = rotation.m[r][c];
        m[r][3] = t[r];
    }
    // The bottom row of 0, 0, 0, 1 keeps w unchanged.
    m[3][0] = m[3][1] = m[3][2] = 0.f;
    m[3][3] = 1.f;
}

float4x4 float4x4::operator*(const float4x4& b) const {
    float4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j] + m[i][3] * b.m[3][j];
    return r;
}

float4 float4x4::transform(const float4& v) const {
    float out[4];
    for (int r = 0; r < 4; ++r)
        out[r] = m[r][0] * v.x + m[r][1] * v.y + m[r][2] * v.z + m[r][3] * v.w;
    return float4(out[0], out[1], out[2], out[3]);
}

void float4x4::setPerspectiveProjection(float fov, float front, float back, float aspect) {
    // t is the cotangent of half the field of view. Since height is width / aspect, m[1][1] works
    // out to t * aspect.
    float t = std::fabs(1.f / std::tan(fov * 0.5f));
    float width = 2.f * front / t;
    float height = width / aspect;
    *this = float4x4(0.f);
    m[0][0] = t;
    m[1][1] = 2.f * front / height;
    // After division by w, depth maps front to 0 and back to 1. m[3][2] sets w to the input z.
    m[2][2] = back / (back - front);
    m[2][3] = -front * back / (back - front);
    m[3][2] = 1.f;
}

} // namespace math

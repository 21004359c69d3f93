/*
 * Builds 3x3 rotation matrices from an axis and an angle, multiplies them, and builds orthonormal
 * bases around a given z axis.
 */
#include <math/float3x3.h>

#include <cmath>

namespace math {

float3x3::float3x3(const float3& axis, float angle) {
    // Forms the unit quaternion for the half angle and expands it into the matrix. The axis is
    // normalized through f, so its length doesn't matter.
    float h = angle * 0.5f;
    float s = std::sin(h);
    float c = std::cos(h);
    float f = 1.f / std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    float qx = f * axis.x * s;
    float qy = f * axis.y * s;
    float qz = f * axis.z * s;
    float qw = c;
    m[0][0] = 1.f - 2.f * (qy * qy + qz * qz);
    m[0][1] = 2.f * (qx * qy - qw * qz);
    m[0][2] = 2.f * (qx * qz + qw * qy);
    m[1][0] = 2.f * (qx * qy + qw * qz);
    m[1][1] = 1.f - 2.f * (qx * qx + qz * qz);
    m[1][2] = 2.f * (qy * qz - qw * qx);
    m[2][0] = 2.f * (qx * qz - qw * qy);
    m[2][1] = 2.f * (qy * qz + qw * qx);
    m[2][2] = 1.f - 2.f * (qx * qx + qy * qy);
}

// Computes the row-by-column product. On column vectors, the result applies b first and then this
// matrix.
float3x3 float3x3::operator*(const float3x3& b) const {
    float3x3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
    return r;
}

float3x3 float3x3::generateOrthonormalBasisFromZ(const float3& z, const float3& up) {
    // The candidates are tried in turn for x = v × z until one isn't nearly parallel to z. With z
    // = (0,1,0), the default up fails, and (1,0,0) gives x = (0,0,1).
    const float3 candidates[4] = {up, float3(1.f, 0.f, 0.f), float3(0.f, 0.f, 1.f), float3(0.f, 1.f, 0.f)};
    float3 x(0.f, 0.f, 0.f);
    float len2 = 0.f;
    for (const float3& v : candidates) {
        x = float3(v.y * z.z - v.z * z.y, v.z * z.x - v.x * z.z, v.x * z.y - v.y * z.x);
        len2 = x.x * x.x + x.y * x.y + x.z * x.z;
        if (len2 >= 1e-10f)
            break;
    }
    x = x * (1.f / std::sqrt(len2));
    // y = z × x completes the frame. z is used as given, so the columns are orthonormal only when
    // z has unit length.
    float3 y(z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x);

    float3x3 r;
    const float3* cols[3] = {&x, &y, &z};
    for (int c = 0; c < 3; ++c) {
        r.m[0][c] = cols[c]->x;
        r.m[1][c] = cols[c]->y;
        r.m[2][c] = cols[c]->z;
    }
    return r;
}

float3x3 float3x3::generateOrthonormalBasisFromZ(const float3& z) {
    return generateOrthonormalBasisFromZ(z, float3(0.f, 1.f, 0.f));
}

} // namespace math

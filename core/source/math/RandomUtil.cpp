/*
 * Draws random scalars, and random points on lines, boxes, triangles, rectangles, disks, cylinders
 * and spheres in 2D and 3D. Every draw goes back to random(), which is built on std::rand. Results
 * therefore follow the srand seed and share one sequence with other rand users. For 3D disks and
 * cylinders, the scalar getPointOnDisk makes a point in the plane, and an orthonormal basis whose
 * third axis is the normal or axis places it in space.
 */
#include <math/RandomUtil.h>

#include <math/float3x3.h>

#include <cmath>
#include <cstdlib>

namespace math {

namespace {

const float TWO_PI = 6.2831855f;

// The matrix is indexed by row first, so this gathers one column. In a basis from
// generateOrthonormalBasisFromZ, columns 0 and 1 span the plane perpendicular to the given axis.
float3 column(const float3x3& m, int c) { return float3(m.m[0][c], m.m[1][c], m.m[2][c]); }

} // namespace

float RandomUtil::random() { return static_cast<float>(static_cast<double>(std::rand()) * 4.656612873077393e-10); }

// Interpolates from a toward b by one draw. a greater than b works too; the result still lies
// between them.
float RandomUtil::getRandom(float a, float b) { return a + (b - a) * random(); }

float3 RandomUtil::getPointOnLine(const float3& a, const float3& b) { return a + (b - a) * random(); }

float2 RandomUtil::getPointOnLine(const float2& a, const float2& b) { return a + (b - a) * random(); }

float3 RandomUtil::getPointInBox(const float3& low, const float3& high) {
    float x = getRandom(low.x, high.x);
    float y = getRandom(low.y, high.y);
    float z = getRandom(low.z, high.z);
    return float3(x, y, z);
}

float2 RandomUtil::getPointInBox(const float2& low, const float2& high) {
    float x = getRandom(low.x, high.x);
    float y = getRandom(low.y, high.y);
    return float2(x, y);
}

namespace {

template <class V>
V pointOnTriangle(const V& corner, const V& edge1, const V& edge2) {
    float u = RandomUtil::random();
    float v = RandomUtil::random();
    // Reflecting the far half of the parallelogram keeps the spread uniform.
    if (u + v >= 1.f) {
        u = 1.f - u;
        v = 1.f - v;
    }
    return corner + edge1 * u + edge2 * v;
}

template <class V>
V pointOnRectangle(const V& corner, const V& edge1, const V& edge2) {
    float u = RandomUtil::random();
    float v = RandomUtil::random();
    // The result is any mix of the two edges added to the corner, which in general covers a
    // parallelogram.
    return corner + (edge1 * u + edge2 * v);
}

} // namespace

float3 RandomUtil::getPointOnTriangle(const float3& corner, const float3& edge1, const float3& edge2) {
    return pointOnTriangle(corner, edge1, edge2);
}

float2 RandomUtil::getPointOnTriangle(const float2& corner, const float2& edge1, const float2& edge2) {
    return pointOnTriangle(corner, edge1, edge2);
}

float3 RandomUtil::getPointOnRectangle(const float3& corner, const float3& edge1, const float3& edge2) {
    return pointOnRectangle(corner, edge1, edge2);
}

float2 RandomUtil::getPointOnRectangle(const float2& corner, const float2& edge1, const float2& edge2) {
    return pointOnRectangle(corner, edge1, edge2);
}

void RandomUtil::getPointOnDisk(float a, float b, float* x, float* y) {
    float u = random();
    float phi = random() * TWO_PI;
    // The radius runs from b at u = 0 to a at u = 1. Squaring u keeps most draws nearer b: u of
    // 0.5 gives b + (a - b) * 0.25.
    float radius = b + (a - b) * (u * u);
    *x = radius * std::cos(phi);
    *y = radius * std::sin(phi);
}

float2 RandomUtil::getPointOnDisk(const float2& centre, float a, float b) {
    float dx, dy;
    getPointOnDisk(a, b, &dx, &dy);
    return centre + float2(dx, dy);
}

float3 RandomUtil::getPointOnDisk(const float3& centre, const float3& normal, float a, float b) {
    // The normal is normalized first, so its length doesn't matter.
    float3x3 basis = float3x3::generateOrthonormalBasisFromZ(normalize0(normal));
    float dx, dy;
    getPointOnDisk(a, b, &dx, &dy);
    return centre + column(basis, 0) * dx + column(basis, 1) * dy;
}

float3 RandomUtil::getPointInCylinder(const float3& a, const float3& b, float ra, float rb) {
    float3 axis = b - a;
    float3x3 basis = float3x3::generateOrthonormalBasisFromZ(normalize0(axis));
    float dx, dy;
    getPointOnDisk(ra, rb, &dx, &dy);
    float t = random();
    // The disk offset spans ra to rb around the axis. t then moves the point along the axis from a
    // toward b.
    return a + column(basis, 0) * dx + column(basis, 1) * dy + axis * t;
}

float3 RandomUtil::getPointInSphere(float a, float b) {
    float z = 2.f * (random() - 0.5f);
    float phi = random() * TWO_PI;
    float u = random();
    float radius = b + (a - b) * (u * u * u);
    // z is the height on the unit sphere and s is the ring radius at that height, so (s cos phi, s
    // sin phi, z) has unit length before scaling. The radius mixes a and b as on the disk, but
    // with u cubed.
    float s = std::sqrt(1.f - z * z);
    return float3(radius * s * std::cos(phi), radius * s * std::sin(phi), radius * z);
}

} // namespace math

#pragma once

#include <math/float2.h>
#include <math/float3.h>

namespace math {

// Random values and points from the C library's process-wide rand(), which the
// script interpreter shares; nothing here seeds it. Every function draws its
// random() values in the order its comment names them. Main thread only.
class RandomUtil {
public:
    // rand() * 2^-31 in double precision, as a float in [0, 1]; the 64 largest
    // rand() results give exactly 1.
    static float random();

    // a + (b - a) * r.
    static float getRandom(float a, float b);

    // One draw: a + (b - a) * r.
    static float3 getPointOnLine(const float3& a, const float3& b);
    static float2 getPointOnLine(const float2& a, const float2& b);

    // One draw per component, x first.
    static float3 getPointInBox(const float3& low, const float3& high);
    static float2 getPointInBox(const float2& low, const float2& high);

    // Two draws (u, v), uniform over the triangle corner, corner + edge1, corner + edge2.
    static float3 getPointOnTriangle(const float3& corner, const float3& edge1, const float3& edge2);
    static float2 getPointOnTriangle(const float2& corner, const float2& edge1, const float2& edge2);

    // Two draws (u, v), uniform over the parallelogram.
    static float3 getPointOnRectangle(const float3& corner, const float3& edge1, const float3& edge2);
    static float2 getPointOnRectangle(const float2& corner, const float2& edge1, const float2& edge2);

    // Two draws (u, then the angle); the radius runs from b (u = 0) to a (u = 1) as b + (a - b) u^2.
    static void getPointOnDisk(float a, float b, float* x, float* y);
    static float2 getPointOnDisk(const float2& centre, float a, float b);
    // In the plane through centre at right angles to normal (which must not be zero).
    static float3 getPointOnDisk(const float3& centre, const float3& normal, float a, float b);

    // Three draws: the disk's two, then the position along the axis from a to b (a != b).
    static float3 getPointInCylinder(const float3& a, const float3& b, float ra, float rb);

    // Three draws: height, angle, radius b + (a - b) u^3; centred on the origin.
    static float3 getPointInSphere(float a, float b);
};

} // namespace math

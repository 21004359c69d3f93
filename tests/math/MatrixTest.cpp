/*
 * Checks the vector and matrix helpers: normalize0, writable swizzles, axis-angle rotation, the
 * order of products, diagonal and translation constructors, affine transforms, perspective
 * projection and orthonormal bases. 3x3 results are read through apply, which places the matrix in
 * a 4x4 with zero translation and transforms the point with w = 1.
 */
#include <math/float3x3.h>
#include <math/float3x4.h>
#include <math/float4x4.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using math::float3;
using math::float3x3;
using math::float3x4;
using math::float4;
using math::float4x4;

namespace {

const float PI = 3.1415927f;

float3 apply(const float3x3& m, const float3& v) {
    return float4x4(m, float3(0, 0, 0)).transform(float4(v, 1.f)).xyz();
}

// Compares each component within eps; an eps of 0 demands exact equality.
void expectNear(const float3& a, const float3& b, float eps = 1e-6f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

float dot(const float3& a, const float3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float3 column(const float3x3& m, int c) { return float3(m(0, c), m(1, c), m(2, c)); }

} // namespace

TEST(Vector, Normalize0) {
    expectNear(math::normalize0(float3(3, 0, 4)), float3(0.6f, 0, 0.8f));
    expectNear(math::normalize0(float3(0, 0, 0)), float3(0, 0, 0), 0.f);
    expectNear(math::normalize0(float3(1e-30f, 0, 0)), float3(0, 0, 0), 0.f);
    // A zero vector, a vanishingly short one or a NaN vector each normalize to exactly zero.
    expectNear(math::normalize0(float3(NAN, 0, 0)), float3(0, 0, 0), 0.f);
}

TEST(Vector, SwizzleSharesStorage) {
    float4 v(1, 2, 3, 4);
    // A write through a swizzle of a swizzle must land in v itself.
    v.xyz().xy().y = 7;
    EXPECT_EQ(v.y, 7.f);
    EXPECT_EQ(v.xyz().z, 3.f);
}

TEST(Rotation, QuarterTurnAboutZ) {
    float3x3 r(float3(0, 0, 2), PI / 2); // the axis need not have unit length
    expectNear(apply(r, float3(1, 0, 0)), float3(0, 1, 0));
    expectNear(apply(r, float3(0, 1, 0)), float3(-1, 0, 0));
    expectNear(apply(r, float3(0, 0, 1)), float3(0, 0, 1));
}

TEST(Rotation, ZeroAngleIsIdentity) {
    // Any axis, even one that is not of unit length, gives the exact identity at angle 0.
    float3x3 r(float3(1, -2, 0.5f), 0.f);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(r(i, j), i == j ? 1.f : 0.f);
}

TEST(Product, RightFactorAppliesFirst) {
    float3x3 rx(float3(1, 0, 0), PI / 2);
    float3x3 rz(float3(0, 0, 1), PI / 2);
    // rz first: x -> y, then rx: y -> z.
    expectNear(apply(rx * rz, float3(1, 0, 0)), float3(0, 0, 1));
    // rx first leaves x alone, then rz: x -> y.
    expectNear(apply(rz * rx, float3(1, 0, 0)), float3(0, 1, 0));

    // A zero-angle rotation makes the 3x3 part the identity, so this matrix only moves points by
    // (5, 0, 0).
    float4x4 translate(float3x3(float3(0, 0, 1), 0.f), float3(5, 0, 0));
    float4x4 turn(rz, float3(0, 0, 0));
    float4 p(1, 0, 0, 1);
    // turn sends (1, 0, 0) to (0, 1, 0), and the move then adds 5 in x, giving (5, 1, 0). In the
    // other order the move gives (6, 0, 0), which turn sends to (0, 6, 0).
    float4 turnedThenMoved = (translate * turn) * p;
    float4 movedThenTurned = (turn * translate) * p;
    expectNear(turnedThenMoved.xyz(), float3(5, 1, 0), 1e-5f);
    expectNear(movedThenTurned.xyz(), float3(0, 6, 0), 1e-5f);
}

TEST(Matrix, DiagonalAndTranslation) {
    float4x4 zero(0.f);
    float4x4 one(1.f);
    // A scalar fills only the diagonal; the 3x4 matrix has no fourth row to check.
    float3x4 one34(1.f);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(zero(i, j), 0.f);
            EXPECT_EQ(one(i, j), i == j ? 1.f : 0.f);
            if (i < 3) {
                EXPECT_EQ(one34(i, j), i == j ? 1.f : 0.f);
            }
        }

    // The origin shows nothing of the rotation, so it lands exactly on the translation, with w
    // still 1.
    float4 moved = float4x4(float3x3(float3(0, 1, 0), 1.f), float3(1, 2, 3)) * float4(0, 0, 0, 1);
    EXPECT_EQ(moved.x, 1.f);
    EXPECT_EQ(moved.y, 2.f);
    EXPECT_EQ(moved.z, 3.f);
    EXPECT_EQ(moved.w, 1.f);
}

TEST(Matrix, AffineTransformAndRotate) {
    float3x4 m(2.f);
    m(0, 3) = 10;
    m(1, 3) = 20;
    m(2, 3) = 30;
    m(0, 1) = 1;
    float3 out;
    m.transform(float3(1, 2, 3), &out);
    // Diagonal 2, m(0,1) = 1 and translation (10, 20, 30) give x = 2·1 + 1·2 + 10 = 14, y = 2·2 +
    // 20 = 24 and z = 2·3 + 30 = 36. rotate leaves out the translation, giving (4, 4, 6).
    expectNear(out, float3(14, 24, 36), 0.f);
    expectNear(m.rotate(float3(1, 2, 3)), float3(4, 4, 6), 0.f);
}

TEST(Matrix, PerspectiveProjection) {
    // Starting from 7 everywhere exposes any entry the projection leaves unset.
    float4x4 p(7.f);
    p.setPerspectiveProjection(PI / 2, 1.f, 101.f, 1.f);
    // A 90-degree angle gives scales of 1 / tan(π/4) = 1. Front 1 and back 101 give the depth row
    // 101 / 100 = 1.01 and -1·101 / 100 = -1.01, and w takes z.
    const float expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.01f, -1.01f}, {0, 0, 1, 0}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(p(i, j), expected[i][j], 1e-6f) << i << "," << j;

    // Vertical scale is aspect times the horizontal one; front maps to depth 0, back to 1.
    p.setPerspectiveProjection(PI / 3, 2.f, 50.f, 1.5f);
    EXPECT_NEAR(p(1, 1), p(0, 0) * 1.5f, 1e-5f);
    float4 nearPoint = p * float4(0, 0, 2, 1);
    float4 farPoint = p * float4(0, 0, 50, 1);
    EXPECT_NEAR(nearPoint.z / nearPoint.w, 0.f, 1e-6f);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.f, 1e-6f);
}

TEST(Basis, UpParallelToZFallsBackToXAxis) {
    float3x3 b = float3x3::generateOrthonormalBasisFromZ(float3(0, 1, 0));
    expectNear(column(b, 0), float3(0, 0, 1), 0.f);
    expectNear(column(b, 1), float3(1, 0, 0), 0.f);
    // Columns x = (0, 0, 1) and y = (1, 0, 0) give x × y = (0, 1, 0), which is the given z.
    expectNear(column(b, 2), float3(0, 1, 0), 0.f);
}

TEST(Basis, OrthonormalAroundRandomDirections) {
    std::srand(12345);
    for (int i = 0; i < 200; ++i) {
        float3 z = math::normalize0(float3(std::rand() / float(RAND_MAX) - 0.5f, std::rand() / float(RAND_MAX) - 0.5f,
                                           std::rand() / float(RAND_MAX) - 0.5f));
        float3x3 b = float3x3::generateOrthonormalBasisFromZ(z);
        float3 x = column(b, 0), y = column(b, 1);
        // The input direction must come back unchanged as the third column.
        expectNear(column(b, 2), z, 0.f);
        EXPECT_NEAR(dot(x, x), 1.f, 1e-5f);
        EXPECT_NEAR(dot(y, y), 1.f, 1e-5f);
        EXPECT_NEAR(dot(x, y), 0.f, 1e-5f);
        EXPECT_NEAR(dot(x, z), 0.f, 1e-5f);
        EXPECT_NEAR(dot(y, z), 0.f, 1e-5f);
        // Right-handed: x cross y is z.
        expectNear(float3(x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x), z, 1e-5f);
    }
}

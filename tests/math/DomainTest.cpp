/*
 * Checks Domain's type names, parameter counts and sampling bounds, how many std::rand() values
 * each sampling call uses, and RandomUtil's unit-interval and disk helpers. Draw counts come from
 * replaying the process-wide C generator from SEED, so each test that samples reseeds it first to
 * stay repeatable.
 */
#include <math/Domain.h>
#include <math/RandomUtil.h>
#include <math/float3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

using math::Domain;
using math::float2;
using math::float3;
using math::RandomUtil;

namespace {

const unsigned SEED = 777;

// How many rand() values the call consumed: the next value after it is found in a
// fresh run of the same seeded sequence.
int countDraws(const std::function<void()>& call) {
    // The call's draw count is the index at which the generator's next value after the call
    // reappears when the same seed is replayed. A call drawing three values leaves the fourth
    // next, which is found at index 3. Returns -1 if the value is not found within 64.
    std::srand(SEED);
    call();
    int next = std::rand();
    std::srand(SEED);
    for (int n = 0; n < 64; ++n)
        if (std::rand() == next)
            return n;
    return -1;
}

Domain makeDomain(Domain::DomainType type) {
    // Every three-dimensional axis here is non-zero: ends (0,0,0)-(1,2,3), normal (1,2,3).
    const float params[9] = {0, 0, 0, 1, 2, 3, 1, 0.5f, 1};
    Domain d;
    d.setType(type);
    for (int i = 0; i < 9; ++i)
        d.setParameter(i, params[i]);
    return d;
}

struct TypeRow {
    const char* name;
    int parameterCount;
    int draws;
};

// Row i describes enum value i, which the test checks, so the rows keep enum order and end just
// below DOMAINTYPE_UNKNOWN at 17.
const TypeRow TYPE_ROWS[] = {
    {"NONE", 0, 0},         {"CONSTANT", 1, 0},    {"RANGE", 2, 1},     {"POINT", 3, 0},   {"SPHERE", 5, 3},
    {"LINE", 6, 1},         {"BOX", 6, 3},         {"CYLINDER", 8, 3},  {"DISK", 8, 2},    {"RECTANGLE", 9, 2},
    {"TRIANGLE", 9, 2},     {"POINT_2D", 2, 0},    {"CIRCLE_2D", 4, 2}, {"LINE_2D", 4, 1}, {"BOX_2D", 4, 2},
    {"RECTANGLE_2D", 6, 2}, {"TRIANGLE_2D", 6, 2},
};

class DomainTypes : public testing::TestWithParam<int> {};

} // namespace

TEST_P(DomainTypes, NameParameterCountAndDraws) {
    const TypeRow& row = TYPE_ROWS[GetParam()];
    Domain::DomainType type = Domain::toDomainType(row.name);
    EXPECT_EQ(type, GetParam());
    EXPECT_EQ(Domain::getParameterCount(type), row.parameterCount);
    Domain d = makeDomain(type);
    // Both samplers must use the row's draw count on the same parameters.
    EXPECT_EQ(countDraws([&] { d.getRandomFloat2(); }), row.draws);
    EXPECT_EQ(countDraws([&] { d.getRandomFloat(); }), row.draws);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, DomainTypes, testing::Range(0, int(sizeof(TYPE_ROWS) / sizeof(TYPE_ROWS[0]))),
                         [](const testing::TestParamInfo<int>& row) { return std::string(TYPE_ROWS[row.param].name); });

TEST(Domain, UnknownNamesAndValues) {
    // Names match only exactly: lower case, an empty name or a trailing space each give UNKNOWN.
    EXPECT_EQ(Domain::toDomainType("box"), Domain::DOMAINTYPE_UNKNOWN);
    EXPECT_EQ(Domain::toDomainType(""), Domain::DOMAINTYPE_UNKNOWN);
    EXPECT_EQ(Domain::toDomainType("BOX_2D "), Domain::DOMAINTYPE_UNKNOWN);
    EXPECT_EQ(int(Domain::DOMAINTYPE_UNKNOWN), 17);
    // Values at or past UNKNOWN, and values below NONE, take no parameters, draw nothing and
    // sample to (0, 0). v starts at (1, 1) so that the zeros must come from the call.
    for (int value : {17, 18, -1, -1000}) {
        auto type = static_cast<Domain::DomainType>(value);
        EXPECT_EQ(Domain::getParameterCount(type), 0);
        Domain d = makeDomain(type);
        float2 v(1, 1);
        EXPECT_EQ(countDraws([&] { v = d.getRandomFloat2(); }), 0);
        EXPECT_EQ(v.x, 0.f);
        EXPECT_EQ(v.y, 0.f);
    }
}

TEST(Domain, NewDomainIsNoneAndZero) {
    Domain d;
    EXPECT_EQ(d.type, Domain::DOMAINTYPE_NONE);
    for (float p : d.p)
        EXPECT_EQ(p, 0.f);
}

// A constant yields its parameter in x and 0 in y; a range whose ends are both 2 can only yield 2.
TEST(Domain, ConstantAndDegenerateRange) {
    Domain c;
    c.setType(Domain::DOMAINTYPE_CONSTANT);
    c.setParameter(0, 3);
    Domain r;
    r.setType(Domain::DOMAINTYPE_RANGE);
    r.setParameter(0, 2);
    r.setParameter(1, 2);
    for (int i = 0; i < 10; ++i) {
        float2 cv = c.getRandomFloat2();
        EXPECT_EQ(cv.x, 3.f);
        EXPECT_EQ(cv.y, 0.f);
        EXPECT_EQ(r.getRandomFloat(), 2.f);
    }
}

TEST(Domain, SpherePointsStayInside) {
    std::srand(SEED);
    for (float inner : {1.f, 0.25f}) {
        Domain d;
        d.setType(Domain::DOMAINTYPE_SPHERE);
        // Centre (1, 2, 3) and radius 1, with the last parameter 1, then 0.25. The x and y of any
        // point inside the sphere lie within 1 of (1, 2).
        const float params[5] = {1, 2, 3, 1, inner};
        for (int i = 0; i < 5; ++i)
            d.setParameter(i, params[i]);
        for (int i = 0; i < 2000; ++i) {
            float2 v = d.getRandomFloat2();
            EXPECT_LE(std::hypot(v.x - 1.f, v.y - 2.f), 1.f + 1e-6f);
        }
    }
}

TEST(Domain, TriangleAndRectanglePointsStayInside) {
    // Corner (1, 1), edges (2, 0) and (0, 3) in x and y: u = (x - 1) / 2, v = (y - 1) / 3.
    struct Row {
        Domain::DomainType type;
        float params[9];
        bool triangle;
    };
    // The 3-D rows' corner and edges have the same x and y parts as the 2-D rows', so the same u
    // and v apply to the returned x and y.
    const Row rows[] = {
        {Domain::DOMAINTYPE_TRIANGLE_2D, {1, 1, 2, 0, 0, 3}, true},
        {Domain::DOMAINTYPE_TRIANGLE, {1, 1, 5, 2, 0, 1, 0, 3, -1}, true},
        {Domain::DOMAINTYPE_RECTANGLE_2D, {1, 1, 2, 0, 0, 3}, false},
        {Domain::DOMAINTYPE_RECTANGLE, {1, 1, 5, 2, 0, 1, 0, 3, -1}, false},
    };
    std::srand(SEED);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        Domain d;
        d.setType(row.type);
        for (int i = 0; i < 9; ++i)
            d.setParameter(i, row.params[i]);
        for (int i = 0; i < 2000; ++i) {
            float2 p = d.getRandomFloat2();
            float u = (p.x - 1.f) / 2.f, v = (p.y - 1.f) / 3.f;
            EXPECT_GE(u, -1e-6f);
            EXPECT_GE(v, -1e-6f);
            // (3, 4) gives u = v = 1. It is inside the rectangle, where each of u and v stays at
            // most 1, but outside the triangle, where u + v must.
            EXPECT_LE(row.triangle ? u + v : std::max(u, v), 1.f + 1e-6f);
        }
    }
}

TEST(RandomUtil, RandomStaysInUnitInterval) {
    std::srand(SEED);
    for (int i = 0; i < 10000; ++i) {
        float r = RandomUtil::random();
        EXPECT_GE(r, 0.f);
        EXPECT_LE(r, 1.f);
    }
}

TEST(RandomUtil, DiskRadiusRunsFromInnerToOuter) {
    std::srand(SEED);
    float x, y;
    for (int i = 0; i < 1000; ++i) {
        RandomUtil::getPointOnDisk(2.f, 2.f, &x, &y);
        EXPECT_NEAR(std::hypot(x, y), 2.f, 1e-5f);
        RandomUtil::getPointOnDisk(2.f, 0.f, &x, &y);
        EXPECT_LE(std::hypot(x, y), 2.f + 1e-5f);
    }
}

TEST(RandomUtil, DiskLiesInPlaneAcrossNormal) {
    std::srand(SEED);
    // The normal has length 5, yet the points must still lie in the plane z = 3, at distance 1
    // from the centre.
    float3 centre(1, 2, 3), normal(0, 0, 5);
    for (int i = 0; i < 200; ++i) {
        float3 p = RandomUtil::getPointOnDisk(centre, normal, 1.f, 1.f);
        EXPECT_NEAR(p.z, 3.f, 1e-6f);
        EXPECT_NEAR(std::hypot(p.x - 1.f, p.y - 2.f), 1.f, 1e-5f);
    }
}

/*
 * Describes a random-sampling region by a DomainType and the float parameters in p, and draws a 2D
 * point from it. Type names and parameter counts come from one table indexed by the enum value.
 * getRandomFloat2 reads p as 3D or 2D vectors, depending on the type, and hands them to
 * RandomUtil. For 3D shapes it keeps only x and y of the result.
 */
#include <math/Domain.h>

#include <math/RandomUtil.h>

#include <cstring>

namespace math {

namespace {

struct TypeInfo {
    const char* name;
    int parameterCount;
};

const TypeInfo TYPES[Domain::DOMAINTYPE_UNKNOWN] = {
    {"NONE", 0},      {"CONSTANT", 1}, {"RANGE", 2},  {"POINT", 3},        {"SPHERE", 5},      {"LINE", 6},
    {"BOX", 6},       {"CYLINDER", 8}, {"DISK", 8},   {"RECTANGLE", 9},    {"TRIANGLE", 9},    {"POINT_2D", 2},
    {"CIRCLE_2D", 4}, {"LINE_2D", 4},  {"BOX_2D", 4}, {"RECTANGLE_2D", 6}, {"TRIANGLE_2D", 6},
};

} // namespace

Domain::Domain() : p{}, type(DOMAINTYPE_NONE) {}

Domain::DomainType Domain::toDomainType(const char* name) {
    // The match is exact and case-sensitive. A name not in the table gives DOMAINTYPE_UNKNOWN.
    for (int i = 0; i < DOMAINTYPE_UNKNOWN; ++i)
        if (std::strcmp(TYPES[i].name, name) == 0)
            return static_cast<DomainType>(i);
    return DOMAINTYPE_UNKNOWN;
}

int Domain::getParameterCount(DomainType t) {
    // Types outside the table, DOMAINTYPE_UNKNOWN included, count as having no parameters.
    if (t < DOMAINTYPE_NONE || t >= DOMAINTYPE_UNKNOWN)
        return 0;
    return TYPES[t].parameterCount;
}

float2 Domain::getRandomFloat2() const {
    // All vectors are built up front. 3D types read p in threes and 2D types read it in pairs, so
    // p[2] is a z in one layout and a y in the other.
    const float3 a(p[0], p[1], p[2]);
    const float3 b(p[3], p[4], p[5]);
    const float3 c(p[6], p[7], p[8]);
    const float2 a2(p[0], p[1]);
    const float2 b2(p[2], p[3]);
    const float2 c2(p[4], p[5]);
    switch (type) {
    case DOMAINTYPE_CONSTANT:
        // Scalar domains put their value in x and leave y at zero.
        return float2(p[0], 0.f);
    case DOMAINTYPE_RANGE:
        return float2(RandomUtil::getRandom(p[0], p[1]), 0.f);
    case DOMAINTYPE_POINT:
    case DOMAINTYPE_POINT_2D:
        return a2;
    case DOMAINTYPE_SPHERE:
        // The centre comes from p[0..2] and the two radii from p[3] and p[4].
        return (a + RandomUtil::getPointInSphere(p[3], p[4])).xy();
    case DOMAINTYPE_LINE:
        return RandomUtil::getPointOnLine(a, b).xy();
    case DOMAINTYPE_BOX:
        return RandomUtil::getPointInBox(a, b).xy();
    case DOMAINTYPE_CYLINDER:
        return RandomUtil::getPointInCylinder(a, b, p[6], p[7]).xy();
    case DOMAINTYPE_DISK:
        return RandomUtil::getPointOnDisk(a, b, p[6], p[7]).xy();
    case DOMAINTYPE_RECTANGLE:
        return RandomUtil::getPointOnRectangle(a, b, c).xy();
    case DOMAINTYPE_TRIANGLE:
        return RandomUtil::getPointOnTriangle(a, b, c).xy();
    case DOMAINTYPE_CIRCLE_2D:
        return RandomUtil::getPointOnDisk(a2, p[2], p[3]);
    case DOMAINTYPE_LINE_2D:
        return RandomUtil::getPointOnLine(a2, b2);
    case DOMAINTYPE_BOX_2D:
        return RandomUtil::getPointInBox(a2, b2);
    case DOMAINTYPE_RECTANGLE_2D:
        return RandomUtil::getPointOnRectangle(a2, b2, c2);
    case DOMAINTYPE_TRIANGLE_2D:
        return RandomUtil::getPointOnTriangle(a2, b2, c2);
    default:
        // NONE and unrecognised types yield the origin.
        return float2(0.f, 0.f);
    }
}

} // namespace math

#pragma once

#include <math/float2.h>

namespace math {

// A typed set of up to nine float parameters from which random values are drawn
// (particle rates, lifetimes, positions, sizes). Filled once, then only read.
class Domain {
public:
    // Backed by int so that any number read from a file is a valid value to pass around.
    enum DomainType : int {
        DOMAINTYPE_NONE,
        DOMAINTYPE_CONSTANT,
        DOMAINTYPE_RANGE,
        DOMAINTYPE_POINT,
        DOMAINTYPE_SPHERE,
        DOMAINTYPE_LINE,
        DOMAINTYPE_BOX,
        DOMAINTYPE_CYLINDER,
        DOMAINTYPE_DISK,
        DOMAINTYPE_RECTANGLE,
        DOMAINTYPE_TRIANGLE,
        DOMAINTYPE_POINT_2D,
        DOMAINTYPE_CIRCLE_2D,
        DOMAINTYPE_LINE_2D,
        DOMAINTYPE_BOX_2D,
        DOMAINTYPE_RECTANGLE_2D,
        DOMAINTYPE_TRIANGLE_2D,
        DOMAINTYPE_UNKNOWN // what toDomainType gives for a name outside the table
    };

    float p[9];
    DomainType type;

    // Type NONE, every parameter 0.
    Domain();

    // The type whose upper-case name ("BOX_2D") equals name exactly; DOMAINTYPE_UNKNOWN
    // when none does.
    static DomainType toDomainType(const char* name);

    // How many parameters the type takes; 0 for any value outside the named types.
    static int getParameterCount(DomainType type);

    void setType(DomainType t) { type = t; }

    // index 0 to 8.
    void setParameter(int index, float value) { p[index] = value; }

    // A value drawn with RandomUtil; three-dimensional types give their point's x and y.
    // Types outside the named ones give (0, 0).
    float2 getRandomFloat2() const;

    // The x of getRandomFloat2().
    float getRandomFloat() const { return getRandomFloat2().x; }
};

} // namespace math

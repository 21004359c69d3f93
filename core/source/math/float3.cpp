#include <math/float3.h>

#include <cfloat>
#include <cmath>

namespace math {

float3 normalize0(const float3& v) {
    float d = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Written so that a NaN length also takes the zero branch.
    if (!(d >= FLT_MIN))
        return float3(0.f, 0.f, 0.f);
    return v * (1.f / d);
}

} // namespace math

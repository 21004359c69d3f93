#include <pf/AccelerometerImpl.h>

namespace pf {

math::float3 AccelerometerImpl::sm_data(0, 0, 0);
math::float3 AccelerometerImpl::sm_dataSmoothed(0, 0, 0);

void AccelerometerImpl::setData(const math::float3& raw, gr::Context::OrientationType orientation) {
    // In both landscape orientations y is the raw x: the game's rotation rule
    // reads y alone.
    switch (orientation) {
    case 0:
        sm_data = math::float3(raw.x, raw.y, -raw.z);
        break;
    case 1:
        sm_data = math::float3(-raw.y, raw.x, -raw.z);
        break;
    case 2:
        sm_data = math::float3(raw.x, -raw.y, -raw.z);
        break;
    case 3:
        sm_data = math::float3(raw.y, raw.x, -raw.z);
        break;
    default:
        break;
    }
    sm_dataSmoothed = sm_dataSmoothed * 0.8f + sm_data * 0.2f;
}

} // namespace pf

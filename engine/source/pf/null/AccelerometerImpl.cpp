#include <pf/AccelerometerImpl.h>

namespace pf {

math::float3 AccelerometerImpl::sm_data(0, 0, 0);
math::float3 AccelerometerImpl::sm_dataSmoothed(0, 0, 0);

// No sensor here: samples are dropped and the reading stays as it is.
void AccelerometerImpl::setData(const math::float3&, gr::Context::OrientationType) {}

} // namespace pf

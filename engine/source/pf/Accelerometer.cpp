/*
 * Forwards start and stop to a flag on its implementation and reads smoothed data only while that
 * flag is set.
 */
#include <pf/Accelerometer.h>

#include <pf/AccelerometerImpl.h>

namespace pf {

Accelerometer::Accelerometer() : m_impl(new AccelerometerImpl) {}

Accelerometer::~Accelerometer() = default;

void Accelerometer::start() { m_impl->m_enabled = true; }

void Accelerometer::stop() { m_impl->m_enabled = false; }

math::float3 Accelerometer::getDataFiltered() const {
    // The smoothed sample is static, so every instance reads the same one; a stopped instance
    // answers zeros.
    return m_impl->m_enabled ? AccelerometerImpl::sm_dataSmoothed : math::float3(0, 0, 0);
}

} // namespace pf

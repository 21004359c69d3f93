#pragma once

#include <gr/Context.h>
#include <lang/Object.h>
#include <math/float3.h>

namespace pf {

// The platform side of pf::Accelerometer: the enabled flag of one
// accelerometer, and the process-wide reading that the shell feeds with raw
// samples. Main thread only.
class AccelerometerImpl : public lang::Object {
public:
    bool m_enabled = false;

    // Takes one raw sample of the sensor (device axes, gravity units) while the
    // screen has the given orientation: remaps it into the screen frame as
    // sm_data and filters it into sm_dataSmoothed. An orientation outside 0
    // to 3 keeps sm_data and filters it again.
    static void setData(const math::float3& raw, gr::Context::OrientationType orientation);

    // Zero at start, never reset.
    static math::float3 sm_data;
    static math::float3 sm_dataSmoothed;
};

} // namespace pf

#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <math/float3.h>

namespace pf {

class AccelerometerImpl;

// The device's acceleration in the game's screen frame, low-pass filtered, in
// units of standard gravity. Every accelerometer shares the one process-wide
// reading; each answers it only while started. Main thread only.
class Accelerometer : public lang::Object {
public:
    // Stopped.
    Accelerometer();
    ~Accelerometer() override;

    void start();
    void stop();

    // The shared filtered reading while started, otherwise (0, 0, 0).
    math::float3 getDataFiltered() const;

private:
    lang::Ptr<AccelerometerImpl> m_impl;
};

} // namespace pf

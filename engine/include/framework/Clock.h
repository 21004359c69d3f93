#pragma once

#include <cstdint>
#include <memory>

namespace framework {

// The time the frame loop measures its time steps with, in microseconds.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t nowMicros() = 0;
    // Whether time passes only as the program reads the clock (a fixed step
    // per reading): a run on such a clock waits for what other threads bring
    // it (a film's pictures, a download), so that it repeats.
    virtual bool isVirtual() const { return false; }

    // The system's monotonic clock.
    static std::unique_ptr<Clock> monotonic();
    // A virtual clock that moves on by step at every reading: the shell reads
    // it once per update and once per activation, so every update sees step.
    static std::unique_ptr<Clock> fixedStep(std::int64_t stepMicros);
};

} // namespace framework

/*
 * Provides two Clock implementations behind factory functions. monotonic reads
 * std::chrono::steady_clock in microseconds since that clock's epoch. fixedStep gives a reading
 * that moves forward by a set step on each call and reports fixedStep() as true.
 */
#include <framework/Clock.h>

#include <chrono>

namespace framework {

namespace {

class MonotonicClock : public Clock {
public:
    std::int64_t nowMicros() override {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

class FixedStepClock : public Clock {
public:
    explicit FixedStepClock(std::int64_t step) : m_step(step) {}
    // The first reading is one step, not zero: with a step of 16667 the readings go 16667, 33334,
    // 50001.
    std::int64_t nowMicros() override { return m_now += m_step; }
    bool fixedStep() const override { return true; }

private:
    std::int64_t m_step;
    std::int64_t m_now = 0;
};

} // namespace

std::unique_ptr<Clock> Clock::monotonic() { return std::make_unique<MonotonicClock>(); }

std::unique_ptr<Clock> Clock::fixedStep(std::int64_t stepMicros) {
    return std::make_unique<FixedStepClock>(stepMicros);
}

} // namespace framework

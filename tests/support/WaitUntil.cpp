/*
 * Polls done() every 10 ms against a steady-clock deadline and runs the optional step between
 * polls. done() is checked before the deadline, so a condition that is already true returns true
 * even when seconds is 0.
 */
#include "support/WaitUntil.h"

#include <chrono>
#include <thread>

namespace testsupport {

bool waitUntil(const std::function<bool()>& done, const std::function<void()>& step, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (step)
            step();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace testsupport

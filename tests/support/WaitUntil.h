#pragma once

#include <functional>

namespace testsupport {

// The longest a test waits, in seconds, for what only a hang keeps from
// coming: however busy the machine, nothing else comes near it. Below the
// tests' own time-out (tests/CMakeLists.txt), so that a hung test fails with
// its own message.
constexpr int HANG_SECONDS = 600;

// The longest a test waits, in seconds, for what a correct run brings at once
// (threads started, requests sent on the loopback, a small page laid out)
// while nothing the test holds stands in the way: far past what a busy
// machine takes, so that a fault keeping it from coming fails in seconds.
constexpr int PROMPT_SECONDS = 30;

// Looks at done() until it is true, calling step() (when there is one) and
// sleeping 10 ms between looks; false when seconds passed first.
bool waitUntil(const std::function<bool()>& done, const std::function<void()>& step = nullptr,
               int seconds = HANG_SECONDS);

} // namespace testsupport

#pragma once

#include <functional>

namespace testsupport {

// The longest a test waits, in seconds, for what only a hang keeps from
// coming: however busy the machine, nothing else comes near it. Below the
// tests' own time-out (tests/CMakeLists.txt), so that a hung test fails with
// its own message.
constexpr int HANG_SECONDS = 600;

// Looks at done() until it is true, calling step() (when there is one) and
// sleeping 10 ms between looks; false when HANG_SECONDS passed first.
bool waitUntil(const std::function<bool()>& done, const std::function<void()>& step = nullptr);

} // namespace testsupport

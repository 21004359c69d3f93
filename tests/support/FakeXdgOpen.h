#pragma once

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// A program named xdg-open first in PATH, for its lifetime: each run writes
// its arguments, one a line, to a file of its own in the folder, and the
// signals it has blocked to another. It is a bash script: unlike dash, bash
// keeps the blocked signals it was started with.
class FakeXdgOpen {
public:
    FakeXdgOpen();

    const TempDir& dir() const { return m_dir; }
    // The arguments of each run so far, once count runs have finished (or
    // HANG_SECONDS passed).
    std::vector<std::vector<std::string>> runs(size_t count) const;
    // The blocked signals of each finished run, bit n - 1 for signal n
    // (bash itself blocks SIGCHLD while it waits); call runs first to wait
    // for them.
    std::vector<unsigned long long> blockedSignals() const;

private:
    TempDir m_dir;
    std::unique_ptr<ScopedEnv> m_path;
};

} // namespace testsupport

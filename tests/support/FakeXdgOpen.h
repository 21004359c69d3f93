#pragma once

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// A program named xdg-open first in PATH, for its lifetime: each run writes
// its arguments, one a line, to a file of its own in the folder.
class FakeXdgOpen {
public:
    FakeXdgOpen();

    const TempDir& dir() const { return m_dir; }
    // The arguments of each run so far, waiting a few seconds for count runs
    // to have finished.
    std::vector<std::vector<std::string>> runs(size_t count) const;

private:
    TempDir m_dir;
    std::unique_ptr<ScopedEnv> m_path;
};

} // namespace testsupport

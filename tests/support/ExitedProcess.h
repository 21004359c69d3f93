#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// The pid of a child that has exited and been waited for: no process runs
// under it (until the system hands the pid out again).
inline pid_t exitedProcess() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    EXPECT_LT(0, child);
    EXPECT_EQ(child, ::waitpid(child, nullptr, 0));
    return child;
}

} // namespace testsupport

#include "ChildProcess.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// How many processes are in the group, from /proc.
int processesInGroup(pid_t group) {
    int count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        // After the name: state, parent, group.
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        std::string state;
        pid_t parent = 0;
        pid_t itsGroup = 0;
        count += fields >> state >> parent >> itsGroup && itsGroup == group;
    }
    return count;
}

} // namespace

// A program that starts others (xvfb-run and its X server) ends with all of
// them, at the termination request rather than the kill after the grace.
TEST(ChildProcess, EndsItsProgramsWholeGroupWhenItGoes) {
    auto shell =
        std::make_unique<frameworktest::ChildProcess>(std::vector<std::string>{"sh", "-c", "sleep 600 & sleep 600"});
    const pid_t group = shell->pid();
    ASSERT_EQ(group, ::getpgid(group)) << "a group of its own";
    ASSERT_TRUE(testsupport::waitUntil([&] { return processesInGroup(group) == 3; })) << "the shell and its two sleeps";
    const auto asked = std::chrono::steady_clock::now();
    shell.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - asked,
              std::chrono::seconds(frameworktest::ChildProcess::GRACE_SECONDS))
        << "killed after the grace: the request to end missed part of the group";
    errno = 0;
    EXPECT_EQ(-1, ::kill(-group, 0));
    EXPECT_EQ(ESRCH, errno) << "a process of the group is left";
}

// A program that ends and leaves a process of its own running in its group
// (one that closed its standard error, so that the read ends) is waited for
// with its status, and what it left ends with it.
TEST(ChildProcess, WaitEndsWhatItsProgramLeftInItsGroup) {
    frameworktest::ChildProcess shell({"sh", "-c", "sleep 600 2>/dev/null & exit 3"});
    const pid_t group = shell.pid();
    EXPECT_EQ(3, shell.wait());
    const bool gone = testsupport::waitUntil([&] { return ::kill(-group, 0) != 0 && errno == ESRCH; }, nullptr,
                                             testsupport::PROMPT_SECONDS);
    // Not left for the rest of the run whatever the outcome.
    ::kill(-group, SIGKILL);
    EXPECT_TRUE(gone) << "the sleep the shell left runs on in its group";
}

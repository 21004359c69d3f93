// The test support's temporary folders: what a test process that died left.
#include "support/TempDir.h"
#include "support/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A test process that dies while a ReadOnlyFolder holds held (relative to
// its folder; "" for the folder itself), as one killed at its time-out does.
// Returns the folder, or "" when the file system has no immutable flag.
std::string folderOfAProcessThatDiedHolding(const std::string& held) {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    const pid_t child = ::fork();
    if (child == 0) {
        const std::filesystem::path folder = base / ("kivo-test-" + std::to_string(::getpid()) + "-held");
        std::filesystem::create_directories(folder / "saves");
        std::ofstream(folder / "saves" / "settings.lua") << "volume = 1";
        testsupport::ReadOnlyFolder readOnly((folder / held).string());
        ::_exit(readOnly.supported() ? 0 : 1);
    }
    int status = -1;
    EXPECT_EQ(child, ::waitpid(child, &status, 0));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "";
    return (base / ("kivo-test-" + std::to_string(child) + "-held")).string();
}

} // namespace

TEST(TempDir, FoldersOfEndedProcessesGoEvenWhenHeldReadOnly) {
    for (const char* held : {"", "saves"}) {
        const std::string folder = folderOfAProcessThatDiedHolding(held);
        if (folder.empty())
            GTEST_SKIP() << "no immutable flag on this file system";
        testsupport::removeFoldersOfEndedProcesses();
        EXPECT_FALSE(std::filesystem::exists(folder)) << "held: \"" << held << "\"";
    }
}

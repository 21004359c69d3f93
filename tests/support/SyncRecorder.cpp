/*
 * Records each io::syncFile by swapping in a static hook through io::setSyncFunction. The hook
 * finds the live recorder through a file-wide pointer, so only one recorder may exist at a time,
 * and the destructor puts the previous hook back.
 */
#include "support/SyncRecorder.h"

#include <gtest/gtest.h>

#include <climits>
#include <unistd.h>

namespace testsupport {

namespace {

SyncRecorder* current = nullptr;

} // namespace

SyncRecorder::SyncRecorder() {
    EXPECT_EQ(nullptr, current) << "one recorder at a time";
    current = this;
    m_before = io::setSyncFunction(record);
}

SyncRecorder::~SyncRecorder() {
    io::setSyncFunction(m_before);
    current = nullptr;
}

int SyncRecorder::record(int fd) {
    char path[PATH_MAX] = "";
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink writes no terminator, so n bounds the name.
    ssize_t n = ::readlink(link.c_str(), path, sizeof(path) - 1);
    current->m_synced.push_back(n > 0 ? std::string(path, static_cast<size_t>(n)) : "(fd " + std::to_string(fd) + ")");
    return ::fsync(fd);
}

} // namespace testsupport

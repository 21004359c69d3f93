#pragma once

#include <io/FileSync.h>

#include <string>
#include <vector>

namespace testsupport {

// While it lives, every io::syncFile is recorded by the name the flushed file
// has at that moment (a file flushed after its rename shows its new name),
// then flushed as usual. One at a time.
class SyncRecorder {
public:
    SyncRecorder();
    ~SyncRecorder();
    SyncRecorder(const SyncRecorder&) = delete;
    SyncRecorder& operator=(const SyncRecorder&) = delete;

    // The paths of the files flushed, in order.
    const std::vector<std::string>& synced() const { return m_synced; }

private:
    static int record(int fd);

    std::vector<std::string> m_synced;
    io::SyncFunction m_before;
};

} // namespace testsupport

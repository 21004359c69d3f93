#pragma once

#include <sys/resource.h>

namespace testsupport {

// Makes every write that would take a file past the given size fail, as a
// full disk does, until the object goes. Process-wide: one at a time.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit m_old;
    void (*m_oldHandler)(int);
};

} // namespace testsupport

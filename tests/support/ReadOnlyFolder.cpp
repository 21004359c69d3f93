#include "support/ReadOnlyFolder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace testsupport {

ReadOnlyFolder::ReadOnlyFolder(const std::string& path)
    : m_fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), m_flags(0) {
    if (m_fd < 0)
        return;
    if (::ioctl(m_fd, FS_IOC_GETFLAGS, &m_flags) == 0) {
        int immutable = m_flags | FS_IMMUTABLE_FL;
        if (::ioctl(m_fd, FS_IOC_SETFLAGS, &immutable) == 0)
            return;
    }
    ::close(m_fd);
    m_fd = -1;
}

ReadOnlyFolder::~ReadOnlyFolder() { release(); }

void ReadOnlyFolder::release() {
    if (m_fd < 0)
        return;
    ::ioctl(m_fd, FS_IOC_SETFLAGS, &m_flags);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace testsupport

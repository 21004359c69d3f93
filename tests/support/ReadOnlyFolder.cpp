/*
 * Sets the immutable attribute on a folder for as long as the object lives and puts back the saved
 * flags on release. When any step fails, the descriptor is closed and marked -1, which is what
 * supported reports. releaseAll clears the attribute over a whole tree, with no object needed.
 */
#include "support/ReadOnlyFolder.h"

#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace testsupport {

namespace {

void clearImmutable(const std::string& folder) {
    // O_NOFOLLOW keeps a symbolic link from being followed. O_DIRECTORY makes plain files fail to
    // open, so releaseAll's visits to files do nothing.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL) != 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(const std::string& path)
    : m_fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), m_flags(0) {
    if (m_fd < 0)
        return;
    if (::ioctl(m_fd, FS_IOC_GETFLAGS, &m_flags) == 0) {
        // The flags read before the change are kept in m_flags, and release writes them back as
        // they were.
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

void ReadOnlyFolder::releaseAll(const std::string& path) {
    clearImmutable(path);
    std::error_code ec;
    // Iteration errors end the walk quietly. Clearing the top folder first lets nothing inside it
    // stay blocked by it.
    for (std::filesystem::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
        clearImmutable(it->path().string());
}

} // namespace testsupport

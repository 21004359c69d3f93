#include <io/AtomicFileOutputStream.h>

#include "OpenFailure.h"

#include <io/IOException.h>
#include <lang/throwError.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace io {

namespace {

// Tries so many suffixes before it gives up on a folder.
int const TEMPORARY_ATTEMPTS = 100;

// A suffix that no other writer is likely to choose at the same time: the
// process, a count within it and the clock.
lang::String temporarySuffix() {
    static std::atomic<unsigned> count{0};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char suffix[64];
    std::snprintf(suffix, sizeof(suffix), ".tmp-%ld-%u-%ld", static_cast<long>(::getpid()), count++,
                  static_cast<long>(now.tv_nsec));
    return suffix;
}

} // namespace

AtomicFileOutputStream::AtomicFileOutputStream(const lang::String& name) : m_name(name), m_fd(-1) {
    for (int attempt = 0; attempt < TEMPORARY_ATTEMPTS && m_fd < 0; ++attempt) {
        m_temporary = name + temporarySuffix();
        // Made anew or not at all: a file or a link already there, whoever
        // made it, is never written through.
        m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0)
        throwOpenForWritingFailure(m_name);
}

AtomicFileOutputStream::~AtomicFileOutputStream() {
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_temporary.c_str());
    }
}

void AtomicFileOutputStream::write(const void* data, int size) {
    const char* bytes = static_cast<const char*>(data);
    int left = size;
    while (m_fd >= 0 && left > 0) {
        ssize_t n = ::write(m_fd, bytes, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes += n;
        left -= static_cast<int>(n);
    }
    if (size < 0 || left > 0 || m_fd < 0)
        lang::throwError(IOException(lang::Format("Failed to write {1,#} bytes to {0}", m_name, size)));
}

void AtomicFileOutputStream::commit() {
    // The data must be on the disk before the rename, or a crash could leave
    // the new name on an empty file.
    bool ok = m_fd >= 0 && ::fsync(m_fd) == 0;
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    if (!ok || std::rename(m_temporary.c_str(), m_name.c_str()) != 0) {
        ::unlink(m_temporary.c_str());
        lang::throwError(IOException(lang::Format("Failed to replace {0}", m_name)));
    }
}

lang::String AtomicFileOutputStream::toString() const { return m_name; }

} // namespace io

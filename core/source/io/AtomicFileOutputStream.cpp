#include <io/AtomicFileOutputStream.h>

#include "OpenFailure.h"

#include <io/IOException.h>
#include <lang/throwError.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace io {

AtomicFileOutputStream::AtomicFileOutputStream(const lang::String& name)
    : m_name(name), m_temporary(name + ".tmp"),
      // A link planted in place of the temporary file must not redirect the write.
      m_fd(::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666)) {
    if (m_fd < 0)
        throwOpenForWritingFailure(m_temporary);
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
        lang::throwError(IOException(lang::Format("Failed to write {1,#} bytes to {0}", m_temporary, size)));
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

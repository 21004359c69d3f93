/*
 * Reads a plain file, or a slice of a bundle file when a FileBundle lists the name. The
 * constructor opens without blocking, refuses anything that is not a regular file, wraps the
 * descriptor in a FILE and seeks to the slice offset. For a slice, m_size and m_remaining keep
 * read, skip, seek and available inside it. Otherwise the FILE position is used directly.
 * throwOpenFailure shortens long names in its message.
 */
#include <io/FileInputStream.h>

#include "OpenFailure.h"

#include <io/FileBundle.h>
#include <io/IOException.h>
#include <lang/throwError.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace io {

// Used by the one-argument constructor for every stream opened without an explicit bundle.
FileBundle* FileInputStream::sm_fileBundle = nullptr;

void throwOpenFailure(const lang::String& name) {
    const int max = 128;
    const int tail = 124;
    lang::String shown = name;
    // Example: a 200-byte name is shown as "... " followed by its last 124 bytes, 128 bytes in
    // all.
    if (name.length() > max)
        shown = lang::String("... ") + lang::String(name.c_str() + name.length() - tail);
    lang::throwError(IOException(lang::Format("Failed to open {0}", shown)));
}

FileInputStream::FileInputStream(const lang::String& name) : FileInputStream(name, sm_fileBundle) {}

FileInputStream::FileInputStream(const lang::String& name, const FileBundle* bundle) : m_name(name) {
    lang::String path = name;
    // On a hit, the bundle file is opened instead and the slice fields are set; otherwise the name
    // itself is opened.
    if (bundle && bundle->containsFile(name)) {
        path = bundle->getBundle(name);
        m_offset = bundle->getOffset(name);
        m_size = bundle->getSize(name);
        m_remaining = m_size;
    }
    // Not blocking: opening a named pipe waits for a writer that may never
    // come, and every read of it would wait again.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throwOpenFailure(m_name);
    // A folder opens, and measures as the largest file there is: readers
    // would allocate for it before its first read fails. Pipes and devices
    // have no end that available() could tell.
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        throwOpenFailure(m_name);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        lang::throwError(IOException(
            lang::Format(S_ISDIR(info.st_mode) ? "{0} is a folder, not a file" : "{0} is not a regular file", m_name)));
    }
    // After fdopen succeeds the FILE owns the descriptor, so later failures only call fclose.
    m_file = ::fdopen(fd, "rb");
    if (!m_file) {
        ::close(fd);
        throwOpenFailure(m_name);
    }
    // An offset of 0 needs no seek.
    if (m_offset > 0 && std::fseek(m_file, m_offset, SEEK_SET) != 0) {
        std::fclose(m_file);
        lang::throwError(IOException(lang::Format("Failed to seek {0}", m_name)));
    }
}

FileInputStream::~FileInputStream() { std::fclose(m_file); }

int FileInputStream::read(void* data, int size) {
    if (bounded())
        size = std::min(size, m_remaining);
    if (size <= 0)
        return 0;
    const int n = static_cast<int>(std::fread(data, 1, size, m_file));
    // A short read without a stream error means end of file, and the count is returned as it is.
    if (n < size && std::ferror(m_file))
        lang::throwError(IOException(lang::Format("Failed to read {1,#} bytes from {0}", toString(), size)));
    if (bounded())
        m_remaining -= n;
    return n;
}

int FileInputStream::skip(int n) {
    // A negative n, or nothing left, returns 0; a skip never goes past what available reports.
    const int m = std::min(n, available());
    if (m <= 0)
        return 0;
    if (std::fseek(m_file, m, SEEK_CUR) != 0)
        lang::throwError(IOException(lang::Format("Failed to skip {1,#} bytes from {0}", toString(), m)));
    if (bounded())
        m_remaining -= m;
    return m;
}

bool FileInputStream::seek(int offset, SeekMode mode) {
    if (mode != SEEKMODE_BEGIN && mode != SEEKMODE_CURRENT && mode != SEEKMODE_END)
        return false;
    // Outside a slice, the offset and mode go straight to fseek.
    if (!bounded())
        return std::fseek(m_file, offset,
                          mode == SEEKMODE_BEGIN     ? SEEK_SET
                          : mode == SEEKMODE_CURRENT ? SEEK_CUR
                                                     : SEEK_END) == 0;

    // Within a slice every target is checked, so nothing can reach the
    // neighbouring files of the bundle.
    const long long base = mode == SEEKMODE_BEGIN ? 0 : mode == SEEKMODE_CURRENT ? m_size - m_remaining : m_size;
    const long long target = base + offset;
    // A target equal to m_size is allowed: it is the end of the slice.
    if (target < 0 || target > m_size)
        return false;
    if (std::fseek(m_file, static_cast<long>(m_offset + target), SEEK_SET) != 0)
        return false;
    m_remaining = static_cast<int>(m_size - target);
    return true;
}

int FileInputStream::available() const {
    if (bounded())
        return m_remaining;
    // The size is measured by seeking to the end and back. The result is capped at 0x7FFFFFFF.
    const long pos = std::ftell(m_file);
    long end = -1;
    if (pos != -1 && std::fseek(m_file, 0, SEEK_END) == 0)
        end = std::ftell(m_file);
    if (end == -1 || std::fseek(m_file, pos, SEEK_SET) != 0)
        lang::throwError(IOException(lang::Format("Failed to seek {0}", toString())));
    return static_cast<int>(std::min<long>(end - pos, 0x7FFFFFFF));
}

lang::String FileInputStream::toString() const { return m_name; }

} // namespace io

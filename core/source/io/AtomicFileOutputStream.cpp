#include <io/AtomicFileOutputStream.h>

#include "OpenFailure.h"

#include <io/FileSync.h>
#include <io/IOException.h>
#include <lang/throwError.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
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

char const TEMPORARY_MARK[] = ".tmp-";

// Reads a run of one to ten decimal digits ending at stop.
bool readNumber(char const*& text, char stop, long long& value) {
    value = 0;
    char const* start = text;
    for (; *text >= '0' && *text <= '9'; ++text) {
        if (text - start == 10)
            return false;
        value = value * 10 + (*text - '0');
    }
    if (text == start || *text != stop)
        return false;
    if (stop)
        ++text;
    return true;
}

// The writing process of a temporary whose name, after the mark, is
// pid-count-nanoseconds as temporarySuffix makes it; 0 for any other name.
pid_t writerOf(char const* suffix) {
    long long pid = 0;
    long long count = 0;
    long long nanoseconds = 0;
    if (!readNumber(suffix, '-', pid) || !readNumber(suffix, '-', count) || !readNumber(suffix, 0, nanoseconds) ||
        pid > INT_MAX)
        return 0;
    return static_cast<pid_t>(pid);
}

bool running(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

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
    bool ok = m_fd >= 0 && syncFile(m_fd) == 0;
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    if (!ok || std::rename(m_temporary.c_str(), m_name.c_str()) != 0) {
        ::unlink(m_temporary.c_str());
        lang::throwError(IOException(lang::Format("Failed to replace {0}", m_name)));
    }
}

lang::String AtomicFileOutputStream::toString() const { return m_name; }

int AtomicFileOutputStream::removeAbandoned(const lang::String& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (dirent* entry = ::readdir(dir)) {
        // The writer's suffix follows the last mark: the name before it may hold one too.
        char const* mark = nullptr;
        for (char const* at = entry->d_name; (at = std::strstr(at, TEMPORARY_MARK)); ++at)
            mark = at;
        if (!mark || mark == entry->d_name)
            continue;
        // Pid 0 and negative pids would ask about whole process groups.
        const pid_t writer = writerOf(mark + sizeof(TEMPORARY_MARK) - 1);
        if (writer <= 0 || running(writer))
            continue;
        struct stat info;
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            ::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace io

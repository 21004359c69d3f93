#include <io/AtomicFileOutputStream.h>

#include "OpenFailure.h"

#include <io/FileSync.h>
#include <io/IOException.h>
#include <lang/throwError.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace io {

namespace {

// Tries so many suffixes before it gives up on a folder.
int const TEMPORARY_ATTEMPTS = 100;

char const TEMPORARY_MARK[] = ".tmp-";
// After the mark and the writer's pid, random lower-case hexadecimal digits
// and digits that check them: a name that a user chose does not end so.
int const RANDOM_DIGITS = 12;
int const CHECK_DIGITS = 4;

// FNV-1a of the random digits, folded to 16 bits.
unsigned checkOf(char const* digits) {
    std::uint32_t hash = 2166136261u;
    for (int i = 0; i < RANDOM_DIGITS; ++i)
        hash = (hash ^ static_cast<unsigned char>(digits[i])) * 16777619u;
    return (hash ^ (hash >> 16)) & 0xffffu;
}

// A suffix that no other writer is likely to choose at the same time: the
// process, then random digits and their check.
lang::String temporarySuffix() {
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof(bits), GRND_NONBLOCK) != static_cast<ssize_t>(sizeof(bits))) {
        // The exclusive open catches a clash of these.
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        bits = static_cast<std::uint64_t>(now.tv_sec) << 30 ^ static_cast<std::uint64_t>(now.tv_nsec);
    }
    char digits[RANDOM_DIGITS + 1];
    std::snprintf(digits, sizeof(digits), "%012llx", static_cast<unsigned long long>(bits & 0xffffffffffffULL));
    char suffix[64];
    std::snprintf(suffix, sizeof(suffix), "%s%ld-%s%04x", TEMPORARY_MARK, static_cast<long>(::getpid()), digits,
                  checkOf(digits));
    return suffix;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The writing process of a temporary whose name, after the mark, is
// exactly as temporarySuffix makes it; 0 for any other name.
pid_t writerOf(char const* suffix) {
    // One to ten digits, no leading zero.
    if (*suffix < '1' || *suffix > '9')
        return 0;
    long long pid = 0;
    char const* digit = suffix;
    for (; *digit >= '0' && *digit <= '9'; ++digit) {
        if (digit - suffix == 10)
            return 0;
        pid = pid * 10 + (*digit - '0');
    }
    if (*digit != '-' || pid > INT_MAX)
        return 0;
    char const* random = digit + 1;
    if (std::strlen(random) != RANDOM_DIGITS + CHECK_DIGITS ||
        !std::all_of(random, random + RANDOM_DIGITS + CHECK_DIGITS, isHexDigit))
        return 0;
    const unsigned check = static_cast<unsigned>(std::strtoul(random + RANDOM_DIGITS, nullptr, 16));
    return check == checkOf(random) ? static_cast<pid_t>(pid) : 0;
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

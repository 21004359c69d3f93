#include <gamecrypt/KeyFile.h>

#include <gamecrypt/CipherKey.h>
#include <gamecrypt/UnreadableFiles.h>

#include <io/FileSync.h>
#include <io/IOException.h>
#include <io/UserFolders.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gamecrypt {

char const* const KeyFile::BUNDLE_KEY_NAME = "bundle.key";

namespace {

[[noreturn]] void fail(char const* pattern, const lang::String& path) {
    lang::throwError(io::IOException(lang::Format(pattern, path)));
}

// Repeats a transfer until all count bytes are done, through signals and
// short counts; false when it fails or ends early.
template <class Transfer>
bool whole(unsigned char* bytes, int count, Transfer transfer) {
    while (count > 0) {
        ssize_t n = transfer(bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        count -= static_cast<int>(n);
    }
    return true;
}

// Makes every missing folder of the path's parent, private to the user.
void makeParentFolders(const lang::String& path) {
    std::string folders(path.c_str());
    for (size_t slash = folders.find('/', 1); slash != std::string::npos; slash = folders.find('/', slash + 1)) {
        std::string folder = folders.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            fail("Failed to create the folder of {0}", path);
    }
}

void create(const lang::String& path) {
    makeParentFolders(path);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Another start-up made it meanwhile: that one is the key.
        if (errno == EEXIST)
            return;
        fail("Failed to create key file {0}", path);
    }
    unsigned char key[KeyFile::KEY_SIZE];
    bool ok = whole(key, sizeof(key), [](unsigned char* b, int n) { return getrandom(b, n, 0); }) &&
              whole(key, sizeof(key), [fd](unsigned char* b, int n) { return ::write(fd, b, n); }) &&
              io::syncFile(fd) == 0;
    explicit_bzero(key, sizeof(key));
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(path.c_str());
        fail("Failed to create key file {0}", path);
    }
}

// Why the file at a key's path gives no key.
enum Fault { FAULT_NONE, FAULT_MISSING, FAULT_NO_KEY, FAULT_UNREADABLE };

// Reads the key from what opening the path gives, links followed. Fills why
// with what is wrong, for a message.
Fault load(const lang::String& path, CipherKey& key, lang::String& why) {
    // Not blocking: a pipe in the key's place must not hang the start.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        why = lang::Format("it cannot be opened: {0}", lang::String(std::strerror(error))).format();
        struct stat entry;
        if (::lstat(path.c_str(), &entry) != 0)
            return errno == ENOENT ? FAULT_MISSING : FAULT_UNREADABLE;
        // Something is there. A link that leads to no file and what is no
        // file (a socket) give no key; a file that cannot be opened, or a
        // link that cannot be followed for now, may still be the key.
        struct stat target;
        if (::stat(path.c_str(), &target) != 0) {
            if (errno == ELOOP) {
                why = "it is a loop of links";
                return FAULT_NO_KEY;
            }
            if (errno == ENOENT || errno == ENOTDIR) {
                why = "it is a link to no file";
                return FAULT_NO_KEY;
            }
            return FAULT_UNREADABLE;
        }
        if (!S_ISREG(target.st_mode)) {
            why = "it is not a regular file";
            return FAULT_NO_KEY;
        }
        return FAULT_UNREADABLE;
    }
    struct stat info;
    Fault fault = FAULT_NONE;
    if (::fstat(fd, &info) != 0) {
        why = lang::Format("it cannot be read: {0}", lang::String(std::strerror(errno))).format();
        fault = FAULT_UNREADABLE;
    } else if (!S_ISREG(info.st_mode)) {
        why = "it is not a regular file";
        fault = FAULT_NO_KEY;
    } else if (info.st_size != KeyFile::KEY_SIZE) {
        why = lang::Format("it holds {0,#} bytes instead of {1}", static_cast<double>(info.st_size), KeyFile::KEY_SIZE)
                  .format();
        fault = FAULT_NO_KEY;
    } else {
        key.resize(KeyFile::KEY_SIZE);
        // A read that ends early sets no errno.
        errno = 0;
        if (!whole(key.begin(), KeyFile::KEY_SIZE, [fd](unsigned char* b, int n) { return ::read(fd, b, n); })) {
            why = lang::Format("it cannot be read: {0}", lang::String(errno ? std::strerror(errno) : "it ended early"))
                      .format();
            fault = FAULT_UNREADABLE;
        }
    }
    ::close(fd);
    return fault;
}

[[noreturn]] void refuse(const lang::String& path, const lang::String& why) {
    lang::throwError(io::IOException(lang::Format("Key file {0} gives no key: {1}", path, why)));
}

} // namespace

void KeyFile::read(const lang::String& path, CipherKey& key) {
    lang::String why;
    switch (load(path, key, why)) {
    case FAULT_NONE:
        return;
    case FAULT_MISSING:
        fail("Failed to open {0}", path);
    default:
        refuse(path, why);
    }
}

KeyFile::Source KeyFile::readOrCreate(const lang::String& path, CipherKey& key) {
    lang::String why;
    switch (load(path, key, why)) {
    case FAULT_NONE:
        return SOURCE_READ;
    case FAULT_MISSING:
        create(path);
        read(path, key);
        return SOURCE_MADE;
    case FAULT_NO_KEY:
        // No key: kept for whoever can mend it, and replaced.
        if (!UnreadableFiles().keepAside(path, why))
            refuse(path, why);
        create(path);
        read(path, key);
        return SOURCE_REPLACED;
    default:
        // A key that may be good behind a fault of the disk or of its
        // rights: replacing it would lose every save made with it.
        refuse(path, why);
    }
}

lang::String KeyFile::persistenceKeyPath() { return io::UserFolders::config() + "/persistence.key"; }

} // namespace gamecrypt

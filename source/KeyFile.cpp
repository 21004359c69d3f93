/*
 * Keeps a fixed-size random key in a file. readOrCreate looks at the path without following links.
 * It makes a new key when none exists, and sets aside and replaces a file that is not a regular
 * file of KEY_SIZE bytes. It then reads the key back through read, which accepts only a regular
 * file of exactly KEY_SIZE bytes. Creation makes missing parent folders with mode 0700 and writes
 * the key with O_EXCL at mode 0600, so two start-ups racing settle on whichever file was made
 * first. Every failure throws io::IOException naming the path.
 */
#include <KeyFile.h>

#include <CipherKey.h>
#include <UnreadableFiles.h>

#include <io/IOException.h>
#include <io/UserFolders.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // Each slash after the first character ends a folder to make: for /a/b/k.key it makes /a, then
    // /a/b. The text after the last slash is the file and is left alone. EEXIST means the folder
    // is already there, whatever its mode.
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
    // All random bytes are drawn before any are written, and the file is synced before it counts
    // as made.
    bool ok = whole(key, sizeof(key), [](unsigned char* b, int n) { return getrandom(b, n, 0); }) &&
              whole(key, sizeof(key), [fd](unsigned char* b, int n) { return ::write(fd, b, n); }) && ::fsync(fd) == 0;
    explicit_bzero(key, sizeof(key));
    // close runs whatever happened before it, and its failure counts too. On any failure the
    // partial file is removed, so a later start-up makes a fresh key instead of reading a short
    // one.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(path.c_str());
        fail("Failed to create key file {0}", path);
    }
}

} // namespace

void KeyFile::read(const lang::String& path, CipherKey& key) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("Failed to open {0}", path);
    struct stat info;
    // The size is checked on the open descriptor itself. The descriptor is closed before either
    // error is thrown, and a wrong size is reported in preference to a read failure.
    bool sized = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == KEY_SIZE;
    key.resize(KEY_SIZE);
    bool ok = sized && whole(key.begin(), KEY_SIZE, [fd](unsigned char* b, int n) { return ::read(fd, b, n); });
    ::close(fd);
    if (!sized)
        lang::throwError(io::IOException(lang::Format("Key file {0} must hold exactly {1} bytes", path, KEY_SIZE)));
    if (!ok)
        fail("Failed to read {0}", path);
}

KeyFile::Source KeyFile::readOrCreate(const lang::String& path, CipherKey& key) {
    struct stat info;
    Source source = SOURCE_READ;
    // lstat does not follow links, so a symbolic link at path counts as no key and is set aside.
    // An error other than a missing file leaves the path for read to fail on. When keepAside
    // declines, read throws on the size.
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            create(path);
            source = SOURCE_MADE;
        }
    } else if (!S_ISREG(info.st_mode) || info.st_size != KEY_SIZE) {
        // No key: kept for whoever can mend it, and replaced.
        const lang::String reason = lang::Format("a key file must hold exactly {0} bytes", KEY_SIZE).format();
        if (UnreadableFiles().keepAside(path, reason)) {
            create(path);
            source = SOURCE_REPLACED;
        }
    }
    read(path, key);
    return source;
}

lang::String KeyFile::persistenceKeyPath() { return io::UserFolders::config() + "/persistence.key"; }

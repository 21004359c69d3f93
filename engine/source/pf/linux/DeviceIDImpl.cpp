#include "../DeviceIDImpl.h"

#include "../openssl/Digest.h"

#include <io/AppDataOutputStream.h>
#include <io/AtomicFileOutputStream.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace pf {

const char* const DeviceIDImpl::MACHINE_ID_PATH = "/etc/machine-id";
const char* const DeviceIDImpl::STORED_ID_NAME = "device-id";

namespace {

// The game's own constant: its id of a machine matches no other program's.
const char APPLICATION_KEY[] = "Kivo device identifier 7c1e4b9a0f3d4e28";
constexpr size_t MACHINE_ID_DIGITS = 32;
constexpr size_t ID_BYTES = 20;

lang::String sg_identifier;

std::string hex(const unsigned char* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Lowercase hex digits, count of them, and at most a line feed after.
bool isHexLine(const std::string& text, size_t count) {
    if (text.size() != count && !(text.size() == count + 1 && text[count] == '\n'))
        return false;
    return text.find_first_not_of("0123456789abcdef") >= count;
}

// The start of a small file (a line is all these hold); false, with errno,
// when it cannot be read. Not blocking: what is no regular file (a named
// pipe that would wait for a writer, a device) is not read.
bool readStart(const lang::String& path, std::string* text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    char buffer[128];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) < 0 && errno == EINTR) {
    }
    const int error = errno;
    ::close(fd);
    if (n < 0) {
        errno = error;
        return false;
    }
    text->assign(buffer, static_cast<size_t>(n));
    return true;
}

lang::String storedIdentifier(const lang::String& path) {
    if (path.length() == 0)
        lang::throwError(io::IOException(lang::Format("No user folder to keep the device identifier in")));
    std::string text;
    if (readStart(path, &text)) {
        if (!isHexLine(text, ID_BYTES * 2))
            lang::throwError(io::IOException(lang::Format("The device identifier in {0} is corrupt", path)));
        return lang::String().assign(text.data(), ID_BYTES * 2);
    }
    if (errno != ENOENT)
        lang::throwError(io::IOException(lang::Format("Failed to read {0}", path)));
    unsigned char bytes[ID_BYTES];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        lang::throwError(io::IOException(lang::Format("No random bytes for the device identifier")));
    const std::string line = hex(bytes, sizeof bytes) + "\n";
    io::AtomicFileOutputStream out(path);
    out.write(line.data(), static_cast<int>(line.size()));
    out.commit();
    return lang::String().assign(line.data(), ID_BYTES * 2);
}

} // namespace

lang::String DeviceIDImpl::uniqueIdentifier() const {
    if (sg_identifier.length() > 0)
        return sg_identifier;
    // Without a root the stream would write beside the process.
    const bool userFolder = io::AppDataOutputStream::path(lang::String()).length() > 0;
    return applicationIdentifier(MACHINE_ID_PATH,
                                 userFolder ? io::AppDataOutputStream::path(STORED_ID_NAME) : lang::String());
}

lang::String DeviceIDImpl::applicationIdentifier(const lang::String& machineIdPath, const lang::String& storedIdPath) {
    std::string machineId;
    if (!readStart(machineIdPath, &machineId) || !isHexLine(machineId, MACHINE_ID_DIGITS))
        return storedIdentifier(storedIdPath);
    unsigned char mac[SHA256_SIZE];
    hmacSha256(APPLICATION_KEY, sizeof APPLICATION_KEY - 1, machineId.data(), MACHINE_ID_DIGITS, mac);
    const std::string id = hex(mac, ID_BYTES);
    return lang::String(id.c_str());
}

void DeviceIDImpl::setIdentifier(const lang::String& identifier) { sg_identifier = identifier; }

} // namespace pf

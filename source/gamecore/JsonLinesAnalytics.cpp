#include <gamecore/JsonLinesAnalytics.h>

#include <gamecrypt/UnreadableFiles.h>

#include <lang/Debug.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gamecore {

namespace {

// The length of the UTF-8 sequence at text, or 0 when none starts there.
int utf8Length(const unsigned char* text, int left) {
    unsigned char c = text[0];
    int length = c < 0x80 ? 1 : c >= 0xc2 && c < 0xe0 ? 2 : c >= 0xe0 && c < 0xf0 ? 3 : c >= 0xf0 && c < 0xf5 ? 4 : 0;
    if (length == 0 || length > left)
        return 0;
    for (int i = 1; i < length; ++i)
        if ((text[i] & 0xc0) != 0x80)
            return 0;
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((c == 0xe0 && text[1] < 0xa0) || (c == 0xed && text[1] >= 0xa0) || (c == 0xf0 && text[1] < 0x90) ||
        (c == 0xf4 && text[1] >= 0x90))
        return 0;
    return length;
}

void appendJson(lang::String& line, const lang::String& text) {
    static const char digits[] = "0123456789abcdef";
    line += "\"";
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
    for (int i = 0; i < text.length();) {
        unsigned char c = bytes[i];
        int length = utf8Length(bytes + i, text.length() - i);
        if (length == 0) {
            line += "\\ufffd";
            ++i;
        } else if (c == '"' || c == '\\') {
            char escaped[3] = {'\\', static_cast<char>(c), 0};
            line += escaped;
            ++i;
        } else if (c < 0x20 || c == 0x7f) {
            char escaped[7] = {'\\', 'u', '0', '0', digits[c >> 4], digits[c & 15], 0};
            line += escaped;
            ++i;
        } else {
            line.append(text, i, static_cast<unsigned>(length));
            i += length;
        }
    }
    line += "\"";
}

// Not blocking: a named pipe in the file's place would hold the open until a
// reader came, and each write while the pipe is full. No link followed: the
// lines go nowhere but into the user's folder.
int openForAppending(const lang::String& path) {
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0600);
}

// Why what the open gave, or what stands at the path, is no file for the
// lines; empty when it is a regular file, or when nothing is there or a
// regular file that cannot be opened (neither is set aside).
lang::String whyNoFile(int fd, const lang::String& path) {
    struct stat info;
    const bool seen = fd >= 0 ? ::fstat(fd, &info) == 0 : ::lstat(path.c_str(), &info) == 0;
    if (!seen || S_ISREG(info.st_mode))
        return lang::String();
    if (S_ISLNK(info.st_mode))
        return "it is a link, which the game does not follow";
    return S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file";
}

// The file opened for appending; what stands in its place and is no regular
// file is set aside, with its line, for a new one.
int openRegularFile(const lang::String& path) {
    int fd = openForAppending(path);
    lang::String why = whyNoFile(fd, path);
    if (why.length() > 0) {
        if (fd >= 0)
            ::close(fd);
        fd = gamecrypt::UnreadableFiles().keepAside(path, why) ? openForAppending(path) : -1;
        // Something else took the place meanwhile: no lines this run.
        if (fd >= 0 && whyNoFile(fd, path).length() > 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        lang::Debug::printf("Analytics file not available: %s\n", path.c_str());
    return fd;
}

} // namespace

JsonLinesAnalytics::JsonLinesAnalytics(const lang::String& path) : m_fd(openRegularFile(path)) {}

JsonLinesAnalytics::~JsonLinesAnalytics() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void JsonLinesAnalytics::startSession(const lang::String&) { writeLine("{\"session\":\"start\"}"); }

void JsonLinesAnalytics::logEvent(const lang::String& name) {
    lang::String line("{\"event\":");
    appendJson(line, name);
    writeLine(line + "}");
}

void JsonLinesAnalytics::logEvent(const lang::String& name, const lang::Array<lang::String>& names,
                                  const lang::Array<lang::String>& values) {
    lang::String line("{\"event\":");
    appendJson(line, name);
    line += ",\"params\":{";
    for (int i = 0; i < names.size(); ++i) {
        if (i > 0)
            line += ",";
        appendJson(line, names[i]);
        line += ":";
        appendJson(line, values[i]);
    }
    writeLine(line + "}}");
}

void JsonLinesAnalytics::writeLine(const lang::String& line) {
    if (m_fd < 0)
        return;
    lang::String text = line + "\n";
    // One write per line, so that an appended line is never split by another writer.
    ssize_t written;
    do
        written = ::write(m_fd, text.c_str(), text.length());
    while (written < 0 && errno == EINTR);
    if (written != text.length())
        lang::Debug::printf("Analytics line lost\n");
}

} // namespace gamecore

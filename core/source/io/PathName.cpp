/*
 * Parses and normalises a path into the fixed buffer m_buf. m_path, m_drv, m_dir, m_basename and
 * m_suffix each point at a zero-ended piece carved out of it by allocate. The constructors first
 * copy the text to a stack buffer and check its length. parse then joins the parts, turns
 * backslashes into '/', resolves dots and splits out the drive, folder, base name and suffix.
 * Copying moves each pointer by its offset into the new buffer.
 */
#include <io/PathName.h>

#include <io/IOException.h>
#include <lang/throwError.h>

#include <cstdio>
#include <cstring>

namespace io {

namespace {

// 249 is the limit for a single path; a folder and name joined may reach 252.
constexpr int MAX_PATH_CHARS = 249;
constexpr int MAX_JOINED_CHARS = 252;

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Index of the n-th '/' met walking back from from (inclusive), or -1.
int separatorBefore(const char* s, int from, int n) {
    // Example: for "a/b/c", from 4 with n 2 finds the '/' at 3 and then the one at 1, and returns
    // 1.
    for (int j = from; j >= 0; --j) {
        if (s[j] == '/' && --n == 0)
            return j;
    }
    return -1;
}

// Drops s[cut + 1 .. last] by moving the rest of the text forward.
void cutOut(char* s, int cut, int last) { std::memmove(s + cut + 1, s + last + 1, std::strlen(s + last + 1) + 1); }

// One scan that resolves "." and ".." by characters, not whole components: a
// leading ".." stops it, and a trailing "/." or "/.." stays. False when a
// ".." would climb above the "/" that the path starts at, which would make
// the rest a relative path.
bool resolveDots(char* s) {
    // Example: "a/b/../c" finds ".." at 4 and cuts from the '/' at 1, giving "a/c". "a/../b" has
    // no second '/', so it cuts from the start, giving "b". "/../x" returns false.
    int i = 0;
    while (s[i] != 0 && s[i + 1] != 0) {
        if (s[i] == '.' && s[i + 1] == '.') {
            // A trailing ".." is stepped over and stays.
            if (s[i + 2] == 0) {
                ++i;
            } else if (i == 0) {
                return true;
            } else {
                const int cut = separatorBefore(s, i - 1, 2);
                if (cut < 0 && s[0] == '/')
                    return false;
                cutOut(s, cut, i + 2);
                i = cut + 1;
            }
        } else if (s[i] == '.' && s[i + 1] == '/') {
            // Example: "a/./b" drops "./", giving "a/b"; a leading "./x" becomes "x".
            const int cut = separatorBefore(s, i - 1, 1);
            cutOut(s, cut, i + 1);
            i = cut + 1;
        } else {
            ++i;
        }
    }
    return true;
}

} // namespace

PathName::PathName() {
    m_alloc = 0;
    // In an empty path, every part points at the same single zero byte.
    m_path = m_drv = m_dir = m_basename = m_suffix = allocate(1);
}

PathName::PathName(const lang::String& path) {
    const char* text = path.c_str();
    if (std::strlen(text) > MAX_PATH_CHARS)
        lang::throwError(IOException(lang::Format("Too long path name: \"{0}\"", path)));
    char copy[MAX_PATH_CHARS + 1];
    std::strcpy(copy, text);
    parse(copy, nullptr);
}

PathName::PathName(const lang::String& dir, const lang::String& name) {
    const int dirLen = static_cast<int>(std::strlen(dir.c_str()));
    const int nameLen = static_cast<int>(std::strlen(name.c_str()));
    // nameLen can be at most 252 - dirLen, so folder, joining '/', name and terminator fit the 254
    // bytes of copy.
    if (dirLen > MAX_PATH_CHARS || nameLen > MAX_JOINED_CHARS - dirLen)
        lang::throwError(IOException(lang::Format("Too long path name: \"{0}\" and \"{1}\"", dir, name)));
    char copy[MAX_JOINED_CHARS + 2];
    std::strcpy(copy, dir.c_str());
    // The name goes after the folder's terminator, so parse gets two C strings in one buffer.
    std::strcpy(copy + dirLen + 1, name.c_str());
    parse(copy, copy + dirLen + 1);
}

PathName::PathName(const PathName& other) { copyFrom(other); }

PathName& PathName::operator=(const PathName& other) {
    if (this != &other)
        copyFrom(other);
    return *this;
}

void PathName::copyFrom(const PathName& other) {
    m_alloc = other.m_alloc;
    // Only the used bytes are copied, and each part is rebased by its offset, because the parts
    // point inside m_buf.
    std::memcpy(m_buf, other.m_buf, m_alloc);
    m_path = m_buf + (other.m_path - other.m_buf);
    m_drv = m_buf + (other.m_drv - other.m_buf);
    m_dir = m_buf + (other.m_dir - other.m_buf);
    m_basename = m_buf + (other.m_basename - other.m_buf);
    m_suffix = m_buf + (other.m_suffix - other.m_buf);
}

char* PathName::allocate(int n) {
    // m_buf is filled from the front and never freed piece by piece. Each piece is zeroed, so it
    // ends in a terminator. Going past BUFFER_SIZE throws.
    if (m_alloc + n > BUFFER_SIZE) {
        // Before the path is stored it still points at the empty text, or is unset.
        const char* path = m_alloc > 0 ? m_path : "";
        lang::throwError(IOException(
            lang::Format("Path name buffer overflow, {0,#} bytes. Initial path name was \"{1}\".", m_alloc + n, path)));
    }
    char* p = m_buf + m_alloc;
    std::memset(p, 0, n);
    m_alloc += n;
    return p;
}

void PathName::parse(const char* first, const char* second) {
    m_alloc = 0;
    m_path = m_drv = m_dir = m_basename = m_suffix = allocate(1);

    char* path;
    if (!second) {
        // The 2 extra bytes leave room for a joining '/' and the terminator.
        path = allocate(static_cast<int>(std::strlen(first)) + 2);
        std::strcpy(path, first);
    } else {
        const int firstLen = static_cast<int>(std::strlen(first));
        // One leading separator on the name is dropped, so "dir" and "/x" give "dir/x", not
        // "dir//x".
        if (firstLen > 0 && isSeparator(second[0]))
            ++second;
        path = allocate(firstLen + static_cast<int>(std::strlen(second)) + 2);
        std::strcpy(path, first);
        // Example: "data" and "a.tga" give "data/a.tga". "data/" gets no second '/', and an empty
        // folder leaves "a.tga" alone.
        if (firstLen > 0 && !isSeparator(first[firstLen - 1]))
            std::strcat(path, "/");
        std::strcat(path, second);
    }
    for (char* c = path; *c; ++c) {
        if (*c == '\\')
            *c = '/';
    }
    char joined[MAX_JOINED_CHARS + 4];
    // The joined text is saved before dots are resolved, so the error message shows it as given.
    std::snprintf(joined, sizeof joined, "%s", path);
    if (!resolveDots(path))
        lang::throwError(IOException(lang::Format("Path name climbs above the root: \"{0}\"", joined)));
    m_path = path;

    const char* rest = path;
    // Example: "c:/x/y.tga" gives drive "c:", folder "/x/", base name "y" and suffix ".tga".
    if (const char* colon = std::strchr(rest, ':')) {
        const int n = static_cast<int>(colon - rest) + 1;
        char* drv = allocate(n + 1);
        std::memcpy(drv, rest, n);
        m_drv = drv;
        rest += n;
    }
    if (const char* slash = std::strrchr(rest, '/')) {
        const int n = static_cast<int>(slash - rest) + 1;
        char* dir = allocate(n + 1);
        std::memcpy(dir, rest, n);
        m_dir = dir;
        rest += n;
    }
    // The last dot decides: "a.b.c" gives base name "a.b" and suffix ".c". ".profile" gives an
    // empty base name and the whole name as suffix.
    if (const char* dot = std::strrchr(rest, '.')) {
        const int n = static_cast<int>(dot - rest);
        char* base = allocate(n + 1);
        std::memcpy(base, rest, n);
        m_basename = base;
        char* suffix = allocate(static_cast<int>(std::strlen(dot)) + 1);
        std::strcpy(suffix, dot);
        m_suffix = suffix;
    } else if (*rest) {
        char* base = allocate(static_cast<int>(std::strlen(rest)) + 1);
        std::strcpy(base, rest);
        m_basename = base;
    }
}

// The file name is the base name with the suffix appended.
lang::String PathName::filename() const {
    char name[MAX_PATH_CHARS + 1];
    std::strcpy(name, m_basename);
    std::strcat(name, m_suffix);
    return lang::String(name);
}

// One trailing '/' is dropped, then the text is cut at the last '/'. Example: "a/b/c.tga" and
// "a/b/c/" both give "a/b", "/x" gives "", and a name with no '/' also gives "".
PathName PathName::parent() const {
    char text[MAX_PATH_CHARS + 1];
    std::strcpy(text, m_path);
    int len = static_cast<int>(std::strlen(text));
    if (len > 0 && text[len - 1] == '/')
        text[--len] = 0;
    char* slash = std::strrchr(text, '/');
    if (slash)
        *slash = 0;
    else
        text[0] = 0;
    return PathName(lang::String(text));
}

} // namespace io

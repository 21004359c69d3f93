#pragma once

#include <lang/String.h>

namespace io {

// A path split into drive, directory, base name and suffix, with backslashes
// turned into '/' and "." and ".." resolved by text alone (the file system is
// never asked). All parts live in the object itself: no heap memory. Paths
// whose parts don't fit its 500 bytes throw io::IOException, and so do paths
// from "/" whose ".." would climb above it (a relative path keeps a leading
// "..").
class PathName {
public:
    PathName();
    // At most 249 characters.
    explicit PathName(const lang::String& path);
    // dir and name joined by one '/'; a leading separator of name is dropped
    // when dir is not empty. At most 249 characters of dir, 252 in all.
    PathName(const lang::String& dir, const lang::String& name);
    PathName(const PathName& other);
    PathName& operator=(const PathName& other);

    // The base name followed by the suffix.
    lang::String filename() const;
    // The path without its last component.
    PathName parent() const;

    // The parts as zero-terminated texts inside this object, read-only:
    // the whole path, "c:", "a/b/", "file", ".txt".
    const char* m_path;
    const char* m_drv;
    const char* m_dir;
    const char* m_basename;
    const char* m_suffix;

private:
    static constexpr int BUFFER_SIZE = 500;

    int m_alloc;
    char m_buf[BUFFER_SIZE];

    char* allocate(int n);
    void parse(const char* first, const char* second);
    void copyFrom(const PathName& other);
};

} // namespace io

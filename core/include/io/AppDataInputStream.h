#pragma once

#include <io/FileInputStream.h>

namespace io {

// Reads a file of the application's own writable folder: the name is joined
// below the root with io::PathName and never looked up in a bundle. A name
// whose join leaves the root (through "..") is refused like a missing file.
class AppDataInputStream : public FileInputStream {
public:
    explicit AppDataInputStream(const lang::String& name);

    // Empty means no root: names resolve against the working folder. Set
    // only while no other thread opens these streams.
    static void setRootPath(const lang::String& path);

    // The file that a stream on name reads; refuses a name as the
    // constructor does.
    static lang::String path(const lang::String& name);

    // Whether anything at all is there under the name, links not followed
    // (a file, a folder, a pipe, a link to nothing): what is there and
    // cannot be read is another case than nothing there. Refuses a name as
    // the constructor does.
    static bool exists(const lang::String& name);

private:
    static lang::String m_rootPath;
};

} // namespace io

#pragma once

#include <io/FileOutputStream.h>

namespace io {

// Creates or truncates a file of the application's own writable folder: the
// name is joined below the root with io::PathName. A name whose join leaves
// the root (through "..") is refused with the open failure.
class AppDataOutputStream : public FileOutputStream {
public:
    explicit AppDataOutputStream(const lang::String& name);

    // Independent of the input streams' root; same rules.
    static void setRootPath(const lang::String& path);

    // The file that a stream on name writes, for writers of their own (such
    // as io::AtomicFileOutputStream); refuses a name as the constructor does.
    static lang::String path(const lang::String& name);

private:
    static lang::String m_rootPath;
};

} // namespace io

/*
 * Opens named files below a root folder held in the static m_rootPath, shared by every instance.
 * Names are joined through joinBelowRoot, which throws the open failure for a name that climbs
 * out. setRootPath must run before names are resolved.
 */
#include <io/AppDataInputStream.h>

#include "AppDataPath.h"
#include "OpenFailure.h"

#include <cerrno>
#include <sys/stat.h>

namespace io {

lang::String AppDataInputStream::m_rootPath;

// The null bundle means these reads never go through the process-wide FileBundle.
AppDataInputStream::AppDataInputStream(const lang::String& name) : FileInputStream(path(name), nullptr) {}

lang::String AppDataInputStream::path(const lang::String& name) {
    return joinBelowRoot(m_rootPath, name, throwOpenFailure);
}

bool AppDataInputStream::exists(const lang::String& name) {
    struct stat info;
    // Only ENOENT counts as absent. Other errors, such as EACCES, count as present, and lstat does
    // not follow a final link, so a dangling link also counts as present.
    return ::lstat(path(name).c_str(), &info) == 0 || errno != ENOENT;
}

void AppDataInputStream::setRootPath(const lang::String& path) { m_rootPath = path; }

} // namespace io

#include <io/AppDataInputStream.h>

#include "AppDataPath.h"
#include "OpenFailure.h"

namespace io {

lang::String AppDataInputStream::m_rootPath;

AppDataInputStream::AppDataInputStream(const lang::String& name) : FileInputStream(path(name), nullptr) {}

lang::String AppDataInputStream::path(const lang::String& name) {
    return joinBelowRoot(m_rootPath, name, throwOpenFailure);
}

void AppDataInputStream::setRootPath(const lang::String& path) { m_rootPath = path; }

} // namespace io

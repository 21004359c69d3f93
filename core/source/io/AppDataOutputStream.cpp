/*
 * Creates files for writing below the static m_rootPath. Names are joined through joinBelowRoot,
 * so a name that leaves the root throws the write-open failure.
 */
#include <io/AppDataOutputStream.h>

#include "AppDataPath.h"
#include "OpenFailure.h"

namespace io {

lang::String AppDataOutputStream::m_rootPath;

AppDataOutputStream::AppDataOutputStream(const lang::String& name) : FileOutputStream(path(name)) {}

lang::String AppDataOutputStream::path(const lang::String& name) {
    return joinBelowRoot(m_rootPath, name, throwOpenForWritingFailure);
}

void AppDataOutputStream::setRootPath(const lang::String& path) { m_rootPath = path; }

} // namespace io

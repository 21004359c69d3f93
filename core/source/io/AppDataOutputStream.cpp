#include <io/AppDataOutputStream.h>

#include "AppDataPath.h"
#include "OpenFailure.h"

namespace io {

lang::String AppDataOutputStream::m_rootPath;

AppDataOutputStream::AppDataOutputStream(const lang::String& name) : FileOutputStream(joinBelowRoot(m_rootPath, name, throwOpenForWritingFailure)) {}

void AppDataOutputStream::setRootPath(const lang::String& path) { m_rootPath = path; }

} // namespace io

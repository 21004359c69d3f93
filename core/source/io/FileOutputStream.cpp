#include <io/FileOutputStream.h>

#include "OpenFailure.h"

#include <io/FileNotFoundException.h>
#include <lang/throwError.h>

namespace io {

void throwOpenForWritingFailure(const lang::String& name) {
    lang::throwError(FileNotFoundException(lang::Format("Failed to open {0} for writing", name)));
}

FileOutputStream::FileOutputStream(const lang::String& name) : m_file(std::fopen(name.c_str(), "wb")), m_name(name) {
    if (!m_file)
        throwOpenForWritingFailure(m_name);
}

FileOutputStream::~FileOutputStream() { std::fclose(m_file); }

void FileOutputStream::write(const void* data, int size) {
    // Flushed at once: buffered bytes would only fail at the close in the
    // destructor, where nobody can hear it.
    if (size < 0 || (size > 0 && std::fwrite(data, 1, size, m_file) != static_cast<size_t>(size)) ||
        std::fflush(m_file) != 0)
        lang::throwError(IOException(lang::Format("Failed to write {1,#} bytes to {0}", toString(), size)));
}

lang::String FileOutputStream::toString() const { return m_name; }

} // namespace io

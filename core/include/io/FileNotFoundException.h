#pragma once

#include <io/IOException.h>
#include <lang/Format.h>

namespace io {

// A file output stream could not create its file.
class FileNotFoundException : public IOException {
public:
    FileNotFoundException() {}
    explicit FileNotFoundException(const lang::Format& msg) : IOException(msg) {}
};

} // namespace io

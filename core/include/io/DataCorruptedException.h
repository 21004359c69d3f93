#pragma once

#include <io/IOException.h>
#include <lang/Format.h>

namespace io {

// Data that can't be what it claims to be, such as a malformed bundle index.
class DataCorruptedException : public IOException {
public:
    DataCorruptedException() {}
    explicit DataCorruptedException(const lang::Format& msg) : IOException(msg) {}
};

} // namespace io

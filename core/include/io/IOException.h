#pragma once

#include <lang/Exception.h>
#include <lang/Format.h>

namespace io {

// Every stream, file, path and parse failure of the io module and of the
// readers built on it.
class IOException : public lang::Exception {
public:
    IOException() {}
    explicit IOException(const lang::Format& msg) : lang::Exception(msg) {}
};

} // namespace io

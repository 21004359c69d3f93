#pragma once

#include <lang/String.h>

namespace io {

// io::IOException "Failed to open {0}", a name over 128 bytes shortened to
// "... " and its last 124 bytes.
[[noreturn]] void throwOpenFailure(const lang::String& name);

// io::FileNotFoundException "Failed to open {0} for writing", the whole name.
[[noreturn]] void throwOpenForWritingFailure(const lang::String& name);

} // namespace io

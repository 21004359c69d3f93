#pragma once

#include <io/InputStream.h>

#include <string>

namespace testsupport {

// What one read of up to size bytes from in gives.
inline std::string readString(io::InputStream& in, int size) {
    std::string s(size, '\0');
    s.resize(in.read(&s[0], size));
    return s;
}

} // namespace testsupport

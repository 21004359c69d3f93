// Paths from outside text: one text, or a folder and a name split at the first NUL.
#include <io/IOException.h>
#include <io/PathName.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    try {
        io::PathName path(input.c_str());
        path.parent().filename();
        io::PathName copy;
        copy = path;
        if (std::strcmp(copy.m_path, path.m_path) != 0)
            __builtin_trap();
        // A path from the root never turns into a relative one.
        if ((input[0] == '/' || input[0] == '\\') && path.m_path[0] != '/')
            __builtin_trap();
    } catch (const io::IOException&) {
    }
    if (split != std::string::npos) {
        try {
            io::PathName joined(input.substr(0, split).c_str(), input.substr(split + 1).c_str());
            joined.parent();
        } catch (const io::IOException&) {
        }
    }
    return 0;
}

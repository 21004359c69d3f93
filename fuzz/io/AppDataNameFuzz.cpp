// Names for the user's folder as a server or a script may give them: whatever
// the name, the joined path that is opened stays inside the root.
#include "AppDataPath.h"
#include "OpenFailure.h"

#include <io/IOException.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static const char* const roots[] = {"/data/root", "/data/root/", "data/root", "../up/root", "./r", "a\\b/c"};
    std::string root = roots[data[0] % (sizeof roots / sizeof roots[0])];
    const std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
    lang::String path;
    try {
        path = io::joinBelowRoot(root.c_str(), name.c_str(), io::throwOpenFailure);
    } catch (const io::IOException&) {
        return 0;
    }
    // The system resolves "." and ".." by components, as lexically_normal does.
    for (char& c : root)
        c = c == '\\' ? '/' : c;
    const std::filesystem::path opened = std::filesystem::path(path.c_str()).lexically_normal();
    const std::filesystem::path below = opened.lexically_relative(std::filesystem::path(root).lexically_normal());
    if (below.empty() || *below.begin() == "..")
        __builtin_trap();
    return 0;
}

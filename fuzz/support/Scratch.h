#pragma once

// The files of a fuzz target live in a folder of its own under the temporary
// folder: $TMPDIR, which `make fuzz` points at a folder of the target's own
// and removes after the run, however it ends. A normal exit removes it too.

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace fuzzsupport {

// The folder, made at the first call.
inline const char* scratchFolder() {
    // Plain storage: the exit handler may run after static objects are gone.
    static char folder[4096];
    if (!folder[0]) {
        const std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-XXXXXX").string();
        if (pattern.size() >= sizeof folder)
            std::abort();
        std::memcpy(folder, pattern.c_str(), pattern.size() + 1);
        if (!mkdtemp(folder))
            std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
    }
    return folder;
}

// name's path in the folder.
inline std::string scratchPath(const std::string& name) { return std::string(scratchFolder()) + "/" + name; }

// Writes size bytes as the file name in the folder, replacing it; returns its path.
inline std::string writeScratchFile(const std::string& name, const void* data, std::size_t size) {
    const std::string path = scratchPath(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    if (!out.flush())
        std::abort();
    return path;
}

// Removes everything in the folder.
inline void emptyScratchFolder() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(scratchFolder(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

} // namespace fuzzsupport

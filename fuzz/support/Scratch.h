#pragma once

// The files of a fuzz target live in a folder of its own under $TMPDIR, which
// `make fuzz` points at a folder of the target's own and removes after the
// run, however it ends; without $TMPDIR, in memory (/dev/shm) where the system
// has it. On a disk, ext4 writes out at once each file that is renamed over
// another or cut to nothing, as the game's saves and the targets' inputs are:
// the disk, not the code, would set the pace. A normal exit removes the folder.

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <stdlib.h>
#include <unistd.h>

namespace fuzzsupport {

// The folder, made at the first call.
inline const char* scratchFolder() {
    // Plain storage: the exit handler may run after static objects are gone.
    static char folder[4096];
    if (!folder[0]) {
        const bool inMemory = !std::getenv("TMPDIR") && access("/dev/shm", W_OK | X_OK) == 0;
        const std::filesystem::path under = inMemory ? "/dev/shm" : std::filesystem::temp_directory_path();
        const std::string pattern = (under / "fuzz-XXXXXX").string();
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

#pragma once

// What keeps a target's inputs quick without changing what they run.

#include <io/FileSync.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace fuzzsupport {

// The target's files are scratch, gone after the run: flushing each input's
// writes to the disk would make the disk, not the code, set the pace. The
// writers still call the flush at the same places. Targets call it at the
// start of every input, so that a replay of one input does the same.
inline void skipDiskFlushes() {
    io::setSyncFunction([](int) { return 0; });
}

// For LLVMFuzzerInitialize: adds "-flag=value" to libFuzzer's arguments
// unless the command line gives the flag. The arguments stay for the run.
inline void defaultFlag(int* argc, char*** argv, const char* flag, const char* value) {
    const std::string prefix = std::string("-") + flag + "=";
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], prefix.c_str(), prefix.size()) == 0)
            return;
    // Statics, so that the leak check at the end sees them held.
    static std::deque<std::string> added;
    static std::vector<char*> args;
    added.push_back(prefix + value);
    args.assign(*argv, *argv + *argc);
    args.push_back(added.back().data());
    args.push_back(nullptr);
    *argv = args.data();
    ++*argc;
}

} // namespace fuzzsupport

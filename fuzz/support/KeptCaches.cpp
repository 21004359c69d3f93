// Linked into the libFuzzer targets that keep one GL context, the page
// fonts or a loopback server across inputs. The driver's context, Pango's
// and fontconfig's caches and the server's record of requests grow and
// shrink as they like: every input would look like a leak to libFuzzer and
// be run again under a full leak scan. Leak runs are off unless the command line asks
// for them; a leak still fails the run at its end.

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// Adds "-flag=value" to libFuzzer's arguments unless the command line gives
// the flag. The arguments stay for the run.
void defaultFlag(int* argc, char*** argv, const char* flag, const char* value) {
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

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    defaultFlag(argc, argv, "detect_leaks", "0");
    return 0;
}

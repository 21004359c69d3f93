#include "../LauncherImpl.h"

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>
#include <thread>

extern char** environ;

namespace pf {

namespace {

// The address without its scheme, when the scheme is one of those opened;
// null otherwise. With a scheme first, no address starts with '-', which
// xdg-open would take for an option.
const char* afterScheme(const char* url) {
    static const char* const schemes[] = {"http://", "https://", "mailto:"};
    for (const char* scheme : schemes) {
        const size_t length = std::strlen(scheme);
        if (strncasecmp(url, scheme, length) == 0)
            return url + length;
    }
    return nullptr;
}

bool isOpenable(const lang::String& url) {
    // Blanks and control characters (NUL among them) could split or bend the
    // address on its way.
    for (int i = 0; i < url.length(); ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (c <= ' ' || c == 0x7f)
            return false;
    }
    const char* rest = afterScheme(url.c_str());
    // Absolute: a host after "//", a recipient after "mailto:".
    return rest && *rest && *rest != '/' && *rest != '?' && *rest != '#';
}

} // namespace

bool LauncherImpl::openURL(const lang::String& url) {
    if (!isOpenable(url))
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The game's files and sockets stay the game's.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The game's loop keeps SIGHUP, SIGINT and SIGTERM blocked (framework::RunLoop);
    // the program it opens gets every signal back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    char* const argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, "xdg-open", &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return false;
    // xdg-open may wait for the browser it starts: it is waited for apart,
    // so that it leaves no zombie behind.
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread it stays a zombie until the game ends; it was opened all the same.
    }
    return true;
}

} // namespace pf

/*
 * Builds per-user data and config folder paths. An absolute path in the given XDG variable is
 * used; otherwise HOME plus the default subfolder is used. The application name is then appended,
 * and it throws when neither variable is usable.
 */
#include <io/UserFolders.h>

#include <io/IOException.h>
#include <lang/Application.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cstdlib>
#include <string>

namespace io {

namespace {

lang::String programFolder(const char* variable, const char* underHome) {
    const char* base = std::getenv(variable);
    std::string folder;
    // Empty or relative values are ignored: with XDG_CONFIG_HOME unset and HOME "/home/u",
    // config() gives "/home/u/.config/" followed by the name.
    if (base && base[0] == '/') {
        folder = base;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/')
            lang::throwError(IOException(lang::Format("Neither {0} nor HOME names the user's folder", variable)));
        folder = std::string(home) + underHome;
    }
    return lang::String((folder + "/" + lang::Application::NAME).c_str());
}

} // namespace

lang::String UserFolders::data() { return programFolder("XDG_DATA_HOME", "/.local/share"); }

lang::String UserFolders::config() { return programFolder("XDG_CONFIG_HOME", "/.config"); }

} // namespace io

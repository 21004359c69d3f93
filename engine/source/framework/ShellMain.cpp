/*
 * Entry point of the desktop shell: it parses options, handles help and version, routes debug and
 * trace output, then runs the game and turns the outcome into the process's exit code. run sets
 * things up in order: it blocks termination signals, loads the input script, finds the documents
 * and data folders, and makes the screen, clock and Shell. It then registers frame dumps and makes
 * the RunLoop, then calls launch, becomeActive, the loop and terminate. The exit code is 2 for bad
 * options, 1 for an exception or for frame dumps never presented, and otherwise the Shell's exit
 * code.
 */
#include <framework/ShellMain.h>

#include <framework/Clock.h>
#include <framework/InputScript.h>
#include <framework/RunLoop.h>
#include <framework/Shell.h>
#include <framework/ShellOptions.h>
#include <framework/Trace.h>
#include <io/UserFolders.h>
#include <lang/Application.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace framework {

namespace {

// Makes every missing folder of path, private to the user.
void makeFolders(const std::string& path) {
    // Each prefix up to a slash is made in turn, searching from position 1 so that a leading slash
    // is never tried as an empty folder; the last pass takes the whole path. Example: /a/b makes
    // /a and then /a/b.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        // Existing folders are accepted whatever their mode; only new ones get 0700.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            lang::throwError(
                lang::Exception(lang::Format("Cannot make the folder {0}: {1}", folder.c_str(), std::strerror(errno))));
        if (slash == std::string::npos)
            break;
    }
    // An existing file that is not a folder gets past mkdir through EEXIST, so it is caught here.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        lang::throwError(lang::Exception(lang::Format("{0} is not a folder", path.c_str())));
}

lang::String documentsFolder(const ShellOptions& options) {
    // An empty option falls back to the user's data folder.
    const lang::String path = options.documentsPath.length() > 0 ? options.documentsPath : io::UserFolders::data();
    makeFolders(path.c_str());
    return path;
}

// The game data bundled with the program: the folder data beside it.
lang::String defaultDataFolder() {
    char exe[4096];
    // readlink adds no terminator, so the string is built from the length n; on failure, data is
    // taken relative to the working directory.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return lang::String("data");
    std::string path(exe, static_cast<size_t>(n));
    // Example: /opt/game/bin/game gives /opt/game/bin/data.
    return lang::String((path.substr(0, path.rfind('/')) + "/data").c_str());
}

int run(const ShellOptions& options, ScreenFactory createScreen) {
    // Before the screen, the first to start threads.
    RunLoop::catchTerminationSignals();
    InputScript script;
    if (options.inputPath.length() > 0)
        script.load(options.inputPath);
    const lang::String documents = documentsFolder(options);
    const lang::String data = options.dataPath.length() > 0 ? options.dataPath : defaultDataFolder();
    std::unique_ptr<Screen> screen = createScreen(options);
    std::unique_ptr<Clock> clock =
        options.fixedDt > 0 ? Clock::fixedStep(std::llround(options.fixedDt * 1e6)) : Clock::monotonic();
    Shell shell(*screen, *clock, data, documents);
    shell.setVideoSeconds(options.videoSeconds);
    for (int i = 0; i < options.dumps.size(); ++i)
        shell.addFrameDump(options.dumps[i].frame, options.dumps[i].path);
    // Headless runs on a virtual clock go as fast as they can. The loop is
    // there before the launch, for an alert that the game's start puts up.
    RunLoop loop(shell, *screen, script, options.frames, !(options.headless && options.fixedDt > 0));
    shell.launch();
    shell.becomeActive();
    loop.run();
    shell.terminate();
    // Dumps still pending mean their frames were never reached, which fails the run even when the
    // game exited cleanly.
    if (shell.pendingFrameDumps() > 0) {
        lang::Debug::report("%d frame(s) to write were never presented\n", shell.pendingFrameDumps());
        return 1;
    }
    return shell.exitCode();
}

} // namespace

int shellMain(int argc, char** argv, ScreenFactory createScreen) {
    ShellOptions options;
    try {
        options = ShellOptions::parse(argc, argv);
    } catch (const lang::Exception& e) {
        lang::Debug::report("%s\n\n%s", e.getMessage().format().c_str(), ShellOptions::usage());
        // 2 marks a usage error, distinct from the 1 of a failed run.
        return 2;
    }
    if (options.help) {
        std::fputs(ShellOptions::usage(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s %s\n", lang::Application::NAME, lang::Application::VERSION);
        return 0;
    }
    if (options.verbose)
        lang::Debug::setSink([](const char* text) { lang::Debug::report("%s", text); });
    if (options.trace)
        Trace::setSink([](const char* line) { std::fprintf(stderr, "%s\n", line); });
    try {
        // Any Throwable from run, such as a folder that cannot be made or a failed launch, becomes
        // exit code 1.
        return run(options, createScreen);
    } catch (const lang::Throwable& e) {
        lang::Debug::report("%s\n", e.getMessage().format().c_str());
        return 1;
    }
}

} // namespace framework

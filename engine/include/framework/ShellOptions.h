#pragma once

#include <lang/Array.h>
#include <lang/String.h>

namespace framework {

// The shell's command line.
struct ShellOptions {
    struct FrameDump {
        int frame = 0;
        lang::String path;
    };

    bool help = false;
    bool version = false;
    // Writes lang::Debug's diagnostic lines to stderr.
    bool verbose = false;
    bool headless = false;
    // Frames to present before the shell terminates; -1 runs until told to stop.
    int frames = -1;
    // Seconds each update is given, from a virtual clock; 0 measures real time.
    double fixedDt = 0;
    // The longest each movie plays, in seconds; 0 ends it at the next tick,
    // negative lets it play to its end.
    double videoSeconds = -1;
    lang::String dataPath;
    lang::String documentsPath;
    lang::String inputPath;
    lang::Array<FrameDump> dumps;
    bool trace = false;

    // A value follows its option as the next argument or after "="
    // (--frames 3, --frames=3). Throws lang::Exception naming the first
    // argument it cannot take.
    static ShellOptions parse(int argc, const char* const* argv);
    // The text of --help.
    static const char* usage();
};

} // namespace framework

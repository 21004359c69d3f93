/*
 * Parses long command-line options into a ShellOptions value with getopt_long. Any missing,
 * unknown or out-of-range value throws a lang::Exception whose message names the option. Whole
 * numbers go through parseWholeNumber and decimals through strtod, and both are first checked with
 * startsAsNumber so that leading blanks and '+' are refused. usage() returns the matching help
 * text, built once.
 */
#include <framework/ShellOptions.h>

#include "WholeNumber.h"

#include <lang/Application.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <getopt.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace framework {

namespace {

// Throws and never returns, so callers continue only with a good value. The message puts the value
// in {1} and the option in {0}.
[[noreturn]] void refuse(const char* option, const char* value) {
    lang::throwError(lang::Exception(lang::Format("Bad value \"{1}\" for {0}", option, value)));
}

// A whole number from 0 that ends where stop is (a terminator or a separator).
int wholeNumber(const char* option, const char* text, char stop = 0) {
    // The upper bound is the largest int, so the cast below cannot lose anything. With stop ':',
    // "12:a.png" gives 12; with the default terminator, "12x" stops at 'x' and is refused.
    long n = 0;
    if (!parseWholeNumber(text, stop, 0, 0x7fffffff, &n))
        refuse(option, text);
    return static_cast<int>(n);
}

// A decimal number within [low, high], or above low when low is left open.
double decimal(const char* option, const char* text, double low, bool lowOpen, double high) {
    char* end = nullptr;
    const double x = std::strtod(text, &end);
    // *end must be the terminator, so "0.5s" is refused, and a NaN fails both comparisons. With
    // lowOpen, fixed-dt 0 is refused while video-seconds 0 is accepted; 3600.5 fails the upper
    // bound.
    if (!startsAsNumber(text) || *end || !((lowOpen ? x > low : x >= low) && x <= high))
        refuse(option, text);
    return x;
}

} // namespace

ShellOptions ShellOptions::parse(int argc, const char* const* argv) {
    // Each value is both the index of its entry in options and the val that getopt_long returns
    // for it, so the two lists must stay in the same order.
    enum {
        HELP,
        VERSION,
        VERBOSE,
        HEADLESS,
        TRACE,
        FRAMES,
        FIXED_DT,
        VIDEO_SECONDS,
        DATA,
        DOCUMENTS,
        INPUT,
        DUMP_FRAME
    };
    // getopt_long requires the all-zero entry that ends the table.
    static const option options[] = {
        {"help", no_argument, nullptr, HELP},
        {"version", no_argument, nullptr, VERSION},
        {"verbose", no_argument, nullptr, VERBOSE},
        {"headless", no_argument, nullptr, HEADLESS},
        {"trace", no_argument, nullptr, TRACE},
        {"frames", required_argument, nullptr, FRAMES},
        {"fixed-dt", required_argument, nullptr, FIXED_DT},
        {"video-seconds", required_argument, nullptr, VIDEO_SECONDS},
        {"data", required_argument, nullptr, DATA},
        {"documents", required_argument, nullptr, DOCUMENTS},
        {"input", required_argument, nullptr, INPUT},
        {"dump-frame", required_argument, nullptr, DUMP_FRAME},
        {nullptr, 0, nullptr, 0},
    };
    ShellOptions o;
    // getopt keeps its place in globals: 0 starts it afresh. It does not
    // write argv while it stops at the first argument that is no option
    // ("+"); ":" tells a missing value from an unknown option, and it prints
    // nothing itself.
    optind = 0;
    opterr = 0;
    // getopt_long takes char* const*.
    char* const* args = const_cast<char* const*>(argv);
    for (;;) {
        // This is the index of the argument getopt_long is about to read, kept so error messages
        // quote what was typed. Before the first call optind is 0, which means argv[1]; with
        // "--frames" followed by a separate value, optind moves past both but at still names
        // "--frames".
        const int at = optind > 0 ? optind : 1;
        const int id = getopt_long(argc, args, "+:", options, nullptr);
        if (id == -1)
            break;
        if (id == ':')
            lang::throwError(lang::Exception(lang::Format("{0} needs a value", argv[at])));
        // Any id outside the enum is rejected here, before it can index options.
        if (id == '?' || id < 0 || id > DUMP_FRAME)
            lang::throwError(lang::Exception(lang::Format("Unknown option {0}", argv[at])));
        // The option's name comes from the table, so a value error quotes the full name even when
        // an abbreviation such as "--fra" was typed.
        const std::string name = std::string("--") + options[id].name;
        const char* arg = name.c_str();
        const char* text = optarg;
        switch (id) {
        case HELP:
            o.help = true;
            break;
        case VERSION:
            o.version = true;
            break;
        case VERBOSE:
            o.verbose = true;
            break;
        case HEADLESS:
            o.headless = true;
            break;
        case TRACE:
            o.trace = true;
            break;
        case FRAMES:
            o.frames = wholeNumber(arg, text);
            break;
        case FIXED_DT:
            // Positive and at most a second: the game never sees more than 0.1 s anyway.
            o.fixedDt = decimal(arg, text, 0, true, 1);
            break;
        case VIDEO_SECONDS:
            // An hour is longer than any movie the game brings.
            o.videoSeconds = decimal(arg, text, 0, false, 3600);
            break;
        case DATA:
            o.dataPath = text;
            break;
        case DOCUMENTS:
            o.documentsPath = text;
            break;
        case INPUT:
            o.inputPath = text;
            break;
        case DUMP_FRAME: {
            // The value needs a colon and a non-empty path after it. "7:" is refused here,
            // ":x.png" fails in wholeNumber, and "3:a.png" records frame 3 with path "a.png".
            const char* colon = std::strchr(text, ':');
            if (!colon || !colon[1])
                refuse(arg, text);
            FrameDump dump;
            dump.frame = wholeNumber(arg, text, ':');
            dump.path = colon + 1;
            // Repeated --dump-frame options are kept in the order given.
            o.dumps.add(dump);
            break;
        }
        }
    }
    // The "+" mode stops at the first argument that is no option, as does "--". Whatever is left
    // over is refused, for example "extra" in "--trace extra".
    if (optind < argc)
        lang::throwError(lang::Exception(lang::Format("Unknown option {0}", argv[optind])));
    return o;
}

const char* ShellOptions::usage() {
    // Built on the first call only; being static, the pointer returned from c_str stays valid for
    // the rest of the program.
    static const std::string text =
        std::string("Options:\n"
                    "  --headless             draw without a window or display (EGL surfaceless)\n"
                    "  --frames N             terminate after N frames (the game's and the films')\n"
                    "  --fixed-dt S           give every frame S seconds (0 < S <= 1) of a virtual clock;\n"
                    "                         headless runs then go as fast as they can\n"
                    "  --video-seconds S      end every film after S seconds at most (0 <= S <= 3600;\n"
                    "                         0 ends it at the next tick; default: it plays to its end)\n"
                    "  --data DIR             the game data (default: the folder data beside the program)\n"
                    "  --documents DIR        the user's folder (default: $XDG_DATA_HOME/") +
        lang::Application::NAME +
        ", made 0700)\n"
        "  --input FILE           play a script of timed touches, tilts, keys and activation changes\n"
        "  --dump-frame N:FILE    write frame N (from 0) as PNG, as shown; may be repeated\n"
        "  --trace                one line per shell event and game call on stderr\n"
        "  --verbose              the diagnostic lines on stderr\n"
        "  --version              the program's name and version\n"
        "  --help                 this text\n"
        "\n"
        "Window: the left mouse button is a finger, the right one a pinch about the\n"
        "centre, the mouse wheel passes its steps; arrow keys tilt the device, Home\n"
        "levels it; closing the window quits.\n"
        "\n"
        "Input script lines: FRAME COMMAND ARGS..., frames in order, '#' starts a comment:\n"
        "  touch down|move|up|cancel FINGER X Y   X, Y in logical screen pixels\n"
        "  tilt X Y Z                             raw accelerometer sample in g, held\n"
        "  key down|up NAME                       NAME as the game knows it (A, SPACE, ...)\n"
        "  wheel N                                N steps of the mouse wheel, away from the\n"
        "                                         user positive (-1000 to 1000)\n"
        "  activate | deactivate                  the application gains or loses activation\n"
        "  alert BUTTON                           press button 0, 1 or 2 of the alert up, or of\n"
        "                                         the next (headless: alerts wait for this)\n"
        "  notify [EVENT]                         a local notification arrives, with the event name\n"
        "  badge N                                the application icon's badge becomes N\n";
    return text.c_str();
}

} // namespace framework

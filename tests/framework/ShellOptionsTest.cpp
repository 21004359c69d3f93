/*
 * Tests command line parsing. It covers the defaults, every option, bad values named with their
 * option, values given after "=" or as the next argument, and the version and verbose flags. It
 * also checks that the input script commands listed by --help are the same set as the README's.
 */
#include "support/ThrownMessage.h"

#include <framework/ShellOptions.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using framework::ShellOptions;

namespace {

ShellOptions parse(std::vector<const char*> args) {
    // ShellOptions::parse expects the program name first, as argv[0].
    args.insert(args.begin(), "kivo");
    return ShellOptions::parse(static_cast<int>(args.size()), args.data());
}

TEST(ShellOptionsTest, DefaultsRunWindowedForeverOnRealTime) {
    const ShellOptions o = parse({});
    EXPECT_FALSE(o.help);
    EXPECT_FALSE(o.headless);
    EXPECT_FALSE(o.trace);
    EXPECT_EQ(o.frames, -1);
    EXPECT_EQ(o.fixedDt, 0);
    // A negative video length is the default, and the check allows any negative value.
    EXPECT_LT(o.videoSeconds, 0);
    EXPECT_EQ(o.dataPath, "");
    EXPECT_EQ(o.documentsPath, "");
    EXPECT_EQ(o.inputPath, "");
    EXPECT_EQ(o.dumps.size(), 0);
}

TEST(ShellOptionsTest, EveryOptionIsRead) {
    // "0:a:b.png" splits at its first colon, so the path keeps the second colon.
    const ShellOptions o = parse({"--headless", "--frames", "300", "--fixed-dt", "0.02", "--video-seconds", "2.5",
                                  "--data", "d", "--documents", "u", "--input", "in.txt", "--dump-frame",
                                  "299:shot.png", "--dump-frame", "0:a:b.png", "--trace", "--help"});
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 300);
    EXPECT_DOUBLE_EQ(o.fixedDt, 0.02);
    EXPECT_DOUBLE_EQ(o.videoSeconds, 2.5);
    EXPECT_EQ(o.dataPath, "d");
    EXPECT_EQ(o.documentsPath, "u");
    EXPECT_EQ(o.inputPath, "in.txt");
    ASSERT_EQ(o.dumps.size(), 2);
    EXPECT_EQ(o.dumps[0].frame, 299);
    EXPECT_EQ(o.dumps[0].path, "shot.png");
    EXPECT_EQ(o.dumps[1].frame, 0);
    EXPECT_EQ(o.dumps[1].path, "a:b.png");
    EXPECT_TRUE(o.trace);
    EXPECT_TRUE(o.help);
}

// The rows show that frames must be a whole number that is not negative and fits, that dt must be
// above 0 and at most a second, and that video seconds may not be negative or over an hour. A
// leading plus or blank is refused even for a value in range, and a flag given with "=" is unknown
// as a whole.
TEST(ShellOptionsTest, BadArgumentsAreNamed) {
    const struct {
        const char* name;
        std::vector<const char*> args;
        const char* message;
    } rows[] = {
        {"unknown", {"--fast"}, "Unknown option --fast"},
        {"missing value", {"--frames"}, "--frames needs a value"},
        {"negative frames", {"--frames", "-1"}, "Bad value \"-1\" for --frames"},
        {"frames with junk", {"--frames", "12x"}, "Bad value \"12x\" for --frames"},
        {"frames too many", {"--frames", "99999999999"}, "Bad value \"99999999999\" for --frames"},
        {"zero dt", {"--fixed-dt", "0"}, "Bad value \"0\" for --fixed-dt"},
        {"dt over a second", {"--fixed-dt", "2"}, "Bad value \"2\" for --fixed-dt"},
        {"dt not a number", {"--fixed-dt", "nan"}, "Bad value \"nan\" for --fixed-dt"},
        {"dt with a plus", {"--fixed-dt", "+0.05"}, "Bad value \"+0.05\" for --fixed-dt"},
        {"dt after a blank", {"--fixed-dt", " 0.05"}, "Bad value \" 0.05\" for --fixed-dt"},
        {"frames with a plus", {"--frames", "+5"}, "Bad value \"+5\" for --frames"},
        {"negative video seconds", {"--video-seconds", "-1"}, "Bad value \"-1\" for --video-seconds"},
        {"video seconds over an hour", {"--video-seconds", "3601"}, "Bad value \"3601\" for --video-seconds"},
        {"video seconds not a number", {"--video-seconds", "nan"}, "Bad value \"nan\" for --video-seconds"},
        {"dump without file", {"--dump-frame", "3:"}, "Bad value \"3:\" for --dump-frame"},
        {"dump without frame", {"--dump-frame", "shot.png"}, "Bad value \"shot.png\" for --dump-frame"},
        {"dump frame not a number", {"--dump-frame", "x:shot.png"}, "Bad value \"x:shot.png\" for --dump-frame"},
        {"bad value after equals", {"--frames=12x"}, "Bad value \"12x\" for --frames"},
        {"empty value after equals", {"--frames="}, "Bad value \"\" for --frames"},
        {"value for a flag", {"--headless=1"}, "Unknown option --headless=1"},
        {"short option", {"-h"}, "Unknown option -h"},
        {"no option", {"--headless", "extra"}, "Unknown option extra"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(thrownMessage([&] { parse(row.args); }), row.message) << row.name;
}

TEST(ShellOptionsTest, AValueFollowsAnEqualsSignOrComesNext) {
    const struct {
        const char* name;
        std::vector<const char*> args;
    } rows[] = {
        {"--x=v", {"--frames=3", "--data=d=e", "--dump-frame=2:a.png"}},
        {"--x v", {"--frames", "3", "--data", "d=e", "--dump-frame", "2:a.png"}},
    };
    for (const auto& row : rows) {
        const ShellOptions o = parse(row.args);
        EXPECT_EQ(o.frames, 3) << row.name;
        EXPECT_EQ(o.dataPath, "d=e") << row.name;
        ASSERT_EQ(o.dumps.size(), 1) << row.name;
        EXPECT_EQ(o.dumps[0].frame, 2) << row.name;
        EXPECT_EQ(o.dumps[0].path, "a.png") << row.name;
    }
}

TEST(ShellOptionsTest, VersionAndVerboseAreAskedFor) {
    EXPECT_FALSE(parse({}).version);
    EXPECT_FALSE(parse({}).verbose);
    EXPECT_TRUE(parse({"--version"}).version);
    EXPECT_TRUE(parse({"--verbose"}).verbose);
}

// The input script's commands as --help lists them: the first word of each
// line after its heading, and both words of "activate | deactivate".
std::set<std::string> helpCommands() {
    // The search starts at the heading, so command words elsewhere in the usage text are not
    // counted.
    const std::string usage = ShellOptions::usage();
    std::istringstream lines(usage.substr(usage.find("Input script lines:")));
    std::set<std::string> commands;
    std::string line;
    // The heading line itself is skipped.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        // Deeper lines go on the line before.
        if (line.compare(0, 3, "   ") == 0)
            continue;
        std::istringstream words(line);
        std::string word, before;
        // A lower-case word is taken; if "|" follows, the word after the bar is taken too, so
        // "activate | deactivate" gives both. A word that does not start in lower case ends the
        // line.
        for (words >> word; !word.empty() && std::islower(static_cast<unsigned char>(word[0])); words >> word) {
            commands.insert(word);
            if (!(words >> before) || before != "|")
                break;
            // The word is cleared so that, if nothing follows the bar, the empty word ends the
            // loop.
            word.clear();
        }
    }
    return commands;
}

// The same as README lists them: the first word of each `span` after
// "Commands:" in its paragraph on input scripts that starts in lower case.
std::set<std::string> readmeCommands() {
    // The README stands two folders above the tests' data, which every test knows.
    std::ifstream in(std::filesystem::path(TEST_DATA_DIR).parent_path().parent_path() / "README.md");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The list starts at "Commands:" after this sentence and ends at the next blank line.
    const size_t paragraph = text.find("An input script has one command per line");
    const size_t from = text.find("Commands:", paragraph);
    const size_t to = text.find("\n\n", from);
    std::set<std::string> commands;
    // Each step jumps from an opening backtick past its closing one to the next opening backtick.
    for (size_t open = text.find('`', from); open < to; open = text.find('`', text.find('`', open + 1) + 1)) {
        const std::string span = text.substr(open + 1, text.find('`', open + 1) - open - 1);
        // A span's first word ends at a blank or a newline, and spans that do not start in lower
        // case are skipped.
        const std::string first = span.substr(0, span.find_first_of(" \n"));
        if (std::islower(static_cast<unsigned char>(first[0])))
            commands.insert(first);
    }
    return commands;
}

TEST(ShellOptionsTest, HelpListsTheInputScriptCommandsThatTheReadmeLists) {
    const std::set<std::string> help = helpCommands();
    // The count of 9 keeps the test from passing when both lists come up empty or shrink together.
    EXPECT_EQ(help.size(), 9u) << "touch, tilt, key, wheel, activate, deactivate, alert, notify, badge";
    EXPECT_EQ(help, readmeCommands());
}

} // namespace

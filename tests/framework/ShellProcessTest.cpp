#include "ChildProcess.h"

#include "support/LoopbackHttpServer.h"
#include "support/Pixels.h"
#include "support/RowName.h"
#include "support/TempDir.h"

#include <framework/ShellMain.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using frameworktest::ChildProcess;

namespace {

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The shell's process entry, run headless with a virtual clock.
class ShellProcessTest : public ::testing::Test {
protected:
    std::vector<std::string> headless(const char* program, std::vector<std::string> args) {
        std::vector<std::string> argv = {program, "--headless", "--fixed-dt", "0.0333333", "--documents", m_dir.path()};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    // A command on a virtual X server of a laptop's 1280 x 800 (or the
    // screen given), with no window manager, whose authority file is in the
    // test's folder: xvfb-run killed leaves no folder of its own. The server
    // does not reset as its last client goes, which would turn away a game
    // that starts meanwhile.
    std::vector<std::string> onXServer(std::vector<std::string> command, const std::string& screen = "1280x800") {
        std::vector<std::string> argv = {
            "xvfb-run", "-a", "-f", m_dir.file("Xauthority"), "-s", "-noreset -screen 0 " + screen + "x24"};
        argv.insert(argv.end(), command.begin(), command.end());
        return argv;
    }

    // The program in a window there, with a virtual clock.
    std::vector<std::string> inWindow(const char* program, std::vector<std::string> args) {
        std::vector<std::string> argv = {program, "--fixed-dt", "0.0333333", "--documents", m_dir.path()};
        argv.insert(argv.end(), args.begin(), args.end());
        return onXServer(argv);
    }

    std::string script(const std::string& text) { return m_dir.write("input.txt", text); }

    testsupport::TempDir m_dir;
};

TEST_F(ShellProcessTest, ExceptionFromTheGameExitsWithStatusOneAndItsLine) {
    ChildProcess probe(headless(SHELL_PROBE, {"--input", script("3 key down X\n")}));
    EXPECT_EQ(probe.wait(), 1);
    EXPECT_NE(probe.errors().find("Exception from game: probe asked to fail\n"), std::string::npos) << probe.errors();
    // Nothing more of the game runs: no teardown.
    EXPECT_FALSE(exists(m_dir.file("teardown.txt")));
}

TEST_F(ShellProcessTest, QuitRequestExitsWithItsCodeAfterTheTeardown) {
    ChildProcess probe(headless(SHELL_PROBE, {"--trace", "--input", script("3 key down Q\n")}));
    EXPECT_EQ(probe.wait(), 3);
    EXPECT_EQ(testsupport::TempDir::read(m_dir.file("teardown.txt")), "done");
    const std::string& trace = probe.errors();
    const size_t asked = trace.find("shell termination requested, code 3\n");
    const size_t deleted = trace.find("app deleteApp\n");
    const size_t last = trace.find("teardown window\n");
    ASSERT_NE(asked, std::string::npos) << trace;
    EXPECT_LT(asked, deleted);
    EXPECT_LT(deleted, last);
    EXPECT_EQ(last + std::strlen("teardown window\n"), trace.size()) << trace;
}

// SIGTERM, and SIGHUP as a closed terminal sends it, end the game through
// its teardown with 128 + the signal's number.
class TerminationSignalTest : public ShellProcessTest, public ::testing::WithParamInterface<int> {};

TEST_P(TerminationSignalTest, SignalRunsTheTeardown) {
    // Real time: the run goes on until the signal.
    ChildProcess probe({SHELL_PROBE, "--headless", "--trace", "--documents", m_dir.path()});
    ASSERT_TRUE(probe.waitForLine("app update")) << probe.errors();
    probe.signal(GetParam());
    EXPECT_EQ(probe.wait(), 128 + GetParam());
    EXPECT_NE(probe.errors().find("shell terminate\n"), std::string::npos) << probe.errors();
    EXPECT_EQ(testsupport::TempDir::read(m_dir.file("teardown.txt")), "done");
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& row) {
                             return std::string(row.param == SIGHUP ? "Hangup" : "Term");
                         });

TEST_F(ShellProcessTest, BadOptionExitsWithStatusTwoAndTheUsage) {
    ChildProcess probe({SHELL_PROBE, "--frames", "many"});
    EXPECT_EQ(probe.wait(), 2);
    EXPECT_EQ(probe.errors().rfind("kivo: Bad value \"many\" for --frames\n\nOptions:\n", 0), 0u) << probe.errors();
}

TEST_F(ShellProcessTest, BadInputScriptStopsBeforeTheLaunch) {
    ChildProcess probe(headless(SHELL_PROBE, {"--trace", "--input", script("0 touch down 1 2\n")}));
    EXPECT_EQ(probe.wait(), 1);
    EXPECT_EQ(probe.errors(), "kivo: Input script line 1: touch takes 4 arguments\n");
}

TEST_F(ShellProcessTest, FrameNeverPresentedIsAFailure) {
    ChildProcess probe(headless(SHELL_PROBE, {"--frames", "5", "--dump-frame", "10:" + m_dir.file("late.png")}));
    EXPECT_EQ(probe.wait(), 1);
    EXPECT_EQ(probe.errors(), "kivo: 1 frame(s) to write were never presented\n");
}

TEST_F(ShellProcessTest, MissingGLDriverStopsTheLaunchWithAMessage) {
    ChildProcess probe(headless(SHELL_PROBE, {"--frames", "5"}), {"LIBGL_DRIVERS_PATH=/nonexistent"});
    EXPECT_EQ(probe.wait(), 1);
    EXPECT_NE(probe.errors().find("kivo: EGL has no surfaceless display\n"), std::string::npos) << probe.errors();
}

TEST_F(ShellProcessTest, NoDisplaySaysHowToRunHeadless) {
    ChildProcess probe({SHELL_PROBE, "--documents", m_dir.path()}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    EXPECT_EQ(probe.wait(), 1);
    EXPECT_NE(probe.errors().find("run headless, for example with --headless --frames 300"), std::string::npos)
        << probe.errors();
}

TEST_F(ShellProcessTest, VerboseWritesTheDiagnosticLinesAfterTheProgramsName) {
    ChildProcess probe(headless(SHELL_PROBE, {"--verbose", "--frames", "1"}));
    EXPECT_EQ(probe.wait(), 0) << probe.errors();
    EXPECT_NE(probe.errors().find("kivo: applicationWillTerminate\n"), std::string::npos) << probe.errors();
}

TEST(ShellMainTest, VersionPrintsTheNameAndVersionOnly) {
    const char* argv[] = {"kivo", "--version", nullptr};
    testing::internal::CaptureStdout();
    EXPECT_EQ(framework::shellMain(2, const_cast<char**>(argv), nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "kivo 1.1.1\n");
}

// The demo's frame 59 after the keys 0 to 3 turned the screen (3 is its start).
class DemoDumpTest : public ShellProcessTest, public ::testing::WithParamInterface<int> {};

TEST_P(DemoDumpTest, MarkersSitInTheTopCornersOfTheUprightFrame) {
    const int orientation = GetParam();
    const std::string frame =
        testsupport::testOutputDir() + "/DemoDump-orientation" + std::to_string(orientation) + ".png";
    const std::string keys = "0 key down " + std::to_string(orientation) + "\n";
    ChildProcess demo(headless(KIVO_DEMO, {"--frames", "60", "--dump-frame", "59:" + frame, "--input", script(keys)}));
    ASSERT_EQ(demo.wait(), 0) << demo.errors();
    const testsupport::Pixels p = testsupport::readPng(frame);
    const bool turned = orientation == 1 || orientation == 3;
    EXPECT_EQ(p.width, turned ? 1024 : 768);
    EXPECT_EQ(p.height, turned ? 768 : 1024);
    EXPECT_EQ(p.at(24, 24), 0xFF0000FFu);
    EXPECT_EQ(p.at(p.width - 24, 24), 0x00FF00FFu);
    EXPECT_NE(p.at(24, p.height - 24), 0xFF0000FFu);
    EXPECT_NE(p.at(p.width - 24, p.height - 24), 0x00FF00FFu);
}

std::string orientationName(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"Portrait", "LandscapeHomeRight", "UpsideDown", "LandscapeHomeLeft"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Orientations, DemoDumpTest, ::testing::Values(0, 1, 2, 3), orientationName);

TEST_F(ShellProcessTest, WindowShowsTheSameFrameUpright) {
    if (::access("/usr/bin/xvfb-run", X_OK) != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    const std::string keys = script("0 key down 1\n");
    const std::string shown = testsupport::testOutputDir() + "/DemoWindow.png";
    const std::string drawn = testsupport::testOutputDir() + "/DemoHeadless.png";
    ChildProcess headlessRun(headless(KIVO_DEMO, {"--frames", "60", "--dump-frame", "59:" + drawn, "--input", keys}));
    ASSERT_EQ(headlessRun.wait(), 0) << headlessRun.errors();
    ChildProcess window(inWindow(KIVO_DEMO, {"--frames", "60", "--dump-frame", "59:" + shown, "--input", keys}));
    ASSERT_EQ(window.wait(), 0) << window.errors();
    const testsupport::Pixels a = testsupport::readPng(shown);
    const testsupport::Pixels b = testsupport::readPng(drawn);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    int differing = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        differing += std::abs(int(a.rgba[i]) - int(b.rgba[i])) > 2;
    EXPECT_EQ(differing, 0);
}

// The window is turned before it shows anything: its first frame is whole.
TEST_F(ShellProcessTest, WindowsFirstFrameIsWholeLikeTheNext) {
    if (::access("/usr/bin/xvfb-run", X_OK) != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    const std::string first = testsupport::testOutputDir() + "/DemoWindowFrame0.png";
    const std::string second = testsupport::testOutputDir() + "/DemoWindowFrame1.png";
    ChildProcess window(
        inWindow(KIVO_DEMO, {"--frames", "2", "--dump-frame", "0:" + first, "--dump-frame", "1:" + second}));
    ASSERT_EQ(window.wait(), 0) << window.errors();
    const testsupport::Pixels a = testsupport::readPng(first);
    const testsupport::Pixels b = testsupport::readPng(second);
    ASSERT_EQ(a.width, 1024);
    ASSERT_EQ(a.height, 768);
    ASSERT_EQ(b.width, a.width);
    ASSERT_EQ(b.height, a.height);
    EXPECT_EQ(a.at(a.width - 24, 24), 0x00FF00FFu) << "the top right marker";
    int differing = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = a.width * 3 / 4; x < a.width; ++x)
            differing += a.at(x, y) != b.at(x, y);
    EXPECT_EQ(differing, 0) << "pixels of the right quarter unlike the next frame's";
}

TEST_F(ShellProcessTest, WindowShowsTheWebPanelsPageFadedInOverTheGame) {
    if (::access("/usr/bin/xvfb-run", X_OK) != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    testsupport::LoopbackHttpServer server;
    server.push(testsupport::LoopbackHttpServer::ok("<html style='background:#ffffff'>"));
    const std::string shown = testsupport::testOutputDir() + "/ProbeWebPanel.png";
    // Two seconds of real time after the key: the page is there and the 0.7 s fade is over.
    ChildProcess window(
        inWindow(SHELL_PROBE, {"--frames", "60", "--dump-frame", "59:" + shown, "--input", script("0 key down W\n")}),
        {"PROBE_PAGE=" + server.url("/news.html")});
    ASSERT_EQ(window.wait(), 0) << window.errors();
    const testsupport::Pixels p = testsupport::readPng(shown);
    ASSERT_EQ(p.width, 1024);
    ASSERT_EQ(p.height, 768);
    // The page covers x 100 to 500 and y 50 to 350 of the game, and no more.
    EXPECT_EQ(p.at(100, 50), 0xFFFFFFFFu);
    EXPECT_EQ(p.at(499, 349), 0xFFFFFFFFu);
    EXPECT_EQ(p.at(99, 50), 0x000000FFu);
    EXPECT_EQ(p.at(500, 50), 0x000000FFu);
    EXPECT_EQ(p.at(100, 49), 0x000000FFu);
    EXPECT_EQ(p.at(100, 350), 0x000000FFu);
}

int numberAfter(const std::string& text, const std::string& label) {
    const size_t at = text.find(label);
    return at == std::string::npos ? -100000 : std::stoi(text.substr(at + label.size()));
}

// The X server ends under the game (a session's logout): the game ends as
// on a signal, through its teardown, and says why. Its window is left to the
// lost display: Xlib's broken connection would take SDL's requests to
// destroy it past the end of its buffer.
TEST_F(ShellProcessTest, DisplayLostEndsTheGameThroughItsTeardown) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0)
        GTEST_SKIP() << "Xvfb is not installed";
    const std::string lose =
        "Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>\"$1/display\" 2>/dev/null & x=$!; "
        "until [ -s \"$1/display\" ]; do kill -0 $x || exit 100; sleep 0.1; done; : >\"$1/trace.txt\"; "
        "DISPLAY=:$(cat \"$1/display\") \"$0\" --trace --documents \"$1\" 2>\"$1/trace.txt\" & p=$!; "
        "until grep -q 'app update' \"$1/trace.txt\"; do kill -0 $p || exit 101; sleep 0.1; done; "
        "kill $x; wait $p";
    ChildProcess game({"sh", "-c", lose, SHELL_PROBE, m_dir.path()});
    const int status = game.wait();
    const std::string trace = testsupport::TempDir::read(m_dir.file("trace.txt"));
    EXPECT_EQ(status, 1) << game.errors() << trace;
    EXPECT_NE(trace.find("kivo: The display was lost: the game ends\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("teardown window\nscreen window left to the lost display\n"), std::string::npos) << trace;
    EXPECT_EQ(testsupport::TempDir::read(m_dir.file("teardown.txt")), "done");
}

// SIGTERM while the game waits in an alert (a listing's box) ends it through
// its teardown at once: in a window the box is closed as its last button;
// headless, the alert that waits for the input script's answer gives up.
class AlertSignalTest : public ShellProcessTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AlertSignalTest, TermSignalEndsTheGameWhileAnAlertIsUp) {
    const bool window = GetParam();
    if (window && ::access("/usr/bin/xvfb-run", X_OK) != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    // The last command keeps the headless alert waiting for an answer.
    script("3 key down A\n100000 key down Q\n");
    const std::string signal =
        ": >\"$1/trace.txt\"; \"$0\" $2 --trace --documents \"$1\" --input \"$1/input.txt\" 2>\"$1/trace.txt\" & p=$!; "
        "until grep -q 'shell alert \"' \"$1/trace.txt\"; do kill -0 $p || exit 100; sleep 0.1; done; kill $p; "
        "(trap 'kill $s; exit' TERM; sleep 60 & s=$!; wait $s; kill -9 $p && "
        "echo 'still running 60 s after SIGTERM' >>\"$1/trace.txt\") </dev/null >/dev/null 2>&1 & k=$!; "
        "wait $p; status=$?; kill $k; exit $status";
    const std::vector<std::string> command = {"sh",        "-c",         signal,
                                              SHELL_PROBE, m_dir.path(), window ? "" : "--headless"};
    ChildProcess game(window ? onXServer(command) : command);
    const int status = game.wait();
    const std::string trace = testsupport::TempDir::read(m_dir.file("trace.txt"));
    EXPECT_EQ(status, 128 + SIGTERM) << game.errors() << trace;
    EXPECT_NE(trace.find(window ? "shell alert answered 1\n" : "shell alert answered -1\n"), std::string::npos)
        << trace;
    EXPECT_EQ(testsupport::TempDir::read(m_dir.file("teardown.txt")), "done");
}

INSTANTIATE_TEST_SUITE_P(Screens, AlertSignalTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& row) { return row.param ? "Window" : "Headless"; });

// A moment of the game's, and how the trace shows it has come.
struct CloseMoment {
    const char* name;
    const char* input;
    const char* come;
};

class WindowCloseTest : public ShellProcessTest, public ::testing::WithParamInterface<CloseMoment> {};

// What a window manager's close button sends ends the game through its
// teardown with status 0, at each moment, five fresh games in a row.
TEST_P(WindowCloseTest, CloseEndsTheGame) {
    if (::access("/usr/bin/xvfb-run", X_OK) != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    script(GetParam().input);
    const std::string closes =
        "for i in 1 2 3 4 5; do rm -f \"$1/teardown.txt\"; : >\"$1/trace.txt\"; "
        "\"$0\" --trace --documents \"$1\" --input \"$1/input.txt\" 2>\"$1/trace.txt\" & p=$!; "
        "until eval \"$2\"; do kill -0 $p || exit 100; sleep 0.1; done; \"$3\" Kivo || exit 101; "
        "(trap 'kill $s; exit' TERM; sleep 60 & s=$!; wait $s; kill -9 $p && "
        "echo 'still running 60 s after the close' >>\"$1/trace.txt\") </dev/null >/dev/null 2>&1 & k=$!; "
        "wait $p; status=$?; kill $k; grep -q 'window closed' \"$1/trace.txt\" && [ -f \"$1/teardown.txt\" ] && "
        "[ $status = 0 ] || { echo \"close $i: status $status\"; cat \"$1/trace.txt\"; exit 1; } >&2; done";
    ChildProcess game(onXServer({"sh", "-c", closes, SHELL_PROBE, m_dir.path(), GetParam().come, CLOSE_WINDOW}));
    EXPECT_EQ(game.wait(), 0) << game.errors();
}

INSTANTIATE_TEST_SUITE_P(
    Moments, WindowCloseTest,
    ::testing::Values(CloseMoment{"FirstUpdate", "", "grep -q 'app update' \"$1/trace.txt\""},
                      CloseMoment{"Playing", "", "[ $(grep -c 'app update' \"$1/trace.txt\") -ge 30 ]"},
                      CloseMoment{"WebPanelShown", "3 key down W\n", "grep -q 'app keyDown W' \"$1/trace.txt\""},
                      CloseMoment{"AlertUp", "3 key down A\n", "grep -q 'shell alert \\\"' \"$1/trace.txt\""}),
    testsupport::RowName());

// A signal, the moment of a box being made (a listing's) that it comes at,
// what is done to the box's process first (tried until it holds), and how
// many fresh games.
struct BoxSignal {
    const char* name;
    const char* come;
    const char* before;
    int signal;
    int games;
};

class AlertBoxSignalTest : public ShellProcessTest, public ::testing::WithParamInterface<BoxSignal> {};

// SDL's X11 box is made in a process of its own, forked from the game's. A
// signal to the game, at any moment of that, ends the game (through its
// teardown unless killed) and no process of the game's group is left, a box's
// process stuck before its window too (stopped here).
TEST_P(AlertBoxSignalTest, SignalEndsTheGameAndTheBoxProcess) {
    if (::access("/usr/bin/xvfb-run", X_OK) != 0 || ::access("/usr/bin/xwininfo", X_OK) != 0)
        GTEST_SKIP() << "xvfb-run or xwininfo is not installed";
    script("3 key down A\n");
    const BoxSignal& row = GetParam();
    // Each moment comes within 60 s, or the game is killed and the run fails.
    const std::string signals =
        "i=0; while [ $i -lt $7 ]; do i=$((i+1)); rm -f \"$1/teardown.txt\"; : >\"$1/trace.txt\"; "
        "setsid \"$0\" --trace --documents \"$1\" --input \"$1/input.txt\" 2>\"$1/trace.txt\" & p=$!; "
        "d=$(($(date +%s) + 60)); for w in \"$2\" \"$3\"; do until eval \"$w\"; do "
        "kill -0 $p && [ $(date +%s) -lt $d ] || { echo \"game $i: ended, or 60 s passed, before: $w\"; "
        "cat \"$1/trace.txt\"; ps -o pid,pgid,stat,args -g $p; kill -9 -$p; exit 1; } >&2; sleep 0.01; done; done; "
        "kill -$4 $p; "
        "(trap 'kill $s; exit' TERM; sleep 60 & s=$!; wait $s; kill -9 -$p && "
        "echo 'still running 60 s after the signal' >>\"$1/trace.txt\") </dev/null >/dev/null 2>&1 & k=$!; "
        "wait $p; status=$?; kill $k; "
        "n=0; while kill -0 -$p 2>/dev/null && [ $n -lt 100 ]; do n=$((n+1)); sleep 0.1; done; "
        "kill -0 -$p 2>/dev/null && { echo \"game $i: its group still runs\"; ps -o pid,pgid,stat,args -g $p; "
        "kill -9 -$p; exit 1; } >&2; "
        "[ $status = $5 ] && { [ $6 = 0 ] || [ -f \"$1/teardown.txt\" ]; } || "
        "{ echo \"game $i: status $status\"; cat \"$1/trace.txt\"; exit 1; } >&2; done";
    const bool teardown = row.signal != SIGKILL;
    ChildProcess game(
        onXServer({"sh", "-c", signals, SHELL_PROBE, m_dir.path(), row.come, row.before, std::to_string(row.signal),
                   std::to_string(128 + row.signal), teardown ? "1" : "0", std::to_string(row.games)}));
    EXPECT_EQ(game.wait(), 0) << game.errors();
}

const char* const ASKED = "grep -q 'shell alert \\\"' \"$1/trace.txt\"";
const char* const WINDOW_MADE = "xwininfo -name Scores >/dev/null 2>&1";
const char* const WINDOW_UP = "xwininfo -name Scores 2>/dev/null | grep -q IsViewable";
// The box's process, once it has started as the game made it start: the
// game's child with every signal unblocked. Its other children (libdbus's
// short-lived one that runs dbus-launch as SDL starts) keep the game's mask.
const char* const BOX_STARTED = "b=; for c in $(pgrep -P $p); do "
                                "grep -qs '^SigBlk:[[:space:]]*0*$' /proc/$c/status && b=$c; done; [ -n \"$b\" ]";
// Stopped, as a lock would stop it.
const char* const STOP_THE_BOX = "kill -STOP $b && ps -o stat= -p $b | grep -q T";

INSTANTIATE_TEST_SUITE_P(Moments, AlertBoxSignalTest,
                         ::testing::Values(BoxSignal{"TermBeforeItsWindow", ASKED, ":", SIGTERM, 3},
                                           BoxSignal{"TermAsItMaps", WINDOW_MADE, ":", SIGTERM, 3},
                                           BoxSignal{"TermOnceUp", WINDOW_UP, ":", SIGTERM, 3},
                                           BoxSignal{"KillOnceUp", WINDOW_UP, ":", SIGKILL, 3},
                                           BoxSignal{"TermWithItsProcessStuck", BOX_STARTED, STOP_THE_BOX, SIGTERM, 1}),
                         testsupport::RowName());

// The box's process is forked only between the alert closer's turns: a lock
// the closer's thread held at the fork (the allocator's, taken in the middle
// of a turn) would stay held in that process for ever, before its window.
// The closer's turn is held up here: once the box is asked for (its fork
// held back by PROBE_FORK_GATE), the X server stops and SIGTERM comes, so
// the closer's next turn, which closes the boxes, waits for the server's
// answer (its thread polls: the game's others wait on futexes). The fork let
// go then waits for the turn, so it comes only once the server goes on; and
// the game ends through its teardown, its box closed.
TEST_F(ShellProcessTest, TheBoxIsForkedOnlyBetweenTheClosersTurns) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0)
        GTEST_SKIP() << "Xvfb is not installed";
    script("3 key down A\n");
    const std::string held =
        "Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>\"$1/display\" 2>/dev/null & x=$!; "
        "until [ -s \"$1/display\" ]; do kill -0 $x || exit 100; sleep 0.1; done; : >\"$1/trace.txt\"; "
        "DISPLAY=:$(cat \"$1/display\") PROBE_FORK_GATE=\"$1/gate\" \"$0\" --trace --documents \"$1\" "
        "--input \"$1/input.txt\" 2>\"$1/trace.txt\" & p=$!; "
        "d=$(($(date +%s) + 60)); late() { kill -0 $p && [ $(date +%s) -lt $d ] || { kill -CONT $x; kill $x; exit $1; }; }; "
        "until grep -q 'probe fork waits' \"$1/trace.txt\"; do late 101; sleep 0.05; done; "
        "c=$(ls /proc/$p/task | sort -n | tail -1); kill -STOP $x; kill -TERM $p; "
        "polls() { case $(cut -d' ' -f1 /proc/$p/task/$c/syscall 2>/dev/null) in 7|271) return 0;; esac; return 1; }; "
        "until polls && sleep 0.2 && polls; do late 102; sleep 0.05; done; : >\"$1/gate\"; sleep 2; "
        "grep -q 'probe forked' \"$1/trace.txt\" && echo 'forked while the closer waited in its turn' >&2; "
        "kill -CONT $x; wait $p; status=$?; kill $x; exit $status";
    ChildProcess game({"sh", "-c", held, SHELL_PROBE, m_dir.path()});
    const int status = game.wait();
    const std::string trace = testsupport::TempDir::read(m_dir.file("trace.txt"));
    EXPECT_EQ(game.errors(), "") << trace;
    EXPECT_EQ(status, 128 + SIGTERM) << trace;
    EXPECT_NE(trace.find("probe forked\n"), std::string::npos) << trace;
    EXPECT_EQ(testsupport::TempDir::read(m_dir.file("teardown.txt")), "done");
}

// A screen, and where the window starts on it: wholly on the screen, no
// larger than it, keeping the game's proportions.
struct WindowPlace {
    const char* screen;
    int width, height, x, y;
};

class WindowPlaceTest : public ShellProcessTest, public ::testing::WithParamInterface<WindowPlace> {};

TEST_P(WindowPlaceTest, WindowStartsWhollyOnTheScreenWithoutAWindowManager) {
    if (::access("/usr/bin/xvfb-run", X_OK) != 0 || ::access("/usr/bin/xwininfo", X_OK) != 0)
        GTEST_SKIP() << "xvfb-run or xwininfo is not installed";
    const WindowPlace& place = GetParam();
    // Once the first update has run the window is placed; X then tells where.
    const std::string look = ": >\"$1/trace.txt\"; \"$0\" --trace --documents \"$1\" 2>\"$1/trace.txt\" & p=$!; "
                             "until grep -q 'app update' \"$1/trace.txt\"; do kill -0 $p || exit 1; sleep 0.1; done; "
                             "xwininfo -name Kivo >&2; kill $p; wait $p";
    ChildProcess window(onXServer({"sh", "-c", look, SHELL_PROBE, m_dir.path()}, place.screen));
    // The probe ends through its teardown on the termination signal.
    EXPECT_EQ(window.wait(), 128 + SIGTERM) << window.errors() << testsupport::TempDir::read(m_dir.file("trace.txt"));
    const std::string& info = window.errors();
    EXPECT_EQ(numberAfter(info, "Width:"), place.width) << info;
    EXPECT_EQ(numberAfter(info, "Height:"), place.height) << info;
    EXPECT_EQ(numberAfter(info, "Absolute upper-left X:"), place.x) << info;
    EXPECT_EQ(numberAfter(info, "Absolute upper-left Y:"), place.y) << info;
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowPlaceTest,
                         ::testing::Values(WindowPlace{"1280x800", 1024, 768, 128, 16},
                                           WindowPlace{"800x600", 800, 600, 0, 0},
                                           WindowPlace{"1024x600", 800, 600, 112, 0}),
                         [](const ::testing::TestParamInfo<WindowPlace>& row) {
                             return std::string("Screen") + row.param.screen;
                         });

class WindowFrameTest : public ShellProcessTest, public ::testing::WithParamInterface<const char*> {};

// Under a window manager (openbox) the window and the manager's frame around
// it lie on the screen, centred, as the frame's extents and the window's
// place show.
TEST_P(WindowFrameTest, WindowAndItsFrameLieOnTheScreenUnderAWindowManager) {
    if (::access("/usr/bin/xvfb-run", X_OK) != 0 || ::access("/usr/bin/xwininfo", X_OK) != 0 ||
        ::access("/usr/bin/openbox", X_OK) != 0)
        GTEST_SKIP() << "xvfb-run, xwininfo or openbox is not installed (scripts/install-deps installs them)";
    const std::string screen = GetParam();
    const int screenWidth = std::stoi(screen), screenHeight = std::stoi(screen.substr(screen.find('x') + 1));
    // The frame's rectangle, x0 y0 x1 y1, once the window manager has placed
    // it where the game asked for, on the screen and centred (or after ten
    // seconds): it may first place it where it likes.
    const std::string look =
        "openbox --sm-disable >/dev/null 2>&1 & "
        "until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do sleep 0.05; done; "
        ": >\"$1/trace.txt\"; \"$0\" --trace --documents \"$1\" 2>\"$1/trace.txt\" & p=$!; "
        "until grep -q 'app update' \"$1/trace.txt\"; do kill -0 $p || exit 1; sleep 0.1; done; "
        "frame() { { xwininfo -name Kivo; xprop -name Kivo _NET_FRAME_EXTENTS; } | tr -d , | awk "
        "'/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2} "
        "/_NET_FRAME_EXTENTS/{l=$3; r=$4; t=$5; b=$6} "
        "END{print \"extents \" l \" \" r \" \" t \" \" b; print \"frame \" x-l \" \" y-t \" \" x+w+r \" \" y+h+b}'; }; "
        "n=0; until frame | awk -v W=$2 -v H=$3 '/frame/{exit !($2 >= 0 && $3 >= 0 && $4 <= W && $5 <= H && "
        "($2 + $4 - W) ^ 2 <= 1 && ($3 + $5 - H) ^ 2 <= 1)}' || "
        "[ $n -ge 100 ]; do n=$((n+1)); sleep 0.1; done; frame >&2; kill $p; wait $p";
    ChildProcess window(onXServer(
        {"sh", "-c", look, SHELL_PROBE, m_dir.path(), std::to_string(screenWidth), std::to_string(screenHeight)},
        screen));
    EXPECT_EQ(window.wait(), 128 + SIGTERM) << window.errors() << testsupport::TempDir::read(m_dir.file("trace.txt"));
    const std::string& info = window.errors();
    EXPECT_GT(numberAfter(info, "extents "), 0) << "no frame: " << info;
    const size_t at = info.find("frame ");
    ASSERT_NE(at, std::string::npos) << info;
    int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    ASSERT_EQ(std::sscanf(info.c_str() + at, "frame %d %d %d %d", &x0, &y0, &x1, &y1), 4) << info;
    EXPECT_GE(x0, 0) << info;
    EXPECT_GE(y0, 0) << info;
    EXPECT_LE(x1, screenWidth) << info;
    EXPECT_LE(y1, screenHeight) << info;
    EXPECT_NEAR(x0 + x1, screenWidth, 1) << "not centred: " << info;
    EXPECT_NEAR(y0 + y1, screenHeight, 1) << "not centred: " << info;
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowFrameTest, ::testing::Values("1280x800", "800x600"),
                         [](const ::testing::TestParamInfo<const char*>& row) {
                             return std::string("Screen") + row.param;
                         });

// Where the box shows over the game's window 1024 x 768, with no window
// manager or under openbox: across the middle and a third of the room down,
// as SDL places it. Under a window manager SDL counts the frame's offset
// twice (as it counts the window's place on the screen without one), so
// there it may lie that much further right and down.
class AlertPlaceTest : public ShellProcessTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AlertPlaceTest, TheBoxShowsAcrossTheMiddleOfTheWindowAThirdDown) {
    const bool managed = GetParam();
    if (::access("/usr/bin/xvfb-run", X_OK) != 0 || ::access("/usr/bin/xwininfo", X_OK) != 0 ||
        (managed && ::access("/usr/bin/openbox", X_OK) != 0))
        GTEST_SKIP() << "xvfb-run, xwininfo or openbox is not installed (scripts/install-deps installs them)";
    script("3 key down A\n");
    // The box's and the window's places, x y width height, and the window's
    // frame extents, once the box shows where it should (or after ten seconds).
    const std::string look =
        "[ -z \"$2\" ] || { openbox --sm-disable >/dev/null 2>&1 & "
        "until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do sleep 0.05; done; }; "
        ": >\"$1/trace.txt\"; \"$0\" --trace --documents \"$1\" --input \"$1/input.txt\" 2>\"$1/trace.txt\" & p=$!; "
        "until xwininfo -name Scores 2>/dev/null | grep -q IsViewable; do kill -0 $p || exit 1; sleep 0.1; done; "
        "place() { xwininfo -name $1 | awk -v n=$1 '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} "
        "/Width/{w=$2} /Height/{h=$2} END{print n \" \" x \" \" y \" \" w \" \" h}'; }; "
        "places() { place Scores; place Kivo; xprop -name Kivo _NET_FRAME_EXTENTS | tr -d , | "
        "awk '{l=$3; t=$5} END{print \"extents \" l+0 \" \" t+0}'; }; "
        "n=0; until places | awk '/Scores/{bx=$2; by=$3; bw=$4; bh=$5} /Kivo/{x=$2; y=$3; w=$4; h=$5} "
        "/extents/{exit !((2 * (bx - x) + bw - w) ^ 2 <= (1 + 4 * $2) ^ 2 && "
        "(3 * (by - y) + bh - h) ^ 2 <= (2 + 6 * $3) ^ 2)}' || [ $n -ge 100 ]; do n=$((n+1)); sleep 0.1; done; "
        "places >&2; kill $p; wait $p";
    ChildProcess window(onXServer({"sh", "-c", look, SHELL_PROBE, m_dir.path(), managed ? "openbox" : ""}));
    EXPECT_EQ(window.wait(), 128 + SIGTERM) << window.errors() << testsupport::TempDir::read(m_dir.file("trace.txt"));
    const std::string& places = window.errors();
    int box[4] = {}, at[4] = {}, left = -1, top = -1;
    ASSERT_EQ(
        std::sscanf(places.c_str() + places.find("Scores "), "Scores %d %d %d %d", &box[0], &box[1], &box[2], &box[3]),
        4)
        << places;
    ASSERT_EQ(std::sscanf(places.c_str() + places.find("Kivo "), "Kivo %d %d %d %d", &at[0], &at[1], &at[2], &at[3]), 4)
        << places;
    ASSERT_EQ(std::sscanf(places.c_str() + places.find("extents "), "extents %d %d", &left, &top), 2) << places;
    EXPECT_EQ(at[2], 1024) << places;
    EXPECT_EQ(at[3], 768) << places;
    EXPECT_EQ(managed, top > 0) << places;
    EXPECT_LE(std::abs(2 * (box[0] - at[0]) + box[2] - at[2]), 1 + 4 * left) << "not across the middle: " << places;
    EXPECT_LE(std::abs(3 * (box[1] - at[1]) + box[3] - at[3]), 2 + 6 * top) << "not a third down: " << places;
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, AlertPlaceTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& row) { return row.param ? "Openbox" : "None"; });

} // namespace

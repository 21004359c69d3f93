/*
 * Tests the input script. Parsing refuses a bad line with a message that gives its line number,
 * and loading refuses a missing or oversized file. A parsed script, run against the shell up to a
 * frame, delivers touches, keys, tilt, wheel steps, activation changes, badge numbers and local
 * notifications. Platform code can add commands of its own by name. The fixture starts the shell,
 * sets orientation 0 and drops the trace first, so the checks see only what the script caused.
 */
#include "ShellFixture.h"

#include "support/ThrownMessage.h"

#include <framework/InputScript.h>
#include <framework/OSInterface.h>
#include <io/IOException.h>
#include <pf/AccelerometerImpl.h>
#include <pf/LocalNotificationListener.h>
#include <pf/LocalNotificationsImpl.h>

using framework::App;
using framework::InputScript;
using frameworktest::ShellTest;

namespace {

TEST(InputScriptParse, BadLinesAreRefusedWithTheirLineNumber) {
    const struct {
        const char* name;
        const char* text;
        const char* message;
    } rows[] = {
        {"unknown command", "0 jump 1", "Input script line 1: unknown command: jump 1"},
        {"frame not a number", "# start\nsoon tilt 0 0 0",
         "Input script line 2: the frame is not a whole number: tilt 0 0 0"},
        {"negative frame", "-1 activate", "Input script line 1: the frame is not a whole number: activate"},
        {"signed frame", "+1 activate", "Input script line 1: the frame is not a whole number: activate"},
        {"frame going back", "5 activate\n4 deactivate",
         "Input script line 2: the frame comes before the frame of an earlier line: deactivate"},
        {"no command", "3", "Input script line 1: no command"},
        {"too few arguments", "0 touch down 1 5", "Input script line 1: touch takes 4 arguments"},
        {"arguments to spare", "0 activate now", "Input script line 1: activate takes 0 arguments"},
        {"bad phase", "0 touch press 1 5 5", "Input script line 1: unknown word: touch press 1 5 5"},
        {"finger zero", "0 touch down 0 5 5", "Input script line 1: not a whole number in range: touch down 0 5 5"},
        {"coordinate not a number", "0 touch down 1 5 x", "Input script line 1: not a number: touch down 1 5 x"},
        {"infinite tilt", "0 tilt inf 0 0", "Input script line 1: not a number: tilt inf 0 0"},
        {"unknown key", "0 key down SHIFTLOCK", "Input script line 1: no key of that name: key down SHIFTLOCK"},
        {"key NONE", "0 key down NONE", "Input script line 1: no key of that name: key down NONE"},
        {"alert button past three", "0 alert 3", "Input script line 1: not a whole number in range: alert 3"},
        {"alert without button", "0 alert", "Input script line 1: alert takes 1 arguments"},
        {"notify with two names", "0 notify a b", "Input script line 1: takes at most an event name: notify a b"},
        {"negative badge", "0 badge -1", "Input script line 1: not a whole number in range: badge -1"},
        {"wheel not whole", "0 wheel 0.5", "Input script line 1: not a whole number in range: wheel 0.5"},
    };
    // A fresh script for each row keeps the rows independent, so the frames of one row cannot trip
    // the frame order check of another.
    for (const auto& row : rows) {
        InputScript script;
        EXPECT_EQ(thrownMessage([&] { script.parse(row.text); }), row.message) << row.name;
    }
}

TEST(InputScriptParse, MissingFileIsAnIOException) {
    InputScript script;
    EXPECT_EQ(thrownMessage<io::IOException>([&] { script.load("/no/such/script.txt"); }),
              "Cannot read the input script /no/such/script.txt");
}

TEST(InputScriptParse, OversizedFileIsRefused) {
    testsupport::TempDir dir;
    // (1 << 20) + 1 is 1048577 bytes, one byte past a megabyte, so the limit is hit at its edge.
    const std::string path = dir.write("big.txt", std::string((1 << 20) + 1, '#'));
    InputScript script;
    EXPECT_EQ(thrownMessage<io::IOException>([&] { script.load(path.c_str()); }),
              "The input script " + path + " is over a megabyte");
}

class InputScriptTest : public ShellTest {
protected:
    InputScriptTest() {
        start();
        app().osInterface()->setOrientation(0);
        // Dropping what launch and the orientation change traced leaves traceLines with only the
        // lines the script causes.
        takeTrace();
    }
};

TEST_F(InputScriptTest, CommandsRunWhenTheirFrameComes) {
    InputScript script;
    // Blank lines and trailing "#" comments are skipped, and several lines may share a frame.
    script.parse("# a drag\n"
                 "0 touch down 1 10 20   # finger 1\n"
                 "\n"
                 "2 touch move 1 15 25\n"
                 "2 key down SPACE\n"
                 "3 touch up 1 15 25\n"
                 "3 key up SPACE\n"
                 "4 tilt 0.5 -0.25 -1\n"
                 "4 wheel -2\n"
                 "5 deactivate\n"
                 "6 activate\n");
    // runUntil includes its frame: up to 1 only the touch down at frame 0 has run.
    script.runUntil(1, *m_shell);
    EXPECT_EQ(traceLines("app touch"), std::vector<std::string>{"app touchBegan 1 10 20"});
    script.runUntil(2, *m_shell);
    EXPECT_TRUE(app().isKeyDown(App::KEY_SPACE));
    // Frames 3 and 4 run here: the touch and key go up, then tilt and wheel arrive.
    script.runUntil(4, *m_shell);
    EXPECT_FALSE(app().isKeyDown(App::KEY_SPACE));
    EXPECT_EQ(traceLines("app touch"),
              (std::vector<std::string>{"app touchBegan 1 10 20", "app touchMoved 1 15 25", "app touchEnded 1 15 25"}));
    EXPECT_FLOAT_EQ(m_shell->tilt().x, 0.5f);
    EXPECT_FLOAT_EQ(m_shell->tilt().y, -0.25f);
    EXPECT_EQ(traceLines("app mouseWheel"), std::vector<std::string>{"app mouseWheel -2"});
    // The deactivate at 5 and the activate at 6 are still pending.
    EXPECT_FALSE(script.finished());
    script.runUntil(5, *m_shell);
    EXPECT_FALSE(m_shell->updateRunning());
    // Running far past the last frame runs the activate and leaves nothing, so the script reports
    // finished.
    script.runUntil(100, *m_shell);
    EXPECT_TRUE(m_shell->updateRunning());
    EXPECT_TRUE(script.finished());
}

TEST_F(InputScriptTest, BadgeAndNotificationsComeFromTheScript) {
    std::vector<std::string> heard;
    struct Listener : pf::LocalNotificationListener {
        std::vector<std::string>* heard;
        void notificationReceived(const lang::String& eventName) override { heard->push_back(eventName.c_str()); }
    } listener;
    listener.heard = &heard;
    // The listener lives on this test's stack, so it is taken out of the shared list before the
    // test returns.
    pf::LocalNotificationsImpl::sm_listeners.add(&listener);
    InputScript script;
    // The notify at frame 2 has no event name, so the listener never hears it, though it still
    // counts as a notification.
    script.parse("0 badge 2\n"
                 "1 notify dailyBonus\n"
                 "2 notify\n"
                 "3 notify again\n");
    script.runUntil(3, *m_shell);
    pf::LocalNotificationsImpl::sm_listeners.clear();
    EXPECT_EQ(heard, (std::vector<std::string>{"dailyBonus", "again"}));
    // A badge at 0 stays there.
    EXPECT_EQ(traceLines("shell badge"), (std::vector<std::string>{"shell badge 2", "shell badge 1", "shell badge 0"}));
    EXPECT_EQ(m_shell->badge(), 0);
}

TEST_F(InputScriptTest, PlatformServicesAddTheirOwnCommands) {
    InputScript script;
    std::vector<std::string> heard;
    // The parser runs at parse time and checks the line there; the action it returns runs later at
    // the line's frame, so it copies the word instead of keeping the line.
    script.addCommand("say", [&](const InputScript::Line& line) -> InputScript::Action {
        line.expectArguments(1);
        const std::string word = line.words[1];
        return [&heard, word](framework::Shell&) { heard.push_back(word); };
    });
    script.parse("1 say hello\n1 say again\n");
    // Both lines are at frame 1, so frame 0 runs nothing.
    script.runUntil(0, *m_shell);
    EXPECT_TRUE(heard.empty());
    script.runUntil(1, *m_shell);
    // Lines sharing a frame run in the order they were written.
    EXPECT_EQ(heard, (std::vector<std::string>{"hello", "again"}));
}

} // namespace

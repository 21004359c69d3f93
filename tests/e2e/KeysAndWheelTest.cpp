#include "GameRun.h"
#include "Scripts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace e2etest;

namespace {

// Into the first level, then the wheel in and out; Escape pauses, resumes,
// pauses again; the pause menu's Menu; the settings, left with Escape; Escape
// in the menu asks whether to quit, and Escape again says no.
const char* const KEYS_SCRIPT = R"(
10 touch down 1 512 300
12 touch up 1 512 300
30 touch down 1 180 300
32 touch up 1 180 300
120 wheel 2
150 wheel -4
180 key down ESCAPE
181 key up ESCAPE
200 key down ESCAPE
201 key up ESCAPE
220 key down ESCAPE
221 key up ESCAPE
240 touch down 1 512 440
242 touch up 1 512 440
270 touch down 1 512 540
272 touch up 1 512 540
300 key down ESCAPE
301 key up ESCAPE
330 key down ESCAPE
331 key up ESCAPE
360 key down ESCAPE
361 key up ESCAPE
)";

float number(const GameRun& run, const std::string& path) { return std::strtof(run.value(path).c_str(), nullptr); }

TEST(KeysAndWheelTest, TheWheelZoomsAndEscapePausesAndGoesBack) {
    Home home;
    GameRun run(home);
    run.launch(KEYS_SCRIPT);
    ASSERT_TRUE(run.runTo(119));
    ASSERT_EQ("aim", run.value("play.phase"));
    const float scale = number(run, "play.scale");
    ASSERT_TRUE(run.runTo(125));
    EXPECT_GT(number(run, "play.scale"), scale) << "wheeled in";
    ASSERT_TRUE(run.runTo(155));
    EXPECT_LT(number(run, "play.scale"), scale) << "wheeled out";

    // A few updates after each Escape or tap of the script, what it did.
    const struct {
        int update;
        const char* path;
        const char* value;
    } steps[] = {
        {185, "state.paused", "true"}, {205, "state.paused", "false"},
        {245, "state.screen", "menu"}, {275, "state.screen", "settings"},
        {305, "state.screen", "menu"}, {335, "popup.title", "Quit Kivo?"},
        {365, "popup", "nil"},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(run.runTo(step.update)) << "ended before update " << step.update;
        EXPECT_EQ(step.value, run.value(step.path)) << "at update " << step.update;
    }
}

} // namespace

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

    ASSERT_TRUE(run.runTo(185));
    EXPECT_EQ("true", run.value("state.paused"));
    ASSERT_TRUE(run.runTo(205));
    EXPECT_EQ("false", run.value("state.paused"));
    ASSERT_TRUE(run.runTo(245));
    EXPECT_EQ("menu", run.value("state.screen"));
    ASSERT_TRUE(run.runTo(275));
    EXPECT_EQ("settings", run.value("state.screen"));
    ASSERT_TRUE(run.runTo(305));
    EXPECT_EQ("menu", run.value("state.screen"));
    ASSERT_TRUE(run.runTo(335));
    EXPECT_EQ("Quit Kivo?", run.value("popup.title"));
    ASSERT_TRUE(run.runTo(365)) << "still running";
    EXPECT_EQ("nil", run.value("popup"));
}

} // namespace

#include "GameRun.h"
#include "Scripts.h"

#include <gtest/gtest.h>

#include <string>

using namespace e2etest;

namespace {

// The first level's script pauses a few updates after its second shot's
// release, while the ball flies, for 3.5 s (105 frame periods), and resumes.
constexpr int PAUSED = 310;
const struct {
    const char* name;
    const char* lines;
} PAUSES[] = {
    {"the pause button and Resume", "310 touch down 1 964 50\n312 touch up 1 964 50\n"
                                    "415 touch down 1 512 280\n417 touch up 1 512 280\n"},
    {"Escape", "310 key down ESCAPE\n311 key up ESCAPE\n415 key down ESCAPE\n416 key up ESCAPE\n"},
    // Back from the background the game stays paused until the player resumes.
    {"the window's activation", "310 deactivate\n330 activate\n415 key down ESCAPE\n416 key up ESCAPE\n"},
};

struct Outcome {
    std::string cleared;
    std::string score;
    std::string shots;
};

// Plays the first level's script, with more lines, to the end of its level.
Outcome playFirstLevel(const std::string& more, bool paused) {
    Home home;
    GameRun run(home);
    run.presetSave("settings.lua", "musicOn = false\n");
    run.launch(std::string(FIRST_LEVEL_SCRIPT) + more);
    if (paused) {
        EXPECT_TRUE(run.runTo(PAUSED));
        EXPECT_EQ("flight", run.value("play.phase")) << "the ball flies when the game pauses";
        EXPECT_TRUE(run.runTo(PAUSED + 60));
        EXPECT_EQ("true", run.value("state.paused"));
    }
    EXPECT_TRUE(run.runUntil(1800, [&] { return run.value("play.phase") == "result"; }));
    return {run.value("play.result.cleared"), run.value("play.result.score"), run.value("play.shot")};
}

TEST(PauseTest, AShotPausedInFlightEndsAsItWouldHaveWithoutThePause) {
    const Outcome unpaused = playFirstLevel("", false);
    ASSERT_EQ("true", unpaused.cleared);
    for (const auto& pause : PAUSES) {
        SCOPED_TRACE(pause.name);
        const Outcome paused = playFirstLevel(pause.lines, true);
        EXPECT_EQ(unpaused.cleared, paused.cleared);
        EXPECT_EQ(unpaused.score, paused.score);
        EXPECT_EQ(unpaused.shots, paused.shots);
    }
}

} // namespace

#include "GameRun.h"
#include "Scripts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using e2etest::GameRun;

namespace {

// Level 3 from the menu; a normal ball pulled far back and down that leaves
// the ice towers standing, then a heavy ball, lower, that breaks the lower
// left ice block under the other ice block, the plank and a gem.
const char* const LEVEL_THREE_SCRIPT = R"(
10 touch down 1 512 300
12 touch up 1 512 300
30 touch down 1 620 300
32 touch up 1 620 300
140 touch down 1 126 502
142 touch move 1 80 547
144 touch move 1 36 592
148 touch up 1 36 592
470 touch down 1 126 502
472 touch move 1 100 526
474 touch move 1 78 550
478 touch up 1 78 550
)";
constexpr int SECOND_SHOT = 470;
// Ten seconds of frames after the second shot.
constexpr int SETTLED = SECOND_SHOT + 300;

float number(const GameRun& run, const std::string& path) { return std::strtof(run.value(path).c_str(), nullptr); }

TEST(FallingTowerTest, TheIceBlockOnABrokenOneFallsAndTheGemOnTopWithIt) {
    e2etest::Home home;
    GameRun run(home);
    run.launch(LEVEL_THREE_SCRIPT);
    ASSERT_TRUE(run.runTo(SECOND_SHOT - 1));
    ASSERT_EQ("level3", run.value("play.id"));
    ASSERT_EQ("table table table", run.evaluate("type(objects.world.ice1) .. ' ' .. type(objects.world.ice2) .. ' ' .. "
                                                "type(objects.world.gem1)"))
        << "the first shot left the left tower and its gem";
    const float upperY = number(run, "objects.world.ice2.y");
    const float gemY = number(run, "objects.world.gem1.y");

    ASSERT_TRUE(run.runTo(SETTLED));
    const std::string frame = home.framePath("level3-settled.png");
    run.dumpFrame(SETTLED, frame);
    ASSERT_TRUE(run.runTo(SETTLED + 1));
    e2etest::keepFrame(frame);
    EXPECT_EQ("nil", run.value("objects.world.ice1")) << "the heavy ball broke the lower block";
    // Gone, or at least a block's height lower.
    if (run.value("objects.world.ice2") != "nil") {
        EXPECT_GT(number(run, "objects.world.ice2.y"), upperY + 1.5f) << "the upper block stays in the air";
    }
    // Taken once it dropped, or lying far below its place.
    if (run.value("objects.world.gem1") != "nil") {
        EXPECT_GT(number(run, "objects.world.gem1.y"), gemY + 1) << "the gem is held in the air";
    }
}

} // namespace

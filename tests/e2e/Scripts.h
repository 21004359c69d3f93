#pragma once

// The input scripts the end-to-end tests play, as a player would: touches at
// points of the 1024 x 768 landscape screen, by frame period since the launch.
namespace e2etest {

// The menu's Play, the first level's tile, then, once the camera has come
// back to the sling, the ball pulled back and a little down and let go: it
// knocks the first gem off its plank. The second shot, pulled down at 45
// degrees, lobs the ball onto the ledge and clears the level.
inline const char* const FIRST_LEVEL_SCRIPT = R"(
10 touch down 1 512 300
12 touch up 1 512 300
30 touch down 1 180 300
32 touch up 1 180 300
140 touch down 1 126 502
142 touch move 1 80 520
144 touch move 1 16 542
148 touch up 1 16 542
290 touch down 1 126 502
292 touch move 1 90 540
294 touch move 1 49 579
298 touch up 1 49 579
)";

} // namespace e2etest

#pragma once

#include <framework/Screen.h>

namespace framework {

// The process entry: reads the command line (ShellOptions), makes the screen
// and the shell, launches the game, runs the loop of 60 Hz ticks with the
// input script until termination is asked for (the window, SIGHUP, SIGINT, SIGTERM,
// --frames or the game's quit), terminates and returns the exit status: the
// game's quit code, 128 + the signal's number, 0 otherwise. Bad options give
// 2, a failure of the shell itself 1, both with a line on stderr; an
// exception from the game ends the process with 1 at once.
int shellMain(int argc, char** argv, ScreenFactory createScreen);

} // namespace framework

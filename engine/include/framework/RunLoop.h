#pragma once

#include <chrono>

namespace framework {

class InputScript;
class Screen;
class Shell;

// The main loop of a program on the shell. Each turn runs the input script's
// commands that are due, asks for termination on a signal or when the frame
// count is reached, gives the shell one display tick and hands it the
// platform's events, waiting for them out the rest of the tick when paced.
// Main thread only.
class RunLoop {
public:
    // frames: frames to present before termination, -1 for no limit. paced:
    // ticks at 60 Hz of real time, or as fast as they go (paced all the same
    // while only films' sounds play, Shell::onlyFilmSoundPlays). While it lives, an
    // alert that waits for the script's answer turns it (Shell::setModalPass).
    RunLoop(Shell& shell, Screen& screen, InputScript& script, int frames, bool paced);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // SIGHUP, SIGINT and SIGTERM ask for termination with 128 + their number from
    // the next turn on, instead of ending the process. Blocks them in the
    // calling thread: call it on the main thread before any other thread
    // starts, so that every thread inherits the block and the signals wait
    // for the loop.
    static void catchTerminationSignals();
    // Whether SIGHUP, SIGINT or SIGTERM waits for a turn to take it. Any thread.
    static bool terminationSignalPending();

    // Turns until termination is asked for.
    void run();
    // One turn; false, doing nothing, once termination is asked for. A modal
    // wait inside the game's update may turn the loop: the shell does not
    // start an update inside another.
    bool turn();

private:
    Shell& m_shell;
    Screen& m_screen;
    InputScript& m_script;
    int m_frames;
    bool m_paced;
    std::chrono::steady_clock::time_point m_next;
};

} // namespace framework

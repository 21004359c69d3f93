#include <framework/RunLoop.h>

#include <framework/InputScript.h>
#include <framework/Screen.h>
#include <framework/Shell.h>

#include <csignal>
#include <ctime>

namespace framework {

namespace {

// A closed terminal's hang-up ends the game as a termination does.
constexpr int TERMINATION_SIGNALS[] = {SIGHUP, SIGINT, SIGTERM};

sigset_t terminationSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : TERMINATION_SIGNALS)
        sigaddset(&signals, signal);
    return signals;
}

} // namespace

RunLoop::RunLoop(Shell& shell, Screen& screen, InputScript& script, int frames, bool paced)
    : m_shell(shell), m_screen(screen), m_script(script), m_frames(frames), m_paced(paced),
      m_next(std::chrono::steady_clock::now()) {
    // Once the script has run out, nothing can answer an alert any more.
    m_shell.setModalPass([this] { return !m_script.finished() && turn(); });
}

RunLoop::~RunLoop() { m_shell.setModalPass(nullptr); }

void RunLoop::catchTerminationSignals() {
    // A handler runs on whichever thread the signal lands on, and the thread
    // sanitizer defers it to a later call of that thread (under load it was
    // seen never to run at all). Blocked in every thread, the signal waits
    // until a turn takes it.
    const sigset_t signals = terminationSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

bool RunLoop::terminationSignalPending() {
    sigset_t pending;
    sigpending(&pending);
    for (int signal : TERMINATION_SIGNALS)
        if (sigismember(&pending, signal) == 1)
            return true;
    return false;
}

void RunLoop::run() {
    while (turn()) {
    }
}

bool RunLoop::turn() {
    using std::chrono::steady_clock;
    m_script.runUntil(m_shell.framePeriods(), m_shell);
    const sigset_t signals = terminationSignals();
    const timespec noWait = {0, 0};
    const int signal = sigtimedwait(&signals, nullptr, &noWait);
    if (signal > 0)
        m_shell.requestTermination(128 + signal);
    if (m_frames >= 0 && m_shell.frames() >= m_frames)
        m_shell.requestTermination(0);
    if (m_shell.terminationRequested())
        return false;
    if (!m_shell.tick()) {
        // Held for a film's decoder, which took up to a tick's time: the events go on meanwhile.
        m_screen.pumpEvents(m_shell, 0);
        return true;
    }
    // A film's sound is heard in real time however fast the clock goes: turning meanwhile would only spin.
    const bool paced = m_paced || m_shell.onlyFilmSoundPlays();
    m_next += std::chrono::microseconds(1000000 / Shell::TICKS_PER_SECOND);
    const steady_clock::time_point now = steady_clock::now();
    // After a stall (a debugger, a slow frame) the ticks go on from now
    // instead of catching up; unpaced ones keep to now for when pacing starts.
    if (!paced || now - m_next > std::chrono::milliseconds(100))
        m_next = now;
    const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(m_next - now).count();
    m_screen.pumpEvents(m_shell, paced && wait > 0 ? wait : 0);
    return true;
}

} // namespace framework

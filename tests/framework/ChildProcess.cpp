/*
 * Runs a test's program through posix_spawnp in a new process group, with standard input and
 * output on /dev/null and standard error into a pipe. waitForLine and wait collect that pipe into
 * m_errors through readSome, each under one deadline. wait and end reap the program by polling
 * waitpid every 10 ms. end asks the whole group to stop with SIGTERM and sends SIGKILL after
 * GRACE_SECONDS. m_pid becomes -1 once the program is handled, so the destructor ends only a
 * program still unreaped.
 */
#include "ChildProcess.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace frameworktest {

namespace {

// One limit in milliseconds, shared by reading standard error and waiting for the program.
constexpr long long TIME_LIMIT_MILLIS = testsupport::HANG_SECONDS * 1000LL;

// Steady clock, so deadlines do not move when the wall clock is set.
long long nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Starts from the parent's environment. Each change drops every entry of its name, then adds the
// change back if it holds '='. For example, {"HOME=/x", "DISPLAY"} removes HOME and DISPLAY and
// adds HOME=/x.
std::vector<std::string> childEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        for (auto it = env.begin(); it != env.end();)
            it = it->compare(0, name.size() + 1, name + "=") == 0 ? env.erase(it) : it + 1;
        if (change.find('=') != std::string::npos)
            env.push_back(change);
    }
    return env;
}

// Null-terminated pointers into the strings' own buffers. The strings must outlive the spawn and
// must not be resized meanwhile.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings)
        p.push_back(&s[0]);
    p.push_back(nullptr);
    return p;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
    : m_program(argv.at(0)) {
    int fds[2];
    // Close-on-exec keeps both ends out of the program. Only the descriptor dup2 makes as fd 2
    // stays open there.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    // A group of its own, which ends whole: killed alone, a launcher such as
    // xvfb-run would leave its X server running.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group id 0 makes the child's pid its group's id, which signalGroup's kill(-m_pid) relies on.
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<std::string> args = argv;
    std::vector<std::string> env = childEnvironment(environment);
    std::vector<char*> argp = pointers(args);
    std::vector<char*> envp = pointers(env);
    // Searches PATH and returns an error number instead of setting errno.
    const int failed = posix_spawnp(&m_pid, argp[0], &actions, &attributes, argp.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The parent's write end is closed, so a read meets end of file once every process holding the
    // program's standard error has closed it.
    m_errorPipe = fds[0];
    if (failed) {
        ::close(m_errorPipe);
        // Throwing from the constructor skips the destructor, hence the explicit close above.
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failed));
    }
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0)
        end();
    if (m_errorPipe >= 0)
        ::close(m_errorPipe);
}

void ChildProcess::signalGroup(int number, bool reaped) {
    // A group with its leader unreaped exists whatever the rest of it did.
    if (::kill(-m_pid, number) != 0 && !reaped) {
        ADD_FAILURE() << m_program << " has no process group " << m_pid << " to signal: not in a group of its own";
        ::kill(m_pid, number);
    }
}

bool ChildProcess::reap(long long deadlineMillis, int* status) {
    for (;; ::usleep(10000)) {
        if (::waitpid(m_pid, status, WNOHANG) == m_pid)
            return true;
        if (nowMillis() >= deadlineMillis)
            return false;
    }
}

int ChildProcess::end() {
    // Asked first, so that an X server removes its lock file and socket.
    signalGroup(SIGTERM, false);
    int status = 0;
    bool reaped = false;
    for (const long long deadline = nowMillis() + GRACE_SECONDS * 1000LL;; ::usleep(10000)) {
        // Once reaped, waitpid is not asked again; a second call for the same pid would fail.
        reaped = reaped || ::waitpid(m_pid, &status, WNOHANG) == m_pid;
        // The group's id stays taken while any of it runs.
        if (reaped && ::kill(-m_pid, 0) != 0)
            break;
        if (nowMillis() >= deadline) {
            signalGroup(SIGKILL, reaped);
            // If the program was already reaped, only the rest of the group got the kill, and
            // nothing is waited for.
            if (!reaped && !reap(nowMillis() + GRACE_SECONDS * 1000LL, &status))
                ADD_FAILURE() << m_program << " (pid " << m_pid << ") still runs " << GRACE_SECONDS
                              << " s after SIGKILL";
            break;
        }
    }
    // Marks the program handled, so the destructor does not end it twice.
    m_pid = -1;
    return status;
}

// Returns false on timeout, poll error, read error or end of file (read returns 0), which callers
// treat alike as the end of reading.
bool ChildProcess::readSome(long long deadline) {
    const long long left = deadline - nowMillis();
    if (left <= 0)
        return false;
    pollfd p = {m_errorPipe, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0)
        return false;
    char buf[4096];
    const ssize_t n = ::read(m_errorPipe, buf, sizeof buf);
    if (n <= 0)
        return false;
    m_errors.append(buf, static_cast<size_t>(n));
    return true;
}

bool ChildProcess::waitForLine(const std::string& text) {
    const long long deadline = nowMillis() + TIME_LIMIT_MILLIS;
    for (;;) {
        const size_t at = m_errors.find(text);
        // The text must be followed by a newline, so a half-written line is not taken. The whole
        // buffer is searched each round, so text read before the call counts too.
        if (at != std::string::npos && m_errors.find('\n', at) != std::string::npos)
            return true;
        if (!readSome(deadline))
            return false;
    }
}

// Only the program gets this signal, not its group.
void ChildProcess::signal(int number) { ::kill(m_pid, number); }

int ChildProcess::wait() {
    const long long deadline = nowMillis() + TIME_LIMIT_MILLIS;
    // Drains standard error to end of file or the deadline; the reap below shares what time is
    // left.
    while (readSome(deadline)) {
    }
    int status = 0;
    if (reap(deadline, &status)) {
        // What it left running (a program its script started and never
        // waited for) goes with it; its group's id stays taken meanwhile.
        ::kill(-m_pid, SIGKILL);
        m_pid = -1;
    } else {
        ADD_FAILURE() << m_program << " has not ended within " << testsupport::HANG_SECONDS << " s";
        status = end();
    }
    // For example, a program killed by SIGTERM gives 128 + 15 = 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace frameworktest

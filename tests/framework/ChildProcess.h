#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace frameworktest {

// A program run by a test in a process group of its own, its standard error
// read through a pipe (standard input and output are /dev/null). The group is
// ended when the object goes while the program still runs.
class ChildProcess {
public:
    // How long a group asked to end has before it is killed.
    static constexpr int GRACE_SECONDS = 10;

    // environment: "NAME=value" sets a variable for the child, "NAME" removes one.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads standard error until a line holding text has come; false when the
    // child closed it or testsupport::HANG_SECONDS passed first.
    bool waitForLine(const std::string& text);
    void signal(int number);
    // Reads the rest of standard error and waits for the end (ending the
    // group, a test failure, after testsupport::HANG_SECONDS), then kills
    // what the program left running in its group: the exit status, or 128 +
    // the signal's number.
    int wait();

    // The program's process id, which is its group's too.
    pid_t pid() const { return m_pid; }

    // Standard error so far.
    const std::string& errors() const { return m_errors; }

private:
    // Reads what there is within the time left; false at the end of the pipe or of the time.
    bool readSome(long long deadlineMillis);
    // Ends the group: a termination signal, then after a grace period a kill
    // for what is left. The program's wait status. A program that is no
    // group's leader, or outlives its kill, is a test failure, signalled
    // alone, so that neither waits for ever.
    int end();
    // A signal to the group; reaped: whether the program is known gone (and
    // with it, maybe, its group).
    void signalGroup(int number, bool reaped);
    // Waits for the program's end up to the deadline; false when it still runs.
    bool reap(long long deadlineMillis, int* status);

    std::string m_program;
    pid_t m_pid = -1;
    int m_errorPipe = -1;
    std::string m_errors;
};

} // namespace frameworktest

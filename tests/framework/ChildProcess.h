#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace frameworktest {

// A program run by a test, its standard error read through a pipe (standard
// input and output are /dev/null). Killed when the object goes while it still runs.
class ChildProcess {
public:
    // environment: "NAME=value" sets a variable for the child, "NAME" removes one.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads standard error until a line holding text has come; false when the
    // child closed it or 90 seconds passed first.
    bool waitForLine(const std::string& text);
    void signal(int number);
    // Reads the rest of standard error and waits for the end (killing the
    // child after 90 seconds): the exit status, or 128 + the signal's number.
    int wait();

    // Standard error so far.
    const std::string& errors() const { return m_errors; }

private:
    // Reads what there is within the time left; false at the end of the pipe or of the time.
    bool readSome(long long deadlineMillis);

    pid_t m_pid = -1;
    int m_errorPipe = -1;
    std::string m_errors;
};

} // namespace frameworktest

#pragma once

#include <gr/ogles/EGL_GL.h>

#include <string>
#include <vector>

namespace testsupport {

// One GL call as the back end made it: the function's name and its arguments
// as numbers (pointers by address).
struct GLCall {
    std::string name;
    std::vector<double> args;
};

// While it lives, every call through gr::gl() is recorded and then forwarded
// to the table that was in use before (normally Mesa's). One at a time.
class GLRecorder {
public:
    GLRecorder();
    ~GLRecorder();
    GLRecorder(const GLRecorder&) = delete;
    GLRecorder& operator=(const GLRecorder&) = delete;

    const std::vector<GLCall>& calls() const;
    void clear();

    // Calls of the named function whose leading arguments equal args.
    int count(const std::string& name, const std::vector<double>& args = {}) const;

    // Calls of any function.
    int total() const { return static_cast<int>(calls().size()); }

    // The calls as text, one per line, for failure messages.
    std::string dump() const;

    // Where recorded calls go; a test may replace an entry to fake a driver answer.
    gr::EGL_GL& forward();

private:
    gr::EGL_GL m_saved;
};

} // namespace testsupport

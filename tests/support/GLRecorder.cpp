/*
 * Records GL calls by replacing every entry of the process-wide gr::gl() table with a thunk that
 * appends a GLCall to a shared list and then calls the same entry in a copy of the table that was
 * live before. The constructor saves the live table, copies it into the forward table and installs
 * one thunk per function that GR_EGL_GL_FUNCTIONS lists; the destructor puts the saved table back.
 * The call list, the forward table and the active flag are file-level, so calls(), count(), dump()
 * and clear() all work on one list.
 */
#include "support/GLRecorder.h"

#include <sstream>
#include <stdexcept>
#include <type_traits>

namespace testsupport {

namespace {

std::vector<GLCall> sm_calls;
gr::EGL_GL sm_forward;
bool sm_active = false;

// A pointer becomes its address, so a test can compare a recorded argument with a pointer it
// holds.
template <typename T>
double asNumber(T v) {
    if constexpr (std::is_pointer_v<T>)
        return static_cast<double>(reinterpret_cast<std::uintptr_t>(v));
    else
        return static_cast<double>(v);
}

// Left undefined: only the specialisation for gr::EGL_GL's function-pointer members exists, so any
// other entry type fails to compile.
template <typename Member, Member member>
struct Recording;

// Logs the call, then makes it through the forward table.
template <typename R, typename... A, R (*gr::EGL_GL::*member)(A...)>
struct Recording<R (*gr::EGL_GL::*)(A...), member> {
    static const char* sm_name;
    static R call(A... a) {
        sm_calls.push_back(GLCall{sm_name, {asNumber(a)...}});
        return (sm_forward.*member)(a...);
    }
};

// One name per instantiated thunk, set by the constructor's macro before the thunk is installed.
template <typename R, typename... A, R (*gr::EGL_GL::*member)(A...)>
const char* Recording<R (*gr::EGL_GL::*)(A...), member>::sm_name = nullptr;

} // namespace

GLRecorder::GLRecorder() : m_saved(gr::gl()) {
    if (sm_active)
        throw std::logic_error("one GLRecorder at a time");
    sm_active = true;
    sm_calls.clear();
    sm_forward = m_saved;
#define GR_RECORD(result, name, params) \
    { \
        using Rec = Recording<decltype(&gr::EGL_GL::name), &gr::EGL_GL::name>; \
        Rec::sm_name = #name; \
        gr::gl().name = &Rec::call; \
    }
    GR_EGL_GL_FUNCTIONS(GR_RECORD)
#undef GR_RECORD
}

GLRecorder::~GLRecorder() {
    // Restoring the saved table also drops any entries a test replaced through forward().
    gr::gl() = m_saved;
    sm_active = false;
}

const std::vector<GLCall>& GLRecorder::calls() const { return sm_calls; }

void GLRecorder::clear() { sm_calls.clear(); }

// An empty args matches every call of the name; calls with fewer arguments than args never match.
int GLRecorder::count(const std::string& name, const std::vector<double>& args) const {
    int n = 0;
    for (const GLCall& c : sm_calls) {
        if (c.name != name || c.args.size() < args.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < args.size(); ++i)
            same = same && c.args[i] == args[i];
        n += same;
    }
    return n;
}

std::string GLRecorder::dump() const {
    std::ostringstream s;
    for (const GLCall& c : sm_calls) {
        s << c.name << "(";
        for (size_t i = 0; i < c.args.size(); ++i)
            s << (i ? ", " : "") << c.args[i];
        s << ")\n";
    }
    return s.str();
}

gr::EGL_GL& GLRecorder::forward() { return sm_forward; }

} // namespace testsupport

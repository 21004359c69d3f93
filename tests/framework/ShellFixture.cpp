/*
 * Implements the shell fixture. The test app records each update's dt and draws two corner
 * markers. The fixture sends trace lines into a vector. The program's configure and init hooks run
 * a test's functions when they are set, and otherwise change nothing and make a TestApp.
 */
#include "ShellFixture.h"

#include <framework/Trace.h>
#include <gr/Context.h>

namespace frameworktest {

std::function<void(framework::App::Configuration&, framework::OSInterface&)> g_configure;
std::function<framework::App*(framework::OSInterface*, gr::Context*)> g_init;

void TestApp::update(float dt, gr::Context* context, int) {
    // dt is recorded first, so an update that blocks inside onUpdate is still counted.
    dts.push_back(dt);
    {
        // The scene is closed before onUpdate runs and before the frame is presented.
        gr::Context::RenderScene scene(context);
        context->clear(0xFF000000, true, false, false);
        context->fillRect2D(0xFFFF0000, 0, 0, 16, 16);
        context->fillRect2D(0xFF00FF00, context->width() - 16, 0, 16, 16);
    }
    if (onUpdate)
        onUpdate();
    context->present();
}

void TestApp::keyDown(KeyType key) {
    if (onKeyDown)
        onKeyDown(key);
}

ShellTest::ShellTest() {
    // The sink is set before the shell is built, so launch and construction are traced too.
    framework::Trace::setSink([this](const char* line) { m_trace.push_back(line); });
    m_shell = std::make_unique<framework::Shell>(m_screen, m_clock, m_dir.file("data").c_str(), m_dir.path().c_str());
}

ShellTest::~ShellTest() {
    // The shell goes first while the sink still records, and the hooks are cleared so the next
    // test starts with the defaults.
    m_shell.reset();
    framework::Trace::setSink(nullptr);
    g_configure = nullptr;
    g_init = nullptr;
}

void ShellTest::start() {
    m_shell->launch();
    m_shell->becomeActive();
}

void ShellTest::ticks(int count) {
    // tick returns false while the refresh is held for a film's decoder, so each count repeats the
    // tick until it goes through.
    for (int i = 0; i < count; ++i)
        while (!m_shell->tick()) {
        }
}

std::vector<std::string> ShellTest::takeTrace() {
    std::vector<std::string> lines;
    // Swapping hands back the lines and leaves the record empty.
    lines.swap(m_trace);
    return lines;
}

std::vector<std::string> ShellTest::traceLines(const std::string& prefix) {
    std::vector<std::string> lines;
    for (const std::string& line : m_trace)
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
    return lines;
}

} // namespace frameworktest

namespace framework {

void configure(App::Configuration& config, OSInterface& os) {
    if (frameworktest::g_configure)
        frameworktest::g_configure(config, os);
}

App* init(OSInterface* os, gr::Context* context) {
    return frameworktest::g_init ? frameworktest::g_init(os, context) : new frameworktest::TestApp(os);
}

} // namespace framework

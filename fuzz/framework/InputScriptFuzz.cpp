// Input scripts from outside: a bad line may only be refused, as a
// lang::Exception. A script that parses is run: its touches, tilts, keys,
// activation changes, alert answers, notifications and badges reach a
// launched shell on a headless screen through the run loop, as in a headless
// run of the game. The application asks a question at every key, so answers
// meet alerts that wait inside script commands.
#include <framework/App.h>
#include <framework/Clock.h>
#include <framework/HeadlessScreen.h>
#include <framework/InputScript.h>
#include <framework/RunLoop.h>
#include <framework/Shell.h>
#include <gr/Context.h>
#include <lang/Exception.h>
#include <pf/AlertBox.h>

#include "support/Scratch.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// Updates before the run loop asks for termination, and its turns at most,
// those of alerts waiting inside them included: a script that deactivates
// for good stops the updates, not the ticks, and an alert waits for a script
// line however far off. The seeds' lines lie within them.
const int FRAMES = 20;
const int TURNS = 4 * FRAMES;

class EventApp : public framework::App {
public:
    explicit EventApp(framework::OSInterface* os) : App(os) {}

    // The screen is the device's, 768 x 1024: a corner of it keeps each
    // frame's drawing cheap.
    void update(float, gr::Context* context, int) override {
        {
            gr::Context::RenderScene scene(context);
            context->fillRect2D(0xFF000000, 0, 0, 64, 96);
            for (int i = 0; i < touches().size(); ++i)
                context->fillRect2D(0xFFFF0000, touches()[i].x, touches()[i].y, 4, 4);
        }
        context->present();
    }

    void keyDown(KeyType key) override {
        lang::Ptr<pf::AlertBox> alert = new pf::AlertBox;
        alert->show(toString(key), "", pf::AlertBox::BUTTONS_ABORT_RETRY_IGNORE, nullptr);
    }
};

// The headless screen whose view (a GL context and its frame buffer) the
// first shell makes and every later one takes over: making them costs more
// than running a script. The context stays current; each shell's render
// context sets the state it draws with.
class KeptScreen : public framework::Screen {
public:
    void createWindow(int width, int height) override {
        if (!m_window)
            m_screen.createWindow(width, height);
        m_window = true;
    }
    void createView(int width, int height, int bits, bool depth) override {
        if (!m_view)
            m_screen.createView(width, height, bits, depth);
        m_view = true;
    }
    void showWindow(gr::Context::OrientationType orientation) override { m_screen.showWindow(orientation); }
    void present(gr::Context::OrientationType orientation, framework::FrameImage* capture) override {
        m_screen.present(orientation, capture);
    }
    void allowSleep(bool allow) override { m_screen.allowSleep(allow); }
    int showAlert(const lang::String& title, const lang::String& message, const char* const* buttons,
                  int count) override {
        return m_screen.showAlert(title, message, buttons, count);
    }
    void showBadge(int badge) override { m_screen.showBadge(badge); }
    void destroyView() override {}
    void destroyWindow() override {}
    void pumpEvents(framework::Shell& shell, std::int64_t timeoutMicros) override {
        m_screen.pumpEvents(shell, timeoutMicros);
    }

private:
    framework::HeadlessScreen m_screen;
    bool m_window = false;
    bool m_view = false;
};

} // namespace

namespace framework {
void configure(App::Configuration& config, OSInterface&) {
    config.width = 64;
    config.height = 96;
}
App* init(OSInterface* os, gr::Context*) { return new EventApp(os); }
} // namespace framework

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    framework::InputScript script;
    try {
        script.parse(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const lang::Exception&) {
        return 0;
    }
    const std::unique_ptr<framework::Clock> clock = framework::Clock::fixedStep(1000000 / 30);
    // Kept until the process ends.
    static KeptScreen& screen = *new KeptScreen;
    framework::Shell shell(screen, *clock, fuzzsupport::scratchPath("data").c_str(), fuzzsupport::scratchFolder());
    shell.launch();
    shell.becomeActive();
    {
        framework::RunLoop loop(shell, screen, script, FRAMES, false);
        int turns = 0;
        auto turn = [&] { return ++turns <= TURNS && loop.turn(); };
        shell.setModalPass([&] { return !script.finished() && turn(); });
        while (turn()) {
        }
    }
    shell.terminate();
    if (shell.updates() > FRAMES)
        __builtin_trap();
    return 0;
}

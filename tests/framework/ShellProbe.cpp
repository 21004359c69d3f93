// The application the shell's process tests run: it draws an empty frame,
// quits with code 3 on the key Q, throws on the key X, shows an alert of two
// buttons on the key A (as the game's listings are), shows a web view at
// (100, 50, 400, 300) on the key W with the page at the address in
// PROBE_PAGE and, when destroyed, writes "teardown.txt" in the user's folder.
// With PROBE_FORK_GATE set, a fork once an alert is asked for (SDL's of the
// box) says "probe fork waits" on stderr, waits until the file of that name
// exists and then, in the parent, says "probe forked".
#include <framework/App.h>
#include <gr/Context.h>
#include <io/AppDataOutputStream.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <pf/AlertBox.h>
#include <pf/WebView.h>

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>
#include <unistd.h>

namespace {

bool sg_alertAsked = false;

class ProbeApp : public framework::App {
public:
    using App::App;

    ~ProbeApp() override { io::AppDataOutputStream("teardown.txt").write("done", 4); }

    void update(float, gr::Context* context, int) override {
        {
            gr::Context::RenderScene scene(context);
            context->clear(0xFF000000, true, false, false);
        }
        context->present();
    }

    void keyDown(KeyType key) override {
        if (key == KEY_Q)
            quit(3);
        else if (key == KEY_X)
            lang::throwError(lang::Exception(lang::Format("probe asked to fail")));
        else if (key == KEY_A) {
            sg_alertAsked = true;
            lang::Ptr<pf::AlertBox>(new pf::AlertBox)
                ->show("Scores", "1. Probe 100", pf::AlertBox::BUTTONS_OK_CANCEL, nullptr);
        } else if (key == KEY_W && !m_news) {
            m_news = new pf::WebView(100, 50, 400, 300);
            if (const char* page = std::getenv("PROBE_PAGE"))
                m_news->loadUrl(page);
            m_news->show();
        }
    }

private:
    lang::Ptr<pf::WebView> m_news;
};

} // namespace

// SDL's fork resolves to this one, which the program exports.
extern "C" pid_t fork() noexcept {
    static const auto next = reinterpret_cast<pid_t (*)()>(dlsym(RTLD_NEXT, "fork"));
    const char* gate = sg_alertAsked ? std::getenv("PROBE_FORK_GATE") : nullptr;
    if (gate) {
        std::fputs("probe fork waits\n", stderr);
        while (::access(gate, F_OK) != 0)
            ::usleep(10000);
    }
    const pid_t child = next();
    if (gate && child > 0)
        std::fputs("probe forked\n", stderr);
    return child;
}

namespace framework {

void configure(App::Configuration& config, OSInterface&) { config.framerate = 30; }

App* init(OSInterface* os, gr::Context*) { return new ProbeApp(os); }

} // namespace framework

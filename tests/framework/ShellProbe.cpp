// The application the shell's process tests run: it draws an empty frame,
// quits with code 3 on the key Q, throws on the key X, shows an alert of two
// buttons on the key A (as the game's listings are), shows a web view at
// (100, 50, 400, 300) on the key W with the page at the address in
// PROBE_PAGE and, when destroyed, writes "teardown.txt" in the user's folder.
#include <framework/App.h>
#include <gr/Context.h>
#include <io/AppDataOutputStream.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <pf/AlertBox.h>
#include <pf/WebView.h>

#include <cstdlib>

namespace {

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
        else if (key == KEY_A)
            lang::Ptr<pf::AlertBox>(new pf::AlertBox)
                ->show("Scores", "1. Probe 100", pf::AlertBox::BUTTONS_OK_CANCEL, nullptr);
        else if (key == KEY_W && !m_news) {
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

namespace framework {

void configure(App::Configuration& config, OSInterface&) { config.framerate = 30; }

App* init(OSInterface* os, gr::Context*) { return new ProbeApp(os); }

} // namespace framework

/*
 * Wraps every call from the shell into the game. The event calls run only when App::get returns an
 * application, and each call writes a trace line before it reaches the game. Every call runs
 * inside guarded, which turns any exception that escapes into a report and an immediate exit with
 * status 1. configure and init are guarded but skip the application check. deleteApp tests
 * App::initialized instead.
 */
#include "AppCalls.h"

#include <framework/Trace.h>
#include <lang/Debug.h>
#include <lang/Throwable.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace framework {

namespace {

// Ends the process in every case; a null message marks an exception whose type is not one of the
// caught kinds.
[[noreturn]] void gameFailed(const char* message) {
    if (message)
        lang::Debug::report("Exception from game: %s\n", message);
    else
        lang::Debug::report("Unknown exception from game!\n");
    // The game's state is unknown: nothing more of it may run, its destructors
    // included, so the process ends here.
    std::fflush(nullptr);
    // _Exit runs no atexit handlers and no static destructors, unlike exit, so the flush before it
    // is the only thing that pushes buffered output out.
    std::_Exit(1);
}

// The game's code runs only inside this, the one place where its exceptions
// stop: the shell is the entry of every game call on the main thread.
template <class F>
auto guarded(F f) -> decltype(f()) {
    // Each handler passes gameFailed a message, and gameFailed never returns, so no path falls off
    // the end of a non-void instantiation such as the one init uses.
    try {
        return f();
    } catch (const lang::Throwable& e) {
        // The formatted temporary lives to the end of the full expression, so its c_str stays
        // valid while gameFailed reports it.
        gameFailed(e.getMessage().format().c_str());
    } catch (const std::exception& e) {
        gameFailed(e.what());
    } catch (...) {
        gameFailed(nullptr);
    }
}

// Runs f on the current application under guarded; when App::get returns null, both the call and
// its trace line are skipped.
template <class F>
void withApp(F f) {
    if (App* app = App::get())
        guarded([&] { f(*app); });
}

} // namespace

void AppCalls::configure(App::Configuration& config, OSInterface& os) {
    Trace::line("app configure");
    guarded([&] { framework::configure(config, os); });
}

App* AppCalls::init(OSInterface* os, gr::Context* context) {
    Trace::line("app init");
    return guarded([&] { return framework::init(os, context); });
}

void AppCalls::update(float dt, gr::Context* context) {
    withApp([&](App& app) {
        Trace::line("app update %.6f", dt);
        app.update(dt, context, 3);
    });
}

void AppCalls::pressKey(App::KeyType key) {
    withApp([&](App& app) {
        // A second press of a held key is dropped, so keyDown reaches the game once per press and
        // release.
        if (app.isKeyDown(key))
            return;
        Trace::line("app keyDown %s", App::toString(key));
        // keyDown runs before the state is set, so inside it isKeyDown still reports the key as
        // up.
        app.keyDown(key);
        app.setKeyDown(key, true);
    });
}

void AppCalls::releaseKey(App::KeyType key) {
    withApp([&](App& app) {
        // A release of a key that is not held, or a repeated release, does nothing.
        if (!app.isKeyDown(key))
            return;
        Trace::line("app keyUp %s", App::toString(key));
        // In the same way, keyUp still sees the key as held.
        app.keyUp(key);
        app.setKeyDown(key, false);
    });
}

void AppCalls::mouseMove(int x, int y) {
    withApp([&](App& app) {
        Trace::line("app mouseMove %d %d", x, y);
        app.mouseMove(x, y);
    });
}

void AppCalls::mouseWheel(int delta) {
    withApp([&](App& app) {
        Trace::line("app mouseWheel %d", delta);
        app.mouseWheel(delta);
    });
}

void AppCalls::touchBegan(const TouchEvent& touch) {
    withApp([&](App& app) {
        // The id is cast so it matches the %lu conversion, whatever its own type is.
        Trace::line("app touchBegan %lu %d %d", static_cast<unsigned long>(touch.id), touch.x, touch.y);
        app.touchBegan(touch);
    });
}

void AppCalls::touchMoved(const TouchEvent& touch) {
    withApp([&](App& app) {
        Trace::line("app touchMoved %lu %d %d", static_cast<unsigned long>(touch.id), touch.x, touch.y);
        app.touchMoved(touch);
    });
}

void AppCalls::touchEnded(const TouchEvent& touch) {
    withApp([&](App& app) {
        Trace::line("app touchEnded %lu %d %d", static_cast<unsigned long>(touch.id), touch.x, touch.y);
        app.touchEnded(touch);
    });
}

void AppCalls::activate(bool active) {
    withApp([&](App& app) {
        Trace::line("app activate %s", active ? "true" : "false");
        app.activate(active);
        Trace::line("app activateAudio %s", active ? "true" : "false");
        app.activateAudio(active);
    });
}

void AppCalls::orientationChanged() {
    withApp([&](App& app) {
        Trace::line("app orientationChanged");
        app.orientationChanged();
    });
}

void AppCalls::resolutionChanged() {
    withApp([&](App& app) {
        Trace::line("app resolutionChanged");
        app.resolutionChanged();
    });
}

void AppCalls::deleteApp() {
    // Unlike the event calls, this tests App::initialized rather than App::get.
    if (!App::initialized())
        return;
    Trace::line("app deleteApp");
    guarded([] { App::deleteApp(); });
}

} // namespace framework

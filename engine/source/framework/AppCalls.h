#pragma once

#include <framework/App.h>

namespace framework {

// Every call of the shell into the game goes through here: none reaches a
// missing application, each is traced, and an exception that escapes the
// game ends the process with status 1 after its line on stderr. Main thread only.
class AppCalls {
public:
    static void configure(App::Configuration& config, OSInterface& os);
    static App* init(OSInterface* os, gr::Context* context);
    static void update(float dt, gr::Context* context);
    // keyDown and then the key state, unless the key is held already.
    static void pressKey(App::KeyType key);
    // keyUp and then the key state, if the key is held.
    static void releaseKey(App::KeyType key);
    static void mouseMove(int x, int y);
    static void mouseWheel(int delta);
    static void touchBegan(const TouchEvent& touch);
    static void touchMoved(const TouchEvent& touch);
    static void touchEnded(const TouchEvent& touch);
    // activate, then activateAudio.
    static void activate(bool active);
    static void orientationChanged();
    static void resolutionChanged();
    static void deleteApp();
};

} // namespace framework

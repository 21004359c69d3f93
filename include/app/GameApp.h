#pragma once

#include <gamecore/GameHost.h>

#include <framework/App.h>
#include <lang/Ptr.h>

#include <memory>

namespace game {
class LuaResources;
}

namespace io {
class FileBundle;
}

namespace lua {
class LuaState;
}

namespace pf {
class Accelerometer;
}

namespace gamecore {
class GameCenter;
class GameObject;
class iAdDelegate;
} // namespace gamecore

namespace app {

// The game's application: its constructor is the whole start-up (the script
// state, the accelerometer, "res", the file bundle, the game object, the data
// scripts and the game logic, the game service and the ad switch), update is
// one frame, and the destructor ends the game, saving the settings. Made by
// the hook framework::init. Main thread only.
class GameApp : public framework::App, public gamecore::GameHost {
public:
    // The folder of the game data below the default data path, and the
    // device model, set by framework::configure.
    static char const* const DATA_FOLDER;
    static char const* const DEVICE_MODEL;

    // Throws what the game object throws for its key files and what the
    // build settings throw (GameProperties); a missing bundle index and data
    // scripts that fail are reported and start-up goes on. The context and
    // the interface must outlive the application.
    GameApp(gr::Context* context, framework::OSInterface* os);
    // Never throws: a failure of the script's last callbacks or of saving
    // the settings is reported on stderr.
    ~GameApp() override;

    void update(float dt, gr::Context* context, int flags) override;
    void keyDown(KeyType key) override;
    void keyUp(KeyType key) override;
    void mouseMove(int x, int y) override;
    void mouseWheel(int delta) override;
    // Restarts the accelerometer and tells the rating prompt on activation;
    // the script's gameResumed or gamePaused once the game logic runs.
    void activate(bool active) override;
    // Starts the audio output unless the settings switch audio off, then the
    // input; stops the input, then the output. Returns true.
    bool activateAudio(bool active) override;

    // GameHost.
    lang::String path(const lang::String& name) const override;
    void quit() override;
    void allowSleep(bool allow) override;
    void setZoom(float zoom) override;

    float zoom() const override { return m_zoom; }
    float lastZoom() const override { return m_lastZoom; }
    bool audioActive() const override { return m_audioActive; }
    int touchCount() const override { return touches().size(); }
    Touch touch(int index) const override;
    void stopUpdate() override;
    void startUpdate() override;

    gamecore::GameObject& game() { return *m_game; }
    game::LuaResources& resources() { return *m_res; }

private:
    struct Services;

    // The analytics client and the rating prompt, installed from before the
    // game object is made until after it goes.
    std::unique_ptr<Services> m_services;
    float m_zoom = 1.0f;
    float m_lastZoom = 1.0f;
    bool m_audioActive = false;
    lang::Ptr<io::FileBundle> m_bundle;
    lang::Ptr<lua::LuaState> m_lua;
    lang::Ptr<gamecore::GameObject> m_game;
    lang::Ptr<pf::Accelerometer> m_accelerometer;
    lang::Ptr<game::LuaResources> m_res;
    // The game service's player is the user's: its state file is in the
    // user's folder. Both go before the game object.
    std::unique_ptr<gamecore::GameCenter> m_gameCenter;
    std::unique_ptr<gamecore::iAdDelegate> m_ads;
    bool m_keyPressedEdge[KEY_COUNT] = {};
    bool m_keyReleasedEdge[KEY_COUNT] = {};
    // The pinch gesture: on while exactly two fingers are down.
    bool m_zooming = false;
    float m_initialDistance = 0;
    float m_initialScale = 1.0f;

    void publishKeys();
    void stepVolume(float step);
    void rotateByTilt(gr::Context* context);
    void switchResolution(gr::Context* context);
    // The saved settings table, when the game table holds one.
    bool hasSettings() const;
};

} // namespace app

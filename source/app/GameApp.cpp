/*
 * Runs the game's app shell. framework::configure fills file-scope settings, and framework::init
 * builds a GameApp. Its constructor installs the file bundle when one is indexed, reads the build
 * properties, creates the game object, publishes the settings into it, loads the scripts, starts
 * the services and then clears the file-scope copies. Each update turns a two-finger pinch into
 * zoom, publishes the key events gathered by keyDown and keyUp, applies the volume keys, tilt
 * rotation and any resolution switch the script asked for, and renders one frame. The destructor
 * tears things down in an order that keeps every pointer the parts share valid while they run.
 */
#include <app/GameApp.h>

#include "GameProperties.h"
#include <gamecore/GameAppirater.h>
#include <gamecore/GameCenter.h>
#include <gamecore/GameFlurry.h>
#include <gamecore/GameObject.h>
#include <gamecore/JsonLinesAnalytics.h>
#include <gamecore/LocalGameService.h>
#include <gamecore/RatingPrompt.h>
#include <gamecore/iAdDelegate.h>

#include <framework/OSInterface.h>
#include <game/LuaResources.h>
#include <game/Resources.h>
#include <gr/Context.h>
#include <io/AppDataOutputStream.h>
#include <io/FileBundle.h>
#include <io/FileInputStream.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lua/LuaException.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <pf/Accelerometer.h>
#include <pf/OrientationObserver.h>

#include <cfloat>
#include <cmath>

namespace {

// Set by framework::configure, published into the game table at start-up and
// emptied once the game logic runs; later code reads the table's copies.
lang::String s_datapath;
lang::String s_imagePath;
lang::String s_fontPath;
lang::String s_audioPath;
lang::String s_localizationPath;
lang::String s_levelPath;
lang::String s_scriptPath;
lang::String s_deviceModel;
bool s_liteVersion = false;
// Nothing sets it: there is no beta edition.
bool s_betaVersion = false;

// In the user's folder.
char const* const ANALYTICS_FILE = "analytics.jsonl";
char const* const RATING_FILE = "rating.properties";
char const* const GAME_SERVICE_FILE = "gameservice.lua";

// publishKeys republishes only these keys each frame; the constructor sets every key code to false
// once.
framework::App::KeyType const TRACKED_KEYS[] = {
    framework::App::KEY_LBUTTON,   framework::App::KEY_BACK,        framework::App::KEY_MENU,
    framework::App::KEY_VOLUME_UP, framework::App::KEY_VOLUME_DOWN,
};

float const VOLUME_STEP = 0.1f;
// The filtered accelerometer's y beyond which the screen turns.
float const TURN_TILT = 0.75f;
// mouseWheel moves m_zoom only within these bounds.
float const MIN_ZOOM = 0.01f;
float const MAX_ZOOM = 100.0f;

// The table's is-tests take numeric strings for numbers and numbers for
// strings; these take only a value of exactly the kind, as the getters do.
bool holdsText(const lua::LuaTable& table, const char* name, const char* text) {
    try {
        return table.getString(name) == text;
    } catch (const lua::LuaException&) {
        return false;
    }
}

// Leaves value untouched when the field holds no number, so the caller's default stands.
bool numberIn(const lua::LuaTable& table, const char* name, float& value) {
    try {
        value = table.getNumber(name);
        return true;
    } catch (const lua::LuaException&) {
        return false;
    }
}

// False for a missing field or one that is not a boolean.
bool isTrue(const lua::LuaTable& table, const char* name) { return table.isBoolean(name) && table.getBoolean(name); }

} // namespace

namespace app {

char const* const GameApp::DATA_FOLDER = "data_ipad";
char const* const GameApp::DEVICE_MODEL = "ipad";

// Binds the analytics writer and the rating prompt to files in the user's data folder. The
// constructor installs them as the process-wide analytics client and rating prompt, and the
// destructor removes them, so calls through those statics reach them only while this object lives.
struct GameApp::Services {
    gamecore::JsonLinesAnalytics analytics;
    gamecore::RatingPrompt prompt;

    explicit Services(const gamecore::RatingPrompt::Settings& rating)
        : analytics(io::AppDataOutputStream::path(ANALYTICS_FILE)),
          prompt(io::AppDataOutputStream::path(RATING_FILE), rating, &gamecore::RatingPrompt::systemPlatform()) {
        gamecore::GameFlurry::setClient(&analytics);
        gamecore::GameAppirater::setPrompt(&prompt);
    }

    ~Services() {
        gamecore::GameFlurry::setClient(nullptr);
        gamecore::GameAppirater::setPrompt(nullptr);
    }
};

} // namespace app

namespace framework {

// Runs before init and sets the values the constructor publishes. With s_liteVersion set, the lite
// edition's scripts folder and analytics key are chosen.
void configure(App::Configuration& config, OSInterface&) {
    config.orientation = 3;
    config.framerate = 30;
    config.fullscreen = true;
    s_datapath = app::GameApp::DATA_FOLDER;
    s_imagePath = "images";
    s_fontPath = "fonts";
    s_audioPath = "audio";
    s_localizationPath = "localization";
    s_levelPath = "levels";
    s_scriptPath = "scripts";
    s_deviceModel = app::GameApp::DEVICE_MODEL;
    s_liteVersion = true;
}

App* init(OSInterface* os, gr::Context* context) { return new app::GameApp(context, os); }

} // namespace framework

namespace app {

GameApp::GameApp(gr::Context* context, framework::OSInterface* os)
    : App(os), m_lua(new lua::LuaState), m_accelerometer(new pf::Accelerometer),
      m_res(new game::LuaResources(m_lua, context)) {
    setDataPath(s_datapath);
    context->setShaderPath(App::path("shaders/"));
    game::Resources& resources = m_res->getResources();
    resources.setPath(App::path(""));
    // A missing or unreadable bundle index is not fatal: sm_fileBundle is set only once parsing
    // succeeds, and otherwise files are read directly.
    try {
        m_bundle = new io::FileBundle;
        m_bundle->parseIndex(App::path("bundleIndex.idx"), App::path(""));
        io::FileInputStream::sm_fileBundle = m_bundle;
    } catch (const lang::Exception&) {
        m_bundle = nullptr;
        lang::Debug::printf("Can't find bundle, using files directly...\n");
    }
    // The properties come before Services because the rating settings are read from them. A
    // malformed file throws out of the constructor.
    const GameProperties properties = GameProperties::read(App::path(GameProperties::FILE_NAME));
    m_services = std::make_unique<Services>(properties.rating);

    m_game = gamecore::GameObject::create(this, &resources, m_lua, context);
    // The data folder's full path: the scripts' resource folder for "res".
    m_game->setString("dataPath", App::path(""));
    m_game->setNewsTitle(properties.newsTitle);
    m_game->setString("imagePath", s_imagePath);
    m_game->setString("fontPath", s_fontPath);
    m_game->setString("audioPath", s_audioPath);
    m_game->setString("localizationPath", s_localizationPath);
    m_game->setString("levelPath", s_levelPath);
    m_game->setString("scriptPath", s_scriptPath);
    m_game->setString("deviceModel", s_deviceModel);
    m_game->setBoolean("isLiteVersion", s_liteVersion);
    m_game->setBoolean("isBetaVersion", s_betaVersion);

    // The scripts folder is copied because the file-scope strings are cleared below. The edition
    // folder is "/ipadlite" for the lite build, otherwise "/" plus the device model, as in
    // "/ipad".
    const lang::String scripts = s_scriptPath;
    m_game->loadLuaFile(scripts + "/starLimits.lua", "starTable");
    m_game->loadLuaFile(scripts + "/particles.lua", "particleTable");
    const lang::String edition = s_liteVersion ? lang::String("/ipadlite") : "/" + s_deviceModel;
    m_game->loadLuaFile(scripts + edition + "/leaderboards.lua", "leaderboards");
    m_game->loadLuaFile(scripts + edition + "/achievements.lua", "");
    m_game->loadLuaFile(scripts + "/loadlist.lua", "");
    m_game->compile(App::path(scripts + "/gamelogic.lua"));

    // After this the values live only in the game table; a later GameApp needs configure to run
    // again.
    for (lang::String* configured : {&s_datapath, &s_imagePath, &s_fontPath, &s_audioPath, &s_localizationPath,
                                     &s_levelPath, &s_scriptPath, &s_deviceModel})
        *configured = "";

    // Every key code starts false in all three tables, so scripts can read any key before its
    // first event.
    for (int code = 0; code < KEY_COUNT; ++code) {
        const char* name = toString(static_cast<KeyType>(code));
        m_keyPressedEdge[code] = false;
        m_keyReleasedEdge[code] = false;
        m_game->keyPressed().setBoolean(name, false);
        m_game->keyReleased().setBoolean(name, false);
        m_game->keyHold().setBoolean(name, false);
    }

    m_game->createAssets();
    resources.loadLocale("TEXTS_BASIC", "en_EN");
    resources.useLocale("en_EN");

    // Volume stays 1.0 when there is no settings table or its volume is not a number. The silent
    // profile turns audio off only through an existing settings table.
    float volume = 1.0f;
    if (hasSettings())
        numberIn(m_game->getTable("settings"), "volume", volume);
    resources.setMasterVolume(volume);
    if (os->isSilentProfile() && hasSettings())
        m_game->getTable("settings").setBoolean("audioEnabled", false);

    m_accelerometer->start();
    gamecore::GameAppirater::appStarted();
    gamecore::GameFlurry::startSession(
        (s_liteVersion ? properties.analyticsKeyLite : properties.analyticsKeyFull).c_str());

    // The lambdas keep a raw game pointer and a reference to the resources owned through m_res.
    // The destructor therefore resets m_gameCenter before either goes.
    gamecore::GameObject* game = m_game;
    m_gameCenter = std::make_unique<gamecore::GameCenter>(
        game, new gamecore::LocalGameService(
                  GAME_SERVICE_FILE, m_game->savedTables(), gamecore::LocalGameService::catalogueOf(*m_game),
                  [game](const lang::String& title, const lang::String& text) { game->showAlertBox(title, text); },
                  [&resources](const lang::String& id) { return resources.getString("TEXTS_BASIC", id); }));
    // Scripts learn availability through gameCenterSupported, and firstInit runs only when it is
    // available.
    const bool gameCenterSupported = m_gameCenter->isGameCenterAvailable();
    m_game->setBoolean("gameCenterSupported", gameCenterSupported);
    if (gameCenterSupported)
        m_gameCenter->firstInit();
    else
        lang::Debug::printf("GameCenter support not available.\n");
    m_ads = std::make_unique<gamecore::iAdDelegate>(this, game, context);
    const bool adsSupported = gamecore::iAdDelegate::iAdsSupported();
    m_game->setBoolean("iAdsSupported", adsSupported);
    if (!adsSupported)
        lang::Debug::printf("iAd support not available \n");
}

// The analytics session ends first. The GameCenter and ads objects go before the game object and
// resources they point to. dropResources runs before m_res is released, and Services goes last so
// the analytics client and prompt stay installed through the teardown.
GameApp::~GameApp() {
    gamecore::GameFlurry::endSession();
    m_gameCenter.reset();
    m_ads.reset();
    s_datapath = "";
    // The script's last callbacks run when the game object goes: what they
    // ask of "res" then does nothing.
    if (m_game)
        m_game->dropResources();
    m_res = nullptr;
    m_accelerometer = nullptr;
    m_game = nullptr;
    m_lua = nullptr;
    // Releasing the bundle uninstalls it.
    m_bundle = nullptr;
    m_services.reset();
}

void GameApp::update(float dt, gr::Context* context, int) {
    const lang::Array<framework::TouchEvent>& held = touches();
    // On the first frame with two touches, the distance and zoom are recorded. After that, zoom
    // scales with distance: touches 100 units apart at zoom 1 that spread to 150 give 1.5. A pinch
    // starting with both touches on one point leaves zoom unchanged. Any other touch count ends
    // the pinch.
    if (held.size() == 2) {
        const float dx = static_cast<float>(held[0].x) - static_cast<float>(held[1].x);
        const float dy = static_cast<float>(held[0].y) - static_cast<float>(held[1].y);
        const float distance = std::sqrt(dx * dx + dy * dy);
        if (!m_zooming) {
            m_zooming = true;
            m_initialDistance = distance;
            m_initialScale = m_zoom;
        }
        if (m_initialDistance > FLT_MIN && m_initialDistance < FLT_MAX)
            m_zoom = m_initialScale * distance / m_initialDistance;
    } else {
        m_zooming = false;
    }

    // Keys are published before the pressed table is read, so this frame's volume presses are
    // seen.
    publishKeys();
    const lua::LuaTable& pressed = m_game->keyPressed();
    if (isTrue(pressed, "VOLUME_UP") || isTrue(pressed, "ADD"))
        stepVolume(VOLUME_STEP);
    if (isTrue(pressed, "VOLUME_DOWN") || isTrue(pressed, "SUBTRACT"))
        stepVolume(-VOLUME_STEP);
    rotateByTilt(context);
    switchResolution(context);
    {
        // The scene object's scope closes before present is called.
        gr::Context::RenderScene scene(context);
        context->clear(m_game->getBGColor(), true, true, true);
        m_game->update(dt);
    }
    context->present();
    context->statistics.reset();
}

// An edge flag is cleared as it is published, so pressed and released read true for exactly one
// frame after the event, while hold follows the live key state. Escape counts as Back: pressing
// Escape sets BACK pressed.
void GameApp::publishKeys() {
    for (KeyType key : TRACKED_KEYS) {
        // A desktop keyboard has no Back key: its Escape key is one.
        const KeyType also = key == KEY_BACK ? KEY_ESCAPE : key;
        const char* name = toString(key);
        m_game->keyPressed().setBoolean(name, m_keyPressedEdge[key] || m_keyPressedEdge[also]);
        m_game->keyReleased().setBoolean(name, m_keyReleasedEdge[key] || m_keyReleasedEdge[also]);
        m_game->keyHold().setBoolean(name, isKeyDown(key) || isKeyDown(also));
        m_keyPressedEdge[key] = m_keyPressedEdge[also] = false;
        m_keyReleasedEdge[key] = m_keyReleasedEdge[also] = false;
    }
}

// Volume is clamped to 0 to 1, so 0.95 plus 0.1 gives 1.0. It is also stored in settings.volume,
// which the constructor reads back.
void GameApp::stepVolume(float step) {
    const float volume = std::fmax(0.0f, std::fmin(m_res->getMasterVolume() + step, 1.0f));
    m_res->setMasterVolume(volume);
    if (hasSettings())
        m_game->getTable("settings").setNumber("volume", volume);
}

void GameApp::rotateByTilt(gr::Context* context) {
    const float y = m_accelerometer->getDataFiltered().y;
    // The screen turns only between the two landscape orientations.
    const bool landscapeRight = context->orientation() == 1;
    // From orientation 1 the screen turns to 3 when y exceeds 0.75. From any other orientation it
    // turns to 1 when y is at or below -0.75. Between these values nothing changes.
    const bool turn = landscapeRight ? y > TURN_TILT : y <= -TURN_TILT;
    if (!turn)
        return;
    const gr::Context::OrientationType orientation = landscapeRight ? 3 : 1;
    osInterface()->setOrientation(orientation);
    m_gameCenter->setOrientation(orientation);
    m_ads->setOrientation();
    gCurrentOrientation = orientation;
    if (gOrientationObserver)
        gOrientationObserver->onOrientationChanged(orientation);
}

void GameApp::switchResolution(gr::Context* context) {
    // This acts only when deviceModel is exactly the text "iphone4" and changeResolution is
    // boolean true. Clearing the flag makes it a one-shot request. FULL picks the native size;
    // anything else picks half, so 960 by 640 becomes 480 by 320.
    if (!holdsText(*m_game, "deviceModel", "iphone4") || !isTrue(*m_game, "changeResolution"))
        return;
    if (holdsText(*m_game, "wantedResolution", "FULL")) {
        osInterface()->setResolution(context->nativeWidth(), context->nativeHeight());
        lang::Debug::printf("Retina resolution\n");
    } else {
        osInterface()->setResolution(context->nativeWidth() / 2, context->nativeHeight() / 2);
        lang::Debug::printf("Half resolution\n");
    }
    m_game->setBoolean("changeResolution", false);
}

// Codes outside the table are ignored. The edge lasts until the next publishKeys, so a press and a
// release within one frame are both seen.
void GameApp::keyDown(KeyType key) {
    if (key >= 0 && key < KEY_COUNT)
        m_keyPressedEdge[key] = true;
}

void GameApp::keyUp(KeyType key) {
    if (key >= 0 && key < KEY_COUNT)
        m_keyReleasedEdge[key] = true;
}

void GameApp::mouseMove(int x, int y) {
    m_game->cursor().setNumber("x", static_cast<float>(x));
    m_game->cursor().setNumber("y", static_cast<float>(y));
}

// The step is 0.1 below zoom 1 and 0.2 from 1 up, and Shift scales it by 0.05. Zoom 1.0 with delta
// +1 becomes 1.2. Zoom moves only when it is not already at the limit in that direction, then it
// is clamped. wheelTriggered is set here and not cleared.
void GameApp::mouseWheel(int delta) {
    m_lastZoom = m_zoom;
    float step = m_zoom < 1.0f ? 0.1f : 0.2f;
    if (isKeyDown(KEY_SHIFT))
        step *= 0.05f;
    if ((delta < 0 && m_zoom > MIN_ZOOM) || (delta > 0 && m_zoom < MAX_ZOOM))
        m_zoom += step * static_cast<float>(delta);
    m_zoom = std::fmax(MIN_ZOOM, std::fmin(m_zoom, MAX_ZOOM));
    m_game->cursor().setNumber("wheel", static_cast<float>(delta));
    m_game->cursor().setBoolean("wheelTriggered", true);
}

// The accelerometer is stopped while the app is inactive and restarted when it becomes active.
void GameApp::activate(bool active) {
    App::activate(active);
    m_game->activate(active);
    if (active) {
        m_accelerometer->start();
        gamecore::GameAppirater::appBecameActive();
    } else {
        m_accelerometer->stop();
    }
}

bool GameApp::activateAudio(bool active) {
    m_audioActive = active;
    game::Resources& resources = m_res->getResources();
    if (!active) {
        resources.stopAudioInput();
        resources.stopAudioOutput();
        return true;
    }
    // Output starts unless settings.audioEnabled is exactly false. Input starts whenever it
    // exists, and the call reports true in every case.
    const bool enabled = !hasSettings() || !m_game->getTable("settings").isBoolean("audioEnabled") ||
                         m_game->getTable("settings").getBoolean("audioEnabled");
    if (enabled && resources.getAudioOutput())
        resources.startAudioOutput();
    if (resources.getAudioInput())
        resources.startAudioInput();
    return true;
}

bool GameApp::hasSettings() const { return m_game->isTable("settings"); }

lang::String GameApp::path(const lang::String& name) const { return App::path(name); }

void GameApp::quit() { App::quit(0); }

void GameApp::allowSleep(bool allow) { osInterface()->allowSleep(allow); }

void GameApp::setZoom(float zoom) {
    m_zoom = zoom;
    m_lastZoom = zoom;
}

void GameApp::stopUpdate() { osInterface()->stopUpdate(); }

void GameApp::startUpdate() { osInterface()->startUpdate(); }

// index is not checked here; the caller keeps it below the number of touches.
gamecore::GameHost::Touch GameApp::touch(int index) const {
    const framework::TouchEvent& held = touches()[index];
    return Touch{static_cast<int>(held.id), held.x, held.y};
}

} // namespace app

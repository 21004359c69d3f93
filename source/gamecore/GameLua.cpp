/*
 * Builds the game world's script object and runs its lifecycle. The constructor reads the file
 * keys, publishes the native methods of SCRIPT_METHODS, sets the input, text and object tables,
 * creates the physics world and loads the saved tables; the destructor saves the settings. In
 * between, activate and createAssets pass lifecycle events to the scripts. The small setters here
 * store camera, physics and level state that the frame step and drawing read. Scripts reach every
 * method by the name bound to it in SCRIPT_METHODS.
 */
#include "GameLua.h"

#include "PhysicsRecords.h"

#include "GameLimits.h"
#include "LevelDownload.h"
#include "MaskedImage.h"
#include "Particles.h"
#include <gamecore/GameHost.h>
#include <gamecrypt/KeyFile.h>

#include <audio/AudioOutput.h>
#include <game/Resources.h>
#include <gr/Context.h>
#include <io/AppDataOutputStream.h>
#include <io/AtomicFileOutputStream.h>
#include <lang/Debug.h>
#include <lang/Format.h>
#include <lang/Math.h>
#include <lua/LuaStackRestore.h>
#include <pf/DeviceID.h>
#include <pf/VideoPlayer.h>
#include <pf/WebView.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iterator>
#include <type_traits>

namespace gamecore {

// These are static, so every GameLua shares them. The square is computed from the first value at
// start-up: 2 gives 4.
float GameLua::sm_maxTranslation = 2.0f;
float GameLua::sm_maxTranslationSquared = sm_maxTranslation * sm_maxTranslation;

namespace {

// Clips each of tracks 0 to 4 plays at once.
int const CLIP_COUNT_LIMITS[] = {16, 4, 6, 3, 3};

// The saved tables read at start-up: file in the user's folder, game-table field.
char const* const SAVED_TABLES[][2] = {
    {"highscores.lua", "highscores"}, {"settings.lua", "settings"}, {"levelStarLimits.lua", "levelStarTable"}};

// The message of whatever a shut-down step threw.
void reportShutDownFailure(const char* step, const char* message) {
    // Reports instead of throwing, because it is called from the destructor's catch blocks.
    lang::Debug::report("%s failed at shut-down: %s\n", step, message);
}

} // namespace

lang::Ptr<GameObject> GameObject::create(GameHost* host, game::Resources* resources, lua::LuaState* state,
                                         gr::Context* context) {
    return new GameLua(host, resources, state, context);
}

GameLua::GameLua(GameHost* host, game::Resources* resources, lua::LuaState* state, gr::Context* context)
    : GameObject(state), m_host(host), m_resources(resources), m_context(context), m_keyPressed(state),
      m_keyReleased(state), m_keyHold(state), m_cursor(state), m_objectsTable(state), m_changedObjects(state),
      m_clippedText(state), m_maskedImage(new MaskedImage(context)) {
    // The bundle key is read before LevelDownload is made with it, and the persistence key is read
    // before the saved tables are read with it at the end of the constructor.
    gamecrypt::KeyFile::read(m_host->path(gamecrypt::KeyFile::BUNDLE_KEY_NAME), m_bundleDataKey);
    const lang::String keyPath = gamecrypt::KeyFile::persistenceKeyPath();
    // Only a key made on this run can leave old saves unreadable. The first saved-table file found
    // gives one report and stops the loop, so at most one line is written however many files
    // exist.
    if (gamecrypt::KeyFile::readOrCreate(keyPath, m_persistenceKey) == gamecrypt::KeyFile::SOURCE_MADE) {
        for (const auto& saved : SAVED_TABLES) {
            if (savedTablePresent(saved[0])) {
                lang::Debug::report("%s was missing and is made anew: saves made with the old key cannot be read\n",
                                    keyPath.c_str());
                break;
            }
        }
    }
    m_levelDownload.reset(new LevelDownload(m_bundleDataKey));

    registerMethods();

    // Writers killed before their commit leave their temporaries beside the
    // files of the user's folder: saves, level copies, the game service's
    // state, the rating counts, the device identifier.
    const lang::String userFolder = io::AppDataOutputStream::path(lang::String());
    // When no user-folder path is known, the sweep for abandoned temporaries is skipped.
    if (userFolder.length() > 0)
        io::AtomicFileOutputStream::removeAbandoned(userFolder);

    setString("uniqueDeviceId", lang::Ptr<pf::DeviceID>(new pf::DeviceID)->getDeviceIDHash());
    setNumber("screenWidth", static_cast<float>(m_context->width()));
    setNumber("screenHeight", static_cast<float>(m_context->height()));
    setTable("keyPressed", m_keyPressed);
    setTable("keyReleased", m_keyReleased);
    setTable("keyHold", m_keyHold);
    setTable("cursor", m_cursor);
    setTable("clippedText", m_clippedText);
    setTable("objects", m_objectsTable);
    createWorld();

    // Each saved file becomes its game-table field, for example highscores.lua into highscores. A
    // missing or unreadable file gives an empty table, so the field holds a table either way.
    for (const auto& saved : SAVED_TABLES)
        setTable(saved[1], loadPersistentFile(saved[0]));

    // The particles get the view's address, so they follow the camera that setTopLeft and
    // setWorldScale change.
    m_particles = new Particles(state, *this, &m_view, resources);
    m_particles->setSoftLimit(40, 0.5f);
    m_particles->setHardLimit(125);
    m_videoPlayer = new pf::VideoPlayer;
}

void GameLua::dropResources() {
    // Only the pointer is cleared. From then on createAssets sees null and skips the audio limits.
    m_resources = nullptr;
    m_particles->dropResources();
}

GameLua::~GameLua() {
    // The settings are saved whatever the script's last callback did.
    try {
        // Each step has its own try block, so a failing calculatePlaytime still lets the settings
        // be saved. Both lang::Throwable and std::exception are reported.
        call("calculatePlaytime");
    } catch (const lang::Throwable& e) {
        reportShutDownFailure("calculatePlaytime", e.getMessage().format().c_str());
    } catch (const std::exception& e) {
        reportShutDownFailure("calculatePlaytime", e.what());
    }
    try {
        // The settings are saved only while the scripts still hold a table under settings.
        if (isTable("settings"))
            savePersistentFile("settings.lua", "settings");
    } catch (const lang::Throwable& e) {
        reportShutDownFailure("Saving settings.lua", e.getMessage().format().c_str());
    } catch (const std::exception& e) {
        reportShutDownFailure("Saving settings.lua", e.what());
    }
    // The bodies go with the world.
    deleteRecords();
}

// Scripts call them by these names; the game's scripts in data/scripts call
// every one (tests/e2e/EveryMethodTest.cpp).
const lua::ScriptMethod<GameLua> GameLua::SCRIPT_METHODS[] = {
    lua::scriptMethod<&GameLua::requestExit>("requestExit"),
    lua::scriptMethod<&GameLua::print>("print"),
    lua::scriptMethod<&GameLua::setBGColor>("setBGColor"),
    lua::scriptMethod<&GameLua::createBoxLua>("createBox"),
    lua::scriptMethod<&GameLua::createCircleLua>("createCircle"),
    lua::scriptMethod<&GameLua::createPolygonLua>("createPolygon"),
    lua::scriptMethod<&GameLua::createJointLua>("createJoint"),
    lua::scriptMethod<&GameLua::setJointParameters>("setJointParameters"),
    lua::scriptMethod<&GameLua::checkJointLimits>("checkJointLimits"),
    lua::scriptMethod<&GameLua::destroyJointLua>("destroyJoint"),
    lua::scriptMethod<&GameLua::createThemeSprite>("createThemeSprite"),
    lua::scriptMethod<&GameLua::removeThemeSprite>("removeThemeSprite"),
    lua::scriptMethod<&GameLua::modifyThemeSprite>("modifyThemeSprite"),
    lua::scriptMethod<&GameLua::clearVertices>("clearVertices"),
    lua::scriptMethod<&GameLua::addVertex>("addVertex"),
    lua::scriptMethod<&GameLua::applyImpulse>("applyImpulse"),
    lua::scriptMethod<&GameLua::applyForce>("applyForce"),
    lua::scriptMethod<&GameLua::setPosition>("setPosition"),
    lua::scriptMethod<&GameLua::setRotation>("setRotation"),
    lua::scriptMethod<&GameLua::setVelocity>("setVelocity"),
    lua::scriptMethod<&GameLua::setAngularVelocity>("setAngularVelocity"),
    lua::scriptMethod<&GameLua::setPhysicsSimulationScale>("setPhysicsSimulationScale"),
    lua::scriptMethod<&GameLua::setPhysicsEnabled>("setPhysicsEnabled"),
    lua::scriptMethod<&GameLua::isPhysicsEnabled>("isPhysicsEnabled"),
    lua::scriptMethod<&GameLua::setTopLeft>("setTopLeft"),
    lua::scriptMethod<&GameLua::removeObject>("removeObject"),
    lua::scriptMethod<&GameLua::setEditing>("setEditing"),
    lua::scriptMethod<&GameLua::setWorldScale>("setWorldScale"),
    lua::scriptMethod<&GameLua::drawRect>("drawRect"),
    lua::scriptMethod<&GameLua::drawTexturedRect>("drawTexturedRect"),
    lua::scriptMethod<&GameLua::setRenderState>("setRenderState"),
    lua::scriptMethod<&GameLua::loadLevel>("loadLevel"),
    lua::scriptMethod<&GameLua::loadLevelFile>("loadLevelFile"),
    lua::scriptMethod<&GameLua::getLoadStatus>("getLoadStatus"),
    lua::scriptMethod<&GameLua::saveLevel>("saveLevel"),
    lua::scriptMethod<&GameLua::saveLuaFile>("saveLuaFile"),
    lua::scriptMethod<&GameLua::createDirectory>("createDirectory"),
    lua::scriptMethod<&GameLua::checkDirectory>("checkDirectory"),
    lua::scriptMethod<&GameLua::drawGame>("drawGameNative"),
    lua::scriptMethod<&GameLua::drawBackground>("drawBackgroundNative"),
    lua::scriptMethod<&GameLua::drawLayer>("drawLayer"),
    lua::scriptMethod<&GameLua::drawParticles>("drawParticlesNative"),
    lua::scriptMethod<&GameLua::clearParticles>("clearParticlesNative"),
    lua::scriptMethod<&GameLua::setSprite>("setSprite"),
    lua::scriptMethod<&GameLua::setMaterial>("setMaterial"),
    lua::scriptMethod<&GameLua::setTexture>("setTexture"),
    lua::scriptMethod<&GameLua::setTheme>("setTheme"),
    lua::scriptMethod<&GameLua::setSleeping>("setSleeping"),
    lua::scriptMethod<&GameLua::drawLine2D>("drawLine2D"),
    lua::scriptMethod<&GameLua::drawForegroundNative>("drawForegroundNative"),
    lua::scriptMethod<&GameLua::setObjectParameter>("setObjectParameter"),
    lua::scriptMethod<&GameLua::clipText>("clipText"),
    lua::scriptMethod<&GameLua::startNewTrajectory>("startNewTrajectory"),
    lua::scriptMethod<&GameLua::addToTrajectory>("addToTrajectory"),
    lua::scriptMethod<&GameLua::addPuffToTrajectory>("addPuffToTrajectory"),
    lua::scriptMethod<&GameLua::setLevelLimits>("setLevelLimits"),
    lua::scriptMethod<&GameLua::doNothing>("goToTaskSwitcherLua"),
    lua::scriptMethod<&GameLua::setGameOn>("setGameOn"),
    lua::scriptMethod<&GameLua::checkForLuaFile>("checkForLuaFile"),
    lua::scriptMethod<&GameLua::postHighscore>("postHighscore"),
    lua::scriptMethod<&GameLua::unlockAchievement>("unlockAchievement"),
    lua::scriptMethod<&GameLua::showAlertBox>("showAlertBox"),
    lua::scriptMethod<&GameLua::initGameCenter>("initGameCenter"),
    lua::scriptMethod<&GameLua::doNothing>("getLeaderboardScoresForPlayers"),
    lua::scriptMethod<&GameLua::getLeaderboardScoresForRange>("getLeaderboardScoresForRange"),
    lua::scriptMethod<&GameLua::showLeaderboards>("showLeaderboards"),
    lua::scriptMethod<&GameLua::showAchievements>("showAchievements"),
    lua::scriptMethod<&GameLua::drawSome>("drawSome"),
    lua::scriptMethod<&GameLua::doNothing>("showAdvertisement"),
    lua::scriptMethod<&GameLua::doNothing>("hideAdvertisement"),
    lua::scriptMethod<&GameLua::doNothing>("showVideoAdvertisement"),
    lua::scriptMethod<&GameLua::doNothing>("requestVideoAd"),
    lua::scriptMethod<&GameLua::doNothing>("requestAndShowVideo"),
    lua::scriptMethod<&GameLua::doNothing>("requestAd"),
    lua::scriptMethod<&GameLua::enableiAds>("enableiAds"),
    lua::scriptMethod<&GameLua::disableiAds>("disableiAds"),
    lua::scriptMethod<&GameLua::logFlurryEvent>("logFlurryEvent"),
    lua::scriptMethod<&GameLua::logFlurryEventWithParam>("logFlurryEventWithParam"),
    lua::scriptMethod<&GameLua::logFlurryEventWithParams>("logFlurryEventWithParams"),
    lua::scriptMethod<&GameLua::getAngle>("getAngle"),
    lua::scriptMethod<&GameLua::getWorldPoint>("getWorldPoint"),
    lua::scriptMethod<&GameLua::getLocalPoint>("getLocalPoint"),
    lua::scriptMethod<&GameLua::printGlobals>("printGlobals"),
    lua::scriptMethod<&GameLua::playVideo>("playVideo"),
    lua::scriptMethod<&GameLua::createTolvuNews>("createTolvuNews"),
    lua::scriptMethod<&GameLua::destroyTolvuNews>("destroyTolvuNews"),
    lua::scriptMethod<&GameLua::loadTolvuNewsContent>("loadTolvuNewsContent"),
    lua::scriptMethod<&GameLua::reloadTolvuNewsContent>("reloadTolvuNewsContent"),
    lua::scriptMethod<&GameLua::showTolvuNews>("showTolvuNews"),
    lua::scriptMethod<&GameLua::hideTolvuNews>("hideTolvuNews"),
    lua::scriptMethod<&GameLua::setMaxTranslation>("setMaxTranslation"),
};

// The count comes from the table itself, so adding a row needs no other change.
const int GameLua::SCRIPT_METHOD_COUNT = static_cast<int>(std::size(SCRIPT_METHODS));

void GameLua::registerMethods() { lua::publishMethods(*this, SCRIPT_METHODS); }

void GameLua::activate(bool active) {
    // Until the game logic is loaded, the scripts' pause and resume handlers are not called.
    if (m_gameLogicLoaded)
        call(active ? "gameResumed" : "gamePaused");
}

void GameLua::createAssets() {
    call("createStartUpAssets");
    // After dropResources m_resources is null and the limits are skipped. The loop covers tracks 0
    // to 4, one per CLIP_COUNT_LIMITS entry, so track 1 plays at most 4 clips at once.
    if (audio::AudioOutput* output = m_resources ? m_resources->getAudioOutput() : nullptr) {
        for (int track = 0; track < 5; ++track)
            output->setClipCountLimit(track, CLIP_COUNT_LIMITS[track]);
    }
}

void GameLua::requestExit() { m_host->quit(); }

void GameLua::print(lang::String text) { lang::Debug::printf("%s\n", text.c_str()); }

void GameLua::setPhysicsSimulationScale(float scale) { m_physicsSimulationScale = scale; }

void GameLua::setPhysicsEnabled(bool enabled) { m_physicsEnabled = enabled; }

bool GameLua::isPhysicsEnabled() { return m_physicsEnabled; }

void GameLua::setTopLeft(float x, float y) {
    m_view.topLeftX = x;
    m_view.topLeftY = y;
}

void GameLua::setEditing(bool editing) { m_editing = editing; }

void GameLua::setWorldScale(float scale) {
    // Kept where the layers cover the screen with a bounded number of tiles.
    m_view.scale = std::min(std::max(scale, GameLimits::MIN_WORLD_SCALE), GameLimits::MAX_WORLD_SCALE);
    // The host's zoom follows the clamped scale: a request of 500 gives 100, and 0.001 gives 0.01.
    m_host->setZoom(m_view.scale);
}

void GameLua::setLevelLimits(float left, float, float right, float) {
    // Only left and right are kept, converted with lang::Math::saturatedInt; top and bottom are
    // ignored.
    m_levelLimitLeft = lang::Math::saturatedInt(left);
    m_levelLimitRight = lang::Math::saturatedInt(right);
}

// The device may sleep only while the game is not on.
void GameLua::setGameOn(bool on) { m_host->allowSleep(!on); }

void GameLua::printGlobals() {
    // The guard puts the Lua stack back when the method returns.
    lua::LuaStackRestore restore(m_state);
    pushSelf();
    int table = m_state->top();
    m_state->pushNil();
    // next replaces the key on the stack with the following key and its value. Popping only the
    // value keeps the key for the next call, and a return of 0 ends the walk.
    while (m_state->next(table)) {
        // Functions, the published methods among them, are skipped. Other entries print their key
        // only when it is a string or a number.
        if (m_state->type(-1) != lua::LuaState::TYPE_FUNCTION) {
            if (m_state->type(-2) == lua::LuaState::TYPE_STRING)
                lang::Debug::printf("Name: %s\n", m_state->toString(-2));
            else if (m_state->type(-2) == lua::LuaState::TYPE_NUMBER)
                lang::Debug::printf("Number: %f\n", static_cast<double>(m_state->toNumber(-2)));
        }
        m_state->pop(1);
    }
}

void GameLua::setMaxTranslation(float distance) {
    // Both values change together, and every GameLua sees them until a level load puts back 2.
    sm_maxTranslation = distance;
    sm_maxTranslationSquared = distance * distance;
}

} // namespace gamecore

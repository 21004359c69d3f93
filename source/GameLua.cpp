/*
 * Builds the object that ties the game's Lua scripts to the host: the constructor reads the bundle
 * data key and the persistence key, gives the bundle key to the level download, registers the
 * native functions the scripts call by name, and publishes the screen size and input tables in the
 * game table. After that it creates the world, loads each saved table into its game-table field,
 * and makes the particles and the video player. The script-called setters mostly store into m_view
 * or flags that later drawing and stepping read. The destructor runs the scripts' playtime step
 * and saves the settings, reporting each failure instead of letting it escape.
 */
#include <GameLua.h>

#include <GameHost.h>
#include <GameLimits.h>
#include <KeyFile.h>
#include <LevelDownload.h>
#include <MaskedImage.h>
#include <Particles.h>

#include <audio/AudioOutput.h>
#include <game/Resources.h>
#include <gr/Context.h>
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

// Static, so one value is shared by every GameLua; setMaxTranslation keeps it and its square
// together.
float GameLua::sm_maxTranslation = 2.0f;
// Squared from the initial value, which is defined just above in this file and so is initialised
// first: 2.0f gives 4.0f.
float GameLua::sm_maxTranslationSquared = sm_maxTranslation * sm_maxTranslation;

namespace {

// Clips each of tracks 0 to 4 plays at once.
int const CLIP_COUNT_LIMITS[] = {16, 4, 6, 3, 3};

// The saved tables read at start-up: file in the user's folder, game-table field.
char const* const SAVED_TABLES[][2] = {
    {"highscores.lua", "highscores"}, {"settings.lua", "settings"}, {"levelStarLimits.lua", "levelStarTable"}};

// The message of whatever a shut-down step threw.
void reportShutDownFailure(const char* step, const char* message) {
    // Only reports, so the destructor's try blocks can keep going after one step fails.
    lang::Debug::report("%s failed at shut-down: %s\n", step, message);
}

} // namespace

// The GameObject factory: callers get a GameLua behind the base type.
lang::Ptr<GameObject> GameObject::create(GameHost* host, game::Resources* resources, lua::LuaState* state,
                                         gr::Context* context) {
    return new GameLua(host, resources, state, context);
}

GameLua::GameLua(GameHost* host, game::Resources* resources, lua::LuaState* state, gr::Context* context)
    : GameObject(state), m_host(host), m_resources(resources), m_context(context), m_keyPressed(state),
      m_keyReleased(state), m_keyHold(state), m_cursor(state), m_objectsTable(state), m_changedObjects(state),
      m_clippedText(state), m_maskedImage(new MaskedImage(context)) {
    // A missing or bad bundle key throws out of the constructor, so no game object exists without
    // it.
    KeyFile::read(m_host->path(KeyFile::BUNDLE_KEY_NAME), m_bundleDataKey);
    const lang::String keyPath = KeyFile::persistenceKeyPath();
    // A newly made key cannot decrypt saves written under an earlier one. If any saved table's
    // file is present, one line says so; the break keeps it to one line however many files are
    // found.
    if (KeyFile::readOrCreate(keyPath, m_persistenceKey) == KeyFile::SOURCE_MADE) {
        for (const auto& saved : SAVED_TABLES) {
            if (savedTablePresent(saved[0])) {
                lang::Debug::report("%s was missing and is made anew: saves made with the old key cannot be read\n",
                                    keyPath.c_str());
                break;
            }
        }
    }
    // Needs the bundle key read just above.
    m_levelDownload.reset(new LevelDownload(m_bundleDataKey));

    registerMethods();

    // Scripts see only the device ID's hash.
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

    // Runs after the persistence key is ready, since the saved tables are read with it.
    for (const auto& saved : SAVED_TABLES)
        setTable(saved[1], loadPersistentFile(saved[0]));

    // Given the address of m_view, so the particles see the view that setTopLeft and setWorldScale
    // change.
    m_particles = new Particles(state, *this, &m_view, resources);
    m_particles->setSoftLimit(40, 0.5f);
    m_particles->setHardLimit(125);
    m_videoPlayer = new pf::VideoPlayer;
}

// After this createAssets skips the audio limits, since m_resources is null.
void GameLua::dropResources() {
    m_resources = nullptr;
    m_particles->dropResources();
}

GameLua::~GameLua() {
    // The settings are saved whatever the script's last callback did.
    try {
        // Runs first so that whatever it writes into the settings is in the save that follows.
        call("calculatePlaytime");
    } catch (const lang::Throwable& e) {
        reportShutDownFailure("calculatePlaytime", e.getMessage().format().c_str());
    } catch (const std::exception& e) {
        reportShutDownFailure("calculatePlaytime", e.what());
    }
    // A separate try, so a failure of the playtime step does not skip the save. Both
    // lang::Throwable and std::exception are caught so nothing leaves the destructor.
    try {
        // If a script replaced settings with something other than a table, nothing is saved.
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

// Each name is a function the scripts call. The ones bound to doNothing (ads, the task switcher,
// scores for players) let scripts that call them run on without effect.
void GameLua::registerMethods() {
    registerMethod("requestExit", this, &GameLua::requestExit);
    registerMethod("print", this, &GameLua::print);
    registerMethod("setBGColor", this, &GameLua::setBGColor);
    registerMethod("createBox", this, &GameLua::createBoxLua);
    registerMethod("createCircle", this, &GameLua::createCircleLua);
    registerMethod("createPolygon", this, &GameLua::createPolygonLua);
    registerLuaMethod("createJoint", this, &GameLua::createJointLua);
    registerLuaMethod("setJointParameters", this, &GameLua::setJointParameters);
    registerMethod("checkJointLimits", this, &GameLua::checkJointLimits);
    registerMethod("destroyJoint", this, &GameLua::destroyJointLua);
    registerMethod("createThemeSprite", this, &GameLua::createThemeSprite);
    registerMethod("removeThemeSprite", this, &GameLua::removeThemeSprite);
    registerMethod("modifyThemeSprite", this, &GameLua::modifyThemeSprite);
    registerMethod("clearVertices", this, &GameLua::clearVertices);
    registerMethod("addVertex", this, &GameLua::addVertex);
    registerMethod("applyImpulse", this, &GameLua::applyImpulse);
    registerMethod("applyForce", this, &GameLua::applyForce);
    registerMethod("setPosition", this, &GameLua::setPosition);
    registerMethod("setRotation", this, &GameLua::setRotation);
    registerMethod("setVelocity", this, &GameLua::setVelocity);
    registerMethod("setAngularVelocity", this, &GameLua::setAngularVelocity);
    registerMethod("setPhysicsSimulationScale", this, &GameLua::setPhysicsSimulationScale);
    registerMethod("setPhysicsEnabled", this, &GameLua::setPhysicsEnabled);
    registerMethod("isPhysicsEnabled", this, &GameLua::isPhysicsEnabled);
    registerMethod("setTopLeft", this, &GameLua::setTopLeft);
    registerMethod("removeObject", this, &GameLua::removeObject);
    registerMethod("setEditing", this, &GameLua::setEditing);
    registerMethod("setWorldScale", this, &GameLua::setWorldScale);
    registerMethod("drawRect", this, &GameLua::drawRect);
    registerMethod("drawTexturedRect", this, &GameLua::drawTexturedRect);
    registerLuaMethod("setRenderState", this, &GameLua::setRenderState);
    registerMethod("loadLevel", this, &GameLua::loadLevel);
    registerMethod("loadLevelFile", this, &GameLua::loadLevelFile);
    registerLuaMethod("getLoadStatus", this, &GameLua::getLoadStatus);
    registerMethod("saveLevel", this, &GameLua::saveLevel);
    registerMethod("saveLuaFile", this, &GameLua::saveLuaFile);
    registerMethod("createDirectory", this, &GameLua::createDirectory);
    registerMethod("checkDirectory", this, &GameLua::checkDirectory);
    registerMethod("drawGameNative", this, &GameLua::drawGame);
    registerMethod("drawBackgroundNative", this, &GameLua::drawBackground);
    registerMethod("drawLayer", this, &GameLua::drawLayer);
    registerMethod("drawParticlesNative", this, &GameLua::drawParticles);
    registerMethod("clearParticlesNative", this, &GameLua::clearParticles);
    registerMethod("setSprite", this, &GameLua::setSprite);
    registerMethod("setMaterial", this, &GameLua::setMaterial);
    registerMethod("setTexture", this, &GameLua::setTexture);
    registerMethod("setTheme", this, &GameLua::setTheme);
    registerMethod("setSleeping", this, &GameLua::setSleeping);
    registerMethod("drawLine2D", this, &GameLua::drawLine2D);
    registerMethod("drawForegroundNative", this, &GameLua::drawForegroundNative);
    registerMethod("setObjectParameter", this, &GameLua::setObjectParameter);
    registerMethod("clipText", this, &GameLua::clipText);
    registerMethod("startNewTrajectory", this, &GameLua::startNewTrajectory);
    registerMethod("addToTrajectory", this, &GameLua::addToTrajectory);
    registerMethod("addPuffToTrajectory", this, &GameLua::addPuffToTrajectory);
    registerMethod("setLevelLimits", this, &GameLua::setLevelLimits);
    registerMethod("goToTaskSwitcherLua", this, &GameLua::doNothing);
    registerMethod("setGameOn", this, &GameLua::setGameOn);
    registerMethod("checkForLuaFile", this, &GameLua::checkForLuaFile);
    registerMethod("postHighscore", this, &GameLua::postHighscore);
    registerMethod("unlockAchievement", this, &GameLua::unlockAchievement);
    registerMethod("showAlertBox", this, &GameLua::showAlertBox);
    registerMethod("initGameCenter", this, &GameLua::initGameCenter);
    registerMethod("getLeaderboardScoresForPlayers", this, &GameLua::doNothing);
    registerMethod("getLeaderboardScoresForRange", this, &GameLua::getLeaderboardScoresForRange);
    registerMethod("showLeaderboards", this, &GameLua::showLeaderboards);
    registerMethod("showAchievements", this, &GameLua::showAchievements);
    registerMethod("drawSome", this, &GameLua::drawSome);
    registerMethod("showAdvertisement", this, &GameLua::doNothing);
    registerMethod("hideAdvertisement", this, &GameLua::doNothing);
    registerMethod("showVideoAdvertisement", this, &GameLua::doNothing);
    registerMethod("requestVideoAd", this, &GameLua::doNothing);
    registerMethod("requestAndShowVideo", this, &GameLua::doNothing);
    registerMethod("requestAd", this, &GameLua::doNothing);
    registerMethod("enableiAds", this, &GameLua::enableiAds);
    registerMethod("disableiAds", this, &GameLua::disableiAds);
    registerMethod("logFlurryEvent", this, &GameLua::logFlurryEvent);
    registerMethod("logFlurryEventWithParam", this, &GameLua::logFlurryEventWithParam);
    registerMethod("logFlurryEventWithParams", this, &GameLua::logFlurryEventWithParams);
    registerMethod("getAngle", this, &GameLua::getAngle);
    registerLuaMethod("getWorldPoint", this, &GameLua::getWorldPoint);
    registerLuaMethod("getLocalPoint", this, &GameLua::getLocalPoint);
    registerMethod("printGlobals", this, &GameLua::printGlobals);
    registerMethod("playVideo", this, &GameLua::playVideo);
    registerMethod("createTolvuNews", this, &GameLua::createTolvuNews);
    registerMethod("destroyTolvuNews", this, &GameLua::destroyTolvuNews);
    registerMethod("loadTolvuNewsContent", this, &GameLua::loadTolvuNewsContent);
    registerMethod("reloadTolvuNewsContent", this, &GameLua::reloadTolvuNewsContent);
    registerMethod("showTolvuNews", this, &GameLua::showTolvuNews);
    registerMethod("hideTolvuNews", this, &GameLua::hideTolvuNews);
    registerMethod("setMaxTranslation", this, &GameLua::setMaxTranslation);
}

// Before the game logic is loaded, pausing and resuming call no script.
void GameLua::activate(bool active) {
    if (m_gameLogicLoaded)
        call(active ? "gameResumed" : "gamePaused");
}

void GameLua::createAssets() {
    // The script's assets come first; the clip limits are set only when resources and an audio
    // output exist.
    call("createStartUpAssets");
    if (audio::AudioOutput* output = m_resources ? m_resources->getAudioOutput() : nullptr) {
        // Track 0 may play 16 clips at once and track 1 only 4, per CLIP_COUNT_LIMITS.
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

// A scale below GameLimits::MIN_WORLD_SCALE becomes that minimum and one above the maximum becomes
// the maximum. The host's zoom gets the clamped value, not the script's.
void GameLua::setWorldScale(float scale) {
    // Kept where the layers cover the screen with a bounded number of tiles.
    m_view.scale = std::min(std::max(scale, GameLimits::MIN_WORLD_SCALE), GameLimits::MAX_WORLD_SCALE);
    m_host->setZoom(m_view.scale);
}

// Only the left and right limits are kept; the other two arguments are ignored.
void GameLua::setLevelLimits(float left, float, float right, float) {
    m_levelLimitLeft = lang::Math::saturatedInt(left);
    m_levelLimitRight = lang::Math::saturatedInt(right);
}

// While the game is on the device is kept from sleeping; turning it off allows sleep again.
void GameLua::setGameOn(bool on) { m_host->allowSleep(!on); }

// Lists the non-function entries of the game table to the debug output. The restore object puts
// the Lua stack back however the loop ends.
void GameLua::printGlobals() {
    lua::LuaStackRestore restore(m_state);
    pushSelf();
    int table = m_state->top();
    m_state->pushNil();
    // next pushes a key and value pair and returns false once no entries are left.
    while (m_state->next(table)) {
        if (m_state->type(-1) != lua::LuaState::TYPE_FUNCTION) {
            // String keys print as names and number keys as numbers; keys of other types are not
            // printed.
            if (m_state->type(-2) == lua::LuaState::TYPE_STRING)
                lang::Debug::printf("Name: %s\n", m_state->toString(-2));
            else if (m_state->type(-2) == lua::LuaState::TYPE_NUMBER)
                lang::Debug::printf("Number: %f\n", static_cast<double>(m_state->toNumber(-2)));
        }
        // Pops only the value, leaving the key for the next call of next.
        m_state->pop(1);
    }
}

// Changes the limit for every instance, not just this one, and recomputes the square so the two
// stay in step: 3 gives 9.
void GameLua::setMaxTranslation(float distance) {
    sm_maxTranslation = distance;
    sm_maxTranslationSquared = distance * distance;
}

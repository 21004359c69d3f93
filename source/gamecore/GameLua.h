#pragma once

#include "CompletionQueue.h"
#include "WorldView.h"
#include <gamecore/AdSwitch.h>
#include <gamecore/GameObject.h>
#include <gamecore/SavedTables.h>
#include <gamecrypt/CipherKey.h>

#include <game/SpriteRef.h>
#include <lang/Array.h>
#include <lang/Hash.h>
#include <lang/Hashtable.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <lua/LuaTable.h>
#include <lua/ScriptMethod.h>
#include <math/float2.h>
#include <pf/VideoPlayerObserver.h>
#include <pf/WebViewObserver.h>

#include <memory>
#include <optional>

namespace lua {
class LuaStackTable;
}

class b2Body;
class b2Contact;
class b2ContactListener;
class b2Fixture;
class b2World;

namespace audio {
class AudioOutput;
}

namespace game {
class Resources;
}

namespace gr {
class Context;
}

namespace lang {
class Throwable;
}

namespace pf {
class VideoPlayer;
class WebView;
} // namespace pf

namespace gamecore {

class GameCenter;
class GameHost;
class LevelDownload;
class MaskedImage;
class Particles;

// The game world's script object. Its table is the environment of every game
// script and holds the native methods they call (SCRIPT_METHODS), the input
// tables and the saved tables. It owns the two file keys, read when it is
// made and wiped when it goes. It watches its own news view and the videos it
// starts. Main thread only.
class GameLua : public GameObject, public pf::WebViewObserver, public pf::VideoPlayerObserver {
public:
    // The largest distance a body may travel in one physics step, and its
    // square; "setMaxTranslation" sets them, a level load puts back 2.
    static float sm_maxTranslation;
    static float sm_maxTranslationSquared;

    // Reads the bundle data key from the data folder and the persistence key
    // from the user's configuration folder (made on the first run), publishes
    // the methods and fields (the device identifier's digest among them) and
    // reads the saved tables. A key file or a device identifier that cannot
    // be read throws io::IOException. The host and the context must outlive
    // the object, the resources, which the game draws its sprites, texts and
    // particles from, until dropResources.
    GameLua(GameHost* host, game::Resources* resources, lua::LuaState* state, gr::Context* context);

    // Calls the script's "calculatePlaytime" and saves the settings; neither
    // lets an exception out: failures go to standard error.
    ~GameLua();

    GameLua(const GameLua&) = delete;
    GameLua& operator=(const GameLua&) = delete;

    // Every script method, one row each, in the order they are published.
    static const lua::ScriptMethod<GameLua> SCRIPT_METHODS[];
    static const int SCRIPT_METHOD_COUNT;

    // Publishes SCRIPT_METHODS in their order, replacing what is there under
    // their names.
    void registerMethods();

    // The script's "gameResumed" or "gamePaused", once the game logic runs.
    // Script errors pass.
    void activate(bool active) override;

    // The script's "createStartUpAssets", then the clip-count limits of
    // tracks 0 to 4 on the resources' audio output, when there is one.
    // Script errors pass.
    void createAssets() override;

    // Forgets the resources, which are about to go: from now on nothing of
    // the game object or its particles reaches them, and what needs them
    // draws, measures and finds nothing.
    void dropResources() override;

    // The input tables "keyPressed", "keyReleased", "keyHold" and "cursor"
    // that the application fills.
    lua::LuaTable& keyPressed() override { return m_keyPressed; }
    lua::LuaTable& keyReleased() override { return m_keyReleased; }
    lua::LuaTable& keyHold() override { return m_keyHold; }
    lua::LuaTable& cursor() override { return m_cursor; }

    // Reads an encrypted data script of the data folder into the game-table
    // field tableName, or into the game table itself when it is empty.
    // Failures are reported (analytics, standard output), never thrown.
    void loadLuaFile(const lang::String& fileName, const lang::String& tableName) override;

    // Runs the encrypted game logic at the full path in the game table, then
    // its "updateValues". Failures are reported, never thrown.
    void compile(const lang::String& path) override;

    // The saved table of that name in the user's folder; empty when it is
    // missing or cannot be read. A file that cannot be read (another key,
    // cut, damaged) is moved aside (UnreadableFiles) before anything can write
    // over it; one that cannot be moved is never written over. Never throws
    // for the file's sake.
    lua::LuaTable loadPersistentFile(const lang::String& fileName);

    SavedTables& savedTables() override { return m_savedTables; }

    bool gameLogicLoaded() const { return m_gameLogicLoaded; }
    bool physicsEnabled() const { return m_physicsEnabled; }
    bool editing() const { return m_editing; }
    float physicsSimulationScale() const { return m_physicsSimulationScale; }
    float worldScale() const { return m_view.scale; }
    float topLeftX() const { return m_view.topLeftX; }
    float topLeftY() const { return m_view.topLeftY; }
    int levelLimitLeft() const { return m_levelLimitLeft; }
    int levelLimitRight() const { return m_levelLimitRight; }

    // Presentation.
    // A sprite a script attached to a theme layer; null when its name named
    // no sprite, and then it is not drawn.
    struct ThemeSpriteData {
        game::SpriteRef sprite;
        // Layer pixels, multiplied by the physics simulation scale when drawn.
        float x = 0, y = 0;
        float scaleX = 1, scaleY = 1;
        // Radians.
        float angle = 0;
        lang::String name;
    };

    // One band of a theme: a sprite repeated across the screen, scrolling
    // with the camera at its own rate. Measures in pixels, from the sprite
    // when the theme is set; the height and pivotY of foreground layers only,
    // tiled and position of background layers only.
    struct ThemeLayerData {
        ThemeLayerData() = default;
        // The hashtable is copied by assignment only.
        ThemeLayerData(const ThemeLayerData& other) { *this = other; }
        ThemeLayerData& operator=(const ThemeLayerData& other) = default;

        lang::String name;
        lang::String spriteName;
        float height = 0;
        float width = 0;
        float pivotX = 0;
        float pivotY = 0;
        float parallax = 1;
        float scale = 1;
        bool tiled = true;
        float position = 4;
        lang::Array<ThemeSpriteData> sprites;
        // The index in sprites of the first theme sprite of each name.
        lang::Hashtable<lang::String, int> spriteIndex;
    };

    const lang::Array<ThemeLayerData>& backgroundLayers() const { return m_backgroundLayers; }
    const lang::Array<ThemeLayerData>& foregroundLayers() const { return m_foregroundLayers; }

    // The game's particles, the script global "particles".
    Particles& particles() { return *m_particles; }
    unsigned getBGColor() const override { return m_bgColor; }
    // Empties every shot trajectory; the current shot stays current.
    void clearTrajectories();
    // The two shots' trail points and puffs: list k belongs to shot k / 3
    // and its sub-trajectory k % 3 + 1.
    static constexpr int TRAJECTORY_LISTS = 6;
    const lang::Array<math::float2>& trajectoryPoints(int list) const { return m_trajectoryPoints[list]; }
    const lang::Array<math::float2>& trajectoryPuffs(int list) const { return m_trajectoryPuffs[list]; }

    // Physics: the frame step, named objects and joints, contact damage.
    // Box2D stays behind source/GamePhysics.h.

    // The records of the physics objects and joints (PhysicsRecords.h).
    struct PhysicsState;
    struct RenderObjectData;
    struct jointData;

    // One frame: the completions waiting in completions(), the fixed physics
    // steps with the scripts' "removeBlocks" after each, the drawn positions,
    // the mirror into objects.world and objects.joints, then the script's
    // "update". Script errors, those of the collision callbacks included,
    // pass as lua::LuaException once the physics step that raised them is
    // complete.
    void update(float dt) override;

    // Destroys every body and joint of the world, deletes the records and
    // empties the joint and destroy-link lists; the script tables stay.
    // Raises a script error inside a collision callback.
    void clearWorld();

    // The body of the named object, or null.
    b2Body* getBody(const lang::String& name) const;
    // The record of the named object, or null.
    RenderObjectData* findObject(const lang::String& name) const;
    // Physics time not yet stepped, in seconds.
    float stepAccumulator() const { return m_stepAccumulator; }

    // Online services (GameLua_online.cpp): the game service's results go
    // into the script table "gameCenter" and reach the scripts through their
    // callbacks; banner ads are switched on and off.

    // The completions of the online services' requests; update runs them
    // first.
    CompletionQueue& completions() override { return m_completions; }

    void setGameCenter(GameCenter* client) override;
    // "enableiAds" and "disableiAds" turn the switch; they do nothing while
    // there is none.
    void prepareiAd(AdSwitch* ads) override;

    // What the game-service client reports. They expect the tables that
    // prepareGameCenter built and throw lua::LuaException when the scripts
    // replaced them; script errors of the callbacks pass.
    void prepareGameCenter(GameCenter* client, const lang::String& playerID, const lang::String& alias) override;
    void hideLoadingInitGameCenter() override;
    void removeGameCenter() override;
    void removeSupport() override;
    void setLeaderboardCategories(const Categories& titles) override;
    void setLeaderboardScores(const lang::Array<ScoreData>& scores, const lang::String& category, int range,
                              int localRank, int localScore) override;
    void setAchievementMetaData(const lang::Array<AchievementData>& achievements) override;
    void setAchievements(const lang::Array<AchievementData>& achievements) override;
    void highScoresPosted(const lang::String& category) override;
    void showAchievementPopUp(const lang::String& identifier) override;
    void stopMainMenuAnimation(const lang::String& which) override;

    // The news view, videos and alerts (GameLua_news.cpp).

    // What the game's news page carries as its title, until setNewsTitle.
    static char const* const NEWS_TITLE;

    // A loaded page counts as the news page only when its title is exactly
    // this text.
    void setNewsTitle(const lang::String& title) override { m_newsTitle = title; }

    void onUrlLoadCompleted(bool ok, const lang::String& title, pf::WebView* view) override;
    bool onLinkClicked(const lang::String& url, pf::WebView* view) override;
    void videoPlayEnded() override;
    // The system's alert with an OK button; where none can be shown, the
    // scripts' "showSystemPopup" draws it. It returns once the alert is gone.
    void showAlertBox(lang::String title, lang::String text) override;

private:
    GameHost* m_host;
    game::Resources* m_resources;
    gr::Context* m_context;
    lua::LuaTable m_keyPressed;
    lua::LuaTable m_keyReleased;
    lua::LuaTable m_keyHold;
    lua::LuaTable m_cursor;
    lua::LuaTable m_objectsTable;
    // The names of the objects that may have changed since the scripts' last
    // "removeBlocks", the keys of the table it gets next: those that met
    // another in a contact, and those whose world table the native side wrote
    // (made, moved or turned by a script method, mirrored by the frame step,
    // given strength 0 by a destroy timer).
    lua::LuaTable m_changedObjects;
    // The objects the last frame mirrored: the next step's table is made
    // with room for as many, instead of growing through every size.
    int m_mirroredObjects = 0;
    lua::LuaTable m_clippedText;
    float m_physicsSimulationScale = 1.0f;
    bool m_physicsEnabled = false;
    bool m_editing = false;
    bool m_gameLogicLoaded = false;
    WorldView m_view;
    int m_levelLimitLeft = 0;
    int m_levelLimitRight = 0;
    gamecrypt::CipherKey m_persistenceKey;
    gamecrypt::CipherKey m_bundleDataKey;
    SavedTables m_savedTables{m_persistenceKey};
    // The player was told that a save failed, and none has worked since.
    bool m_saveFailureShown = false;

    // Physics (GameLua_physics.cpp, GameLua_joints.cpp, GameLua_contacts.cpp,
    // GameLua_frame.cpp).
    lang::Hashtable<lang::String, RenderObjectData*> m_renderObjects;
    lang::Array<jointData> m_joints;
    lang::Array<jointData> m_destroyLinks;
    lang::Array<math::float2> m_vertices;
    // Physics time not yet stepped, and the newest of the two snapshots.
    float m_stepAccumulator = 0;
    // The instance of each looping rolling clip last started: wood, rock,
    // light, snow; -1 for none.
    int m_rollingClips[4] = {-1, -1, -1, -1};
    int m_stateSlot = 0;
    // Set while a level loads: contacts then change nothing.
    bool m_levelLoading = false;

    // The world and what the game keeps beside it (source/GamePhysics.h).
    struct Physics;
    struct PhysicsDeleter {
        void operator()(Physics* physics) const;
    };
    std::unique_ptr<Physics, PhysicsDeleter> m_physics;
    // The benchmarks' way to the world and its contact listener (GamePhysics.h).
    friend b2World& physicsWorld(GameObject& game);
    friend b2ContactListener& physicsListener(GameObject& game);

    // Physics objects (GamePhysics.cpp, GameLua_physics.cpp).
    void createWorld();
    void deleteRecords();
    void createBoxLua(lang::String name, lang::String sprite, float x, float y, float width, float height,
                      float density, float friction, float restitution, bool collides, bool isKivo, float zOrder);
    void createPolygonLua(lang::String name, lang::String sprite, float x, float y, float width, float height,
                          float density, float friction, float restitution, bool collides, bool isKivo, float zOrder);
    void createCircleLua(lang::String name, lang::String sprite, float x, float y, float radius, float density,
                         float friction, float restitution, bool isKivo, float zOrder);
    b2Body* createBox(RenderObjectData* record, lang::String name, float x, float y, float width, float height,
                      float density, float friction, float restitution);
    b2Body* createPolygon(RenderObjectData* record, lang::String name, float x, float y, float width, float height,
                          float density, float friction, float restitution);
    b2Body* createCircle(RenderObjectData* record, lang::String name, float x, float y, float radius, float density,
                         float friction, float restitution);
    // The checks every creation makes first, the caps on objects and on
    // projectiles among them; objects.world.
    lua::LuaTable prepareObject(const char* method, const lang::String& name, bool isKivo, float x, float y,
                                float density, float friction, float restitution);
    // A new record for the name, whose earlier object is removed.
    RenderObjectData* newRecord(const lang::String& name);
    // Names the object for the scripts' next "removeBlocks".
    void noteChanged(const lang::String& name);
    // Files the record under the name and makes objects.world[name].
    lua::LuaTable addObject(RenderObjectData* record, const lang::String& name, const lang::String& sprite,
                            const char* type, float x, float y, float zOrder, lua::LuaTable& world);
    void clearVertices();
    void addVertex(float x, float y);
    void applyImpulse(lang::String name, float ix, float iy, float px, float py);
    void applyForce(lang::String name, float fx, float fy, float px, float py);
    void setPosition(lang::String name, float x, float y);
    void setRotation(lang::String name, float angle);
    void setVelocity(lang::String name, float vx, float vy);
    void setAngularVelocity(lang::String name, float w);
    void setSleeping(lang::String name, bool sleeping);
    void setSprite(lang::String name, lang::String sprite);
    void setTexture(lang::String name, lang::String sheet);
    void setMaterial(lang::String name, lang::String material);
    void setObjectParameter(lang::String name, float parameter, float value);
    float getAngle(lang::String name);
    int getWorldPoint(lua::LuaState* state);
    int getLocalPoint(lua::LuaState* state);
    int pushBodyPoint(lua::LuaState* state, bool local);
    void removeObject(lang::String name);
    // Destroys the named object, if any, and drops its joints; a removal
    // also drops its destroy links, starting their timers.
    void dropObject(const lang::String& name, bool removal);
    // Lookups in the resources object; null for names it does not hold and
    // once it is gone.
    game::Sprite* findSprite(const lang::String& name);
    gr::Image* findSheetImage(const lang::String& sheet);
    // Whether the object's body has no mass: static, drawn behind the moving ones.
    bool massless(const RenderObjectData& record) const;

    // Joints (GameLua_joints.cpp).
    int createJointLua(lua::LuaState* state);
    int setJointParameters(lua::LuaState* state);
    void checkJointLimits(lang::String name);
    void destroyJointLua(lang::String name);
    // The joint or destroy link of that name, or null; a name has one at most.
    const jointData* findJoint(const lang::String& name) const;
    // Destroys the joint or destroy link of that name, if any; its table stays.
    void dropJoint(const lang::String& name);
    b2Body* jointBody(const lang::String& joint, const lang::String& object) const;
    // Gives the springs their stiffness and damping for the next step.
    void tuneSprings();

    // The collision filter and contact damage (GameLua_contacts.cpp), called
    // inside the world's step.
    bool ShouldCollide(b2Fixture* a, b2Fixture* b);
    void BeginContact(b2Contact* contact);

    // The frame step (GameLua_frame.cpp).
    // Each gets the game's table on the script stack.
    void publishInput(lua::LuaStackTable& game);
    void stepPhysics(const lua::LuaStackTable& game, float dt);
    // Interpolates, counts the destroy timers down and exports the moving
    // bodies; the loudest rolling volume per sound into rollingVolumes.
    void exportBodies(lua::LuaStackTable& game, float dt, float* rollingVolumes);
    void mirrorJoints();
    // The places the resources object plugs in, and the particles' step.
    void restartAudioOutput();
    void playRollingSounds(const float* volumes);
    void advanceParticles(float dt, bool inGame);

    // Lifecycle and settings (GameLua.cpp).
    void requestExit();
    void print(lang::String text);
    void setPhysicsSimulationScale(float scale);
    void setPhysicsEnabled(bool enabled);
    bool isPhysicsEnabled();
    void setTopLeft(float x, float y);
    void setEditing(bool editing);
    void setWorldScale(float scale);
    void setLevelLimits(float left, float top, float right, float bottom);
    void setGameOn(bool on);
    void printGlobals();
    void setMaxTranslation(float distance);

    // Files (GameLua_persistence.cpp).
    // The game-table field as a table file, encrypted in the user's folder
    // or as plain text in the data folder. The old file stays until the new
    // one is complete; a field that holds no table writes nothing. A save to
    // the user's folder that fails (a full or read-only folder, a table that
    // would not read back) leaves the saved file as it was, is reported on
    // standard error, and the first since the last good save is told to the
    // player (showAlertBox); the game goes on and the next save tries again.
    // A plain file throws io::IOException when it cannot be written.
    void saveLuaFile(lang::String fileName, lang::String tableName, bool encrypted);
    // The encrypted save itself, once the text reads back as data; throws
    // what goes wrong.
    void savePersistentFile(const lang::String& fileName, const lang::String& tableName);
    bool savedTablePresent(const lang::String& fileName) const;
    void createDirectory(lang::String name);
    bool checkDirectory(lang::String name);
    bool checkForLuaFile(lang::String fileName);

    // Levels (GameLua_level.cpp): "loadLevelFile" fetches a level from the
    // game data, the user's folder or the level server, "getLoadStatus"
    // reports how far it got, "loadLevel" empties the world and runs the
    // level into the table "loadedObjects", "saveLevel" writes the level
    // of the table "objects" as plain text into the data folder.
    std::unique_ptr<LevelDownload> m_levelDownload;
    // The level last read from the game data or the user's folder, run once
    // into its table, until "loadLevel" takes it; a downloaded level's text
    // waits in m_levelDownload instead.
    std::optional<lua::LuaTable> m_localLevel;
    // Levels of the game data whose text was refused: each costs up to the
    // level limits to run, and is run once while the game runs.
    lang::Array<lang::String> m_refusedShippedLevels;
    void loadLevelFile(lang::String path, lang::String id);
    // The level of the game data at path, or of the user's folder in the
    // file of that name, run into a table; none when it is not there or is
    // refused. A copy of the user's folder that is there and is refused is
    // set aside (LevelDownload::setAside).
    std::optional<lua::LuaTable> readShippedLevel(const lang::String& path);
    std::optional<lua::LuaTable> readKeptLevel(const lang::String& fileName);
    int getLoadStatus(lua::LuaState* state);
    void loadLevel(lang::String name);
    void saveLevel(lang::String name);
    // objects.world as it is saved.
    lua::LuaTable savedWorld();

    // Presentation.
    lang::Ptr<MaskedImage> m_maskedImage;
    lang::Ptr<Particles> m_particles;
    unsigned m_bgColor = 0xFFFFFFFF;
    lang::Array<math::float2> m_trajectoryPoints[TRAJECTORY_LISTS];
    lang::Array<math::float2> m_trajectoryPuffs[TRAJECTORY_LISTS];
    // The first list of the current shot: 0 or 3.
    int m_trajectoryBase = 0;
    // Theme colours, r, g, b from 0 to 255.
    float m_themeColor[3] = {};
    float m_groundColor[3] = {};
    lang::Array<ThemeLayerData> m_backgroundLayers;
    lang::Array<ThemeLayerData> m_foregroundLayers;

    // 2D drawing (GameLua_draw.cpp).
    // The world pass: the named objects in four passes (static, moving,
    // projectiles, in front), the masked batch after the static ones, the
    // trajectories before the projectiles, the particles on top.
    void drawGame();
    // The world transform, at zoom times the world scale.
    void setWorldTransform(float zoom);
    // The object's turn and its sprite's pivot into the render state.
    void placeObject(const RenderObjectData& object);
    // Its sprite at its drawn position, which is in world units.
    void drawObject(const RenderObjectData& object, float pixelsPerUnit);
    void setBGColor(float r, float g, float b);
    void drawRect(float r, float g, float b, float a, float x0, float y0, float x1, float y1, bool world);
    void drawLine2D(float x0, float y0, float x1, float y1, float width, float r, float g, float b, float a);
    // Fills the rectangle with the texture of the named sprite's sheet; the
    // flag is not used.
    void drawTexturedRect(lang::String name, float x0, float y0, float x1, float y1, bool flag);
    int setRenderState(lua::LuaState* state);
    void drawSome(lang::String name);
    void drawParticles();
    void clearParticles();
    // Writes back the 2D render state of a new context, for drawing in screen pixels.
    void resetRenderState();
    // The named sprite with its pivot on the point.
    void drawSprite(const lang::String& name, float x, float y);

    // Themes and layers (GameLua_themes.cpp).
    // Throws the script table's lua::LuaException for a theme or a key that
    // blockTable.themes lacks; the layers are then partly rebuilt.
    void setTheme(lang::String name);
    void drawBackground();
    void drawLayer(float index);
    void drawForegroundNative();
    void createThemeSprite(lang::String name, lang::String spriteName, float x, float y, float scaleX, float scaleY,
                           float angle, float layer);
    void modifyThemeSprite(lang::String name, float x, float y, float scaleX, float scaleY, float angle, float layer);
    void removeThemeSprite(lang::String name, float layer);
    // The layer of a layer index (background layers first), or null.
    ThemeLayerData* themeLayer(float index);
    ThemeLayerData readLayer(const lua::LuaTable& table, bool foreground) const;
    // Draws the layer's sprite across the screen for the horizontal camera
    // term u, with the tiles' fraction of a pixel in the translation or not;
    // a foreground layer's tiles step by whole pixels.
    void tileLayer(const ThemeLayerData& layer, float u, bool fraction, bool foreground);
    // The layer's theme sprites, scrolled horizontally at rate k.
    void drawThemeSprites(const ThemeLayerData& layer, float k);
    // The ground's colour from the top of the first foreground layer to the
    // screen's bottom.
    void drawGround();

    // Text clipping (GameLua_text.cpp).
    // The text of the id in the set, broken into lines narrower than
    // maxWidth pixels of the current font, into clippedText: "lines" 1 to n
    // and "widestLine". Without a current font it throws lang::Exception and
    // clippedText stays as it was. Once the resources are gone it does
    // nothing.
    void clipText(lang::String setKey, lang::String id, float maxWidth);

    // Shot trajectories (GameLua_trajectories.cpp).
    void startNewTrajectory();
    void addToTrajectory(float sub, float x, float y);
    void addPuffToTrajectory(float sub, float x, float y);
    // The list of sub-trajectory sub (1 to 3) of the current shot in lists,
    // or null for another number; a script error naming the method once the
    // shot holds as many points and puffs as it may.
    lang::Array<math::float2>* subTrajectory(const char* method, lang::Array<math::float2>* lists, float sub);

    // Analytics (GameLua_analytics.cpp).
    void logFlurryEvent(lang::String name);
    void logFlurryEventWithParam(lang::String name, lang::String key, lang::String value);
    void logFlurryEventWithParams(lang::String name, lang::String tableName);

    // Online services (GameLua_online.cpp).
    CompletionQueue m_completions;
    GameCenter* m_gameCenter = nullptr;
    AdSwitch* m_iAd = nullptr;

    void getLeaderboardCategories();
    void getAchievements();
    // Marks the category's leaderboard loading and asks for the entries of
    // ranks first to first + count - 1, when the scripts have its table.
    void requestLeaderboardScores(const lang::String& category, int first, int count);

    void initGameCenter();
    void showAchievements();
    void showLeaderboards();
    void unlockAchievement(lang::String identifier, lang::String text);
    void postHighscore(lang::String category, float score, bool skip);
    void getLeaderboardScoresForRange(lang::String category, float first, float count);
    void enableiAds();
    void disableiAds();
    // The methods that have nothing to do on this platform.
    void doNothing();

    // The news view, videos and alerts (GameLua_news.cpp).
    lang::Ptr<pf::WebView> m_newsView;
    lang::Ptr<pf::VideoPlayer> m_videoPlayer;
    lang::String m_newsTitle = NEWS_TITLE;

    void createTolvuNews(float x, float y, float width, float height);
    void destroyTolvuNews();
    void loadTolvuNewsContent(lang::String address);
    void reloadTolvuNewsContent();
    void showTolvuNews();
    void hideTolvuNews();
    void playVideo(lang::String file);
};

} // namespace gamecore

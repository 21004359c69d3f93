#pragma once

#include <CipherKey.h>

#include <lang/Array.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <lua/LuaObject.h>
#include <lua/LuaTable.h>
#include <math/float2.h>

class GameHost;
class MaskedImage;
class Particles;

namespace audio {
class AudioOutput;
}

namespace game {
class Resources;
class Sprite;
}

namespace gr {
class Context;
}

// The game world's script object. Its table is the environment of every game
// script and holds the 91 native methods they call, the input tables and the
// saved tables. It owns the two file keys, read when it is made and wiped when
// it goes. Main thread only.
class GameLua : public lua::LuaObject {
public:
    // The largest distance a body may travel in one physics step, and its
    // square; "setMaxTranslation" sets them, a level load puts back 2.
    static float sm_maxTranslation;
    static float sm_maxTranslationSquared;

    // Reads the bundle data key from the data folder and the persistence key
    // from the user's configuration folder (made on the first run), publishes
    // the methods and fields and reads the saved tables. A key file that
    // cannot be read throws io::IOException. The host and the context must
    // outlive the object, and so must the resources, which the game draws
    // its sprites, texts and particles from.
    GameLua(GameHost* host, game::Resources* resources, lua::LuaState* state, gr::Context* context);

    // Calls the script's "calculatePlaytime" and saves the settings; neither
    // lets an exception out: failures go to standard error.
    ~GameLua();

    GameLua(const GameLua&) = delete;
    GameLua& operator=(const GameLua&) = delete;

    // Publishes the 91 script methods in their fixed order, replacing what is
    // there under their names.
    void registerMethods();

    // The script's "gameResumed" or "gamePaused", once the game logic runs.
    // Script errors pass.
    void activate(bool active);

    // The script's "createStartUpAssets", then the clip-count limits of
    // tracks 0 to 4 on the output, when there is one. Script errors pass.
    void createAssets(audio::AudioOutput* output);

    // Reads an encrypted data script of the data folder into the game-table
    // field tableName, or into the game table itself when it is empty.
    // Failures are reported (analytics, standard output), never thrown.
    void loadLuaFile(const lang::String& fileName, const lang::String& tableName);

    // Runs the encrypted game logic at the full path in the game table, then
    // its "updateValues". Failures are reported, never thrown.
    void compile(const lang::String& path);

    // The saved table of that name in the user's folder; empty when it is
    // missing or does not decrypt. Never throws for the file's sake.
    lua::LuaTable loadPersistentFile(const lang::String& fileName);

    bool gameLogicLoaded() const { return m_gameLogicLoaded; }
    bool physicsEnabled() const { return m_physicsEnabled; }
    bool editing() const { return m_editing; }
    float physicsSimulationScale() const { return m_physicsSimulationScale; }
    float worldScale() const { return m_worldScale; }
    float topLeftX() const { return m_topLeftX; }
    float topLeftY() const { return m_topLeftY; }
    int levelLimitLeft() const { return m_levelLimitLeft; }
    int levelLimitRight() const { return m_levelLimitRight; }

    // Presentation.
    // A sprite a script attached to a theme layer; null when its name named
    // no sprite, and then it is not drawn.
    struct ThemeSpriteData {
        game::Sprite* sprite = nullptr;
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
    };

    const lang::Array<ThemeLayerData>& backgroundLayers() const { return m_backgroundLayers; }
    const lang::Array<ThemeLayerData>& foregroundLayers() const { return m_foregroundLayers; }

    // The game's particles, the script global "particles".
    Particles& particles() { return *m_particles; }
    // The packed colour (0x00RRGGBB) the application clears each frame with.
    unsigned getBGColor() const { return m_bgColor; }
    // Empties every shot trajectory; the current shot stays current.
    void clearTrajectories();
    // The two shots' trail points and puffs: list k belongs to shot k / 3
    // and its sub-trajectory k % 3 + 1.
    static constexpr int TRAJECTORY_LISTS = 6;
    const lang::Array<math::float2>& trajectoryPoints(int list) const { return m_trajectoryPoints[list]; }
    const lang::Array<math::float2>& trajectoryPuffs(int list) const { return m_trajectoryPuffs[list]; }

private:
    GameHost* m_host;
    gr::Context* m_context;
    lua::LuaTable m_keyPressed;
    lua::LuaTable m_keyReleased;
    lua::LuaTable m_keyHold;
    lua::LuaTable m_cursor;
    lua::LuaTable m_objectsTable;
    lua::LuaTable m_clippedText;
    float m_physicsSimulationScale = 1.0f;
    bool m_physicsEnabled = false;
    bool m_editing = false;
    bool m_gameLogicLoaded = false;
    float m_topLeftX = 0;
    float m_topLeftY = 0;
    float m_worldScale = 1.0f;
    int m_levelLimitLeft = 0;
    int m_levelLimitRight = 0;
    CipherKey m_persistenceKey;
    CipherKey m_bundleDataKey;

    // A method whose part of the game is not built yet: calling it raises the
    // script error "<name> is not available yet".
    void notAvailable(const char* name);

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
    // one is complete; a field that holds no table writes nothing. Throws
    // io::IOException when the file cannot be written and lang::Exception
    // when it cannot be encrypted.
    void saveLuaFile(lang::String fileName, lang::String tableName, bool encrypted);
    void createDirectory(lang::String name);
    bool checkDirectory(lang::String name);
    bool checkForLuaFile(lang::String fileName);

    // Presentation.
    game::Resources* m_resources;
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
    // clippedText stays as it was.
    void clipText(lang::String setKey, lang::String id, float maxWidth);

    // Shot trajectories (GameLua_trajectories.cpp).
    void startNewTrajectory();
    void addToTrajectory(float sub, float x, float y);
    void addPuffToTrajectory(float sub, float x, float y);

    // Analytics (GameLua_analytics.cpp).
    void logFlurryEvent(lang::String name);
    void logFlurryEventWithParam(lang::String name, lang::String key, lang::String value);
    void logFlurryEventWithParams(lang::String name, lang::String tableName);
};

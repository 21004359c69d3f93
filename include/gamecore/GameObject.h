#pragma once

#include <gamecore/AdSwitch.h>
#include <gamecore/GameCenterListener.h>

#include <lang/Ptr.h>
#include <lang/String.h>
#include <lua/LuaObject.h>
#include <lua/LuaTable.h>

namespace game {
class Resources;
}

namespace gr {
class Context;
}

namespace gamecore {

class GameHost;
class SavedTables;

// The game object as the application that owns it sees it: the game table,
// which the application fills before the game logic runs, the input tables,
// the start-up steps and the frame; it listens to the game-service client and
// holds the ad switch. GameLua is the one implementation. Main thread only.
class GameObject : public lua::LuaObject, public GameCenterListener, public AdSwitch::Holder {
public:
    // Makes a GameLua (defined with it, in GameLua.cpp); its constructor
    // tells what it reads and throws.
    static lang::Ptr<GameObject> create(GameHost* host, game::Resources* resources, lua::LuaState* state,
                                        gr::Context* context);

    // A data script of the data folder into a field of the game table, or
    // into the table itself when tableName is empty; then the game logic at
    // its full path. Failures are reported, never thrown.
    virtual void loadLuaFile(const lang::String& fileName, const lang::String& tableName) = 0;
    virtual void compile(const lang::String& path) = 0;

    // Once the game logic ran. Script errors pass.
    virtual void createAssets() = 0;

    // Before the resources go: nothing reaches them afterwards.
    virtual void dropResources() = 0;

    // The input tables that the application fills each frame.
    virtual lua::LuaTable& keyPressed() = 0;
    virtual lua::LuaTable& keyReleased() = 0;
    virtual lua::LuaTable& keyHold() = 0;
    virtual lua::LuaTable& cursor() = 0;

    // The packed colour (0x00RRGGBB) to clear each frame with.
    virtual unsigned getBGColor() const = 0;

    // One frame of dt seconds, inside the frame's scene. Script errors pass
    // as lua::LuaException.
    virtual void update(float dt) = 0;

    // The application became active or inactive. Script errors pass.
    virtual void activate(bool active) = 0;

    // The title that marks a loaded page as the game's news page.
    virtual void setNewsTitle(const lang::String& title) = 0;

    // Shows the player an alert with an OK button and returns once it is gone.
    virtual void showAlertBox(lang::String title, lang::String text) = 0;

    // The user's saved tables, with the persistence key; they live as long
    // as the game object.
    virtual SavedTables& savedTables() = 0;

protected:
    explicit GameObject(lua::LuaState* state) : lua::LuaObject(state) {}
};

} // namespace gamecore

#pragma once

#include <game/Anchor.h>
#include <game/Resources.h>
#include <lang/Array.h>
#include <lang/String.h>
#include <lua/LuaObject.h>

namespace gr {
class Context;
}

namespace lua {
class LuaState;
}

namespace game {

// The script global "res": the scripts' door to the resources object it
// owns. Its methods only convert arguments and results and forward to
// the resources (see Resources for what each does and throws); scripts call
// them with a dot, and the drawing and sprite queries also with a colon.
// Numbers that become ints are cut toward zero, saturated, NaN as 0. Main
// thread only.
class LuaResources : public lua::LuaObject {
public:
    // Publishes the methods and sets the global "res" to this object's table.
    // The state and the context must outlive the object.
    LuaResources(lua::LuaState* state, gr::Context* context);
    // Sets the global "res" to nil; a method still held by a script does
    // nothing once the object is gone.
    ~LuaResources();

    Resources& getResources() { return m_resources; }

    void setMasterVolume(float volume);
    // 0 without an audio output.
    float getMasterVolume() const;

    // The published names, in the order they are published.
    static lang::Array<lang::String> getMethodNames();

private:
    struct Method;
    static const Method* methods(int* count);

    void setPath(const lang::String& path);
    int createSpriteSheet(lua::LuaState* state);
    int createCompoSpriteSet(lua::LuaState* state);
    int createBitmapFont(lua::LuaState* state);
    int createSystemFont(lua::LuaState* state);
    int createTextGroupSet(lua::LuaState* state);
    void createAudioOutput(float channels, float bits, float rate);
    void createAudioInput(float channels, float bits, float rate);
    int createAudio(lua::LuaState* state);
    void releaseSpriteSheet(const lang::String& name);
    void releaseCompoSpriteSet(const lang::String& name);
    void releaseFont(const lang::String& name);
    void releaseTextGroupSet(const lang::String& name);
    void loadLocale(const lang::String& set, const lang::String& code);
    void useLocale(const lang::String& code);
    void useFont(const lang::String& name);
    // Also "drawCompoSprite".
    int drawSprite(lua::LuaState* state);
    int drawString(lua::LuaState* state);
    void setClipRect(float x, float y, float width, float height);
    lang::String getString(const lang::String& set, const lang::String& id) const;
    int playAudio(lua::LuaState* state);
    void stopAudio(const lang::String& name);
    void stopAllAudio();
    int isAudioPlaying(lua::LuaState* state);
    int getSpriteBounds(lua::LuaState* state);
    int getSpritePivot(lua::LuaState* state);
    int getCompoSpriteBounds(lua::LuaState* state);
    int getCompoSpriteData(lua::LuaState* state);
    float getStringWidth(const lang::String& text) const;
    float getFontMaxAscending() const;
    float getFontMaxDescending() const;
    float getFontLeading() const;
    float getFontTracking() const;
    float getFontHeight() const;
    lang::String getLocale() const;
    void startAudioOutput();
    void stopAudioOutput();
    void startAudioInput();
    void stopAudioInput();
    void setTrackVolume(float volume, float track);
    float getTrackVolume(float track) const;
    bool openURL(const lang::String& url);

    template <class R>
    int create(lua::LuaState* state, R (Resources::*load)(const lang::String&, bool));

    Resources m_resources;
};

} // namespace game

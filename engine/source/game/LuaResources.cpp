/*
 * Exposes Resources to Lua as a global table named res. The constructor publishes SCRIPT_METHODS,
 * and the destructor removes the global. The typed methods forward to m_resources, turning float
 * arguments into ints with saturatedInt. The methods that take a LuaState read the stack
 * themselves to handle optional arguments, both dot and colon calls, and several results; they
 * return how many values they pushed.
 */
#include <game/LuaResources.h>

#include <audio/AudioConfiguration.h>
#include <audio/AudioOutput.h>
#include <game/CompoSprite.h>
#include <game/openURL.h>
#include <gr/Rect.h>
#include <lang/Math.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include <iterator>

namespace game {

namespace {

using lang::Math;

// Lua numbers arrive as floats, and each field is saturated into int range instead of being cast.
audio::AudioConfiguration configurationOf(float channels, float bits, float rate) {
    return audio::AudioConfiguration(Math::saturatedInt(channels), Math::saturatedInt(bits), Math::saturatedInt(rate));
}

// The anchor words at positions first and first + 1, as far as the stack reaches.
void applyAnchorWords(lua::LuaState* state, int first, Anchor* anchor) {
    // Up to two words are applied in order. Because each word sets one axis, "BOTTOM", "RIGHT"
    // sets both, and a later word for the same axis wins. Missing arguments leave the defaults.
    for (int i = first; i < first + 2 && i <= state->top(); ++i)
        anchor->fromString(state->toString(i));
}

// The sprite queries take the name alone (a dot call) or after the object (a
// colon call).
lang::String queriedName(lua::LuaState* state) { return state->toString(state->top() == 1 ? 1 : 2); }

} // namespace

// Each entry binds a script name to a member. drawCompoSprite reuses drawSprite because
// Resources::drawSprite picks sprite or composite from the registry entry.
const lua::ScriptMethod<LuaResources> LuaResources::SCRIPT_METHODS[] = {
    lua::scriptMethod<&LuaResources::setPath>("setPath"),
    lua::scriptMethod<&LuaResources::createSpriteSheet>("createSpriteSheet"),
    lua::scriptMethod<&LuaResources::createCompoSpriteSet>("createCompoSpriteSet"),
    lua::scriptMethod<&LuaResources::createBitmapFont>("createBitmapFont"),
    lua::scriptMethod<&LuaResources::createSystemFont>("createSystemFont"),
    lua::scriptMethod<&LuaResources::createTextGroupSet>("createTextGroupSet"),
    lua::scriptMethod<&LuaResources::createAudioOutput>("createAudioOutput"),
    lua::scriptMethod<&LuaResources::createAudioInput>("createAudioInput"),
    lua::scriptMethod<&LuaResources::createAudio>("createAudio"),
    lua::scriptMethod<&LuaResources::releaseSpriteSheet>("releaseSpriteSheet"),
    lua::scriptMethod<&LuaResources::releaseCompoSpriteSet>("releaseCompoSpriteSet"),
    lua::scriptMethod<&LuaResources::releaseFont>("releaseFont"),
    lua::scriptMethod<&LuaResources::releaseTextGroupSet>("releaseTextGroupSet"),
    lua::scriptMethod<&LuaResources::loadLocale>("loadLocale"),
    lua::scriptMethod<&LuaResources::useLocale>("useLocale"),
    lua::scriptMethod<&LuaResources::useFont>("useFont"),
    lua::scriptMethod<&LuaResources::drawSprite>("drawSprite"),
    lua::scriptMethod<&LuaResources::drawSprite>("drawCompoSprite"),
    lua::scriptMethod<&LuaResources::drawString>("drawString"),
    lua::scriptMethod<&LuaResources::setClipRect>("setClipRect"),
    lua::scriptMethod<&LuaResources::getString>("getString"),
    lua::scriptMethod<&LuaResources::playAudio>("playAudio"),
    lua::scriptMethod<&LuaResources::stopAudio>("stopAudio"),
    lua::scriptMethod<&LuaResources::stopAllAudio>("stopAllAudio"),
    lua::scriptMethod<&LuaResources::isAudioPlaying>("isAudioPlaying"),
    lua::scriptMethod<&LuaResources::getSpriteBounds>("getSpriteBounds"),
    lua::scriptMethod<&LuaResources::getSpritePivot>("getSpritePivot"),
    lua::scriptMethod<&LuaResources::getCompoSpriteBounds>("getCompoSpriteBounds"),
    lua::scriptMethod<&LuaResources::getCompoSpriteData>("getCompoSpriteData"),
    lua::scriptMethod<&LuaResources::getStringWidth>("getStringWidth"),
    lua::scriptMethod<&LuaResources::getFontMaxAscending>("getFontMaxAscending"),
    lua::scriptMethod<&LuaResources::getFontMaxDescending>("getFontMaxDescending"),
    lua::scriptMethod<&LuaResources::getFontLeading>("getFontLeading"),
    lua::scriptMethod<&LuaResources::getFontTracking>("getFontTracking"),
    lua::scriptMethod<&LuaResources::getFontHeight>("getFontHeight"),
    lua::scriptMethod<&LuaResources::getLocale>("getLocale"),
    lua::scriptMethod<&LuaResources::startAudioOutput>("startAudioOutput"),
    lua::scriptMethod<&LuaResources::stopAudioOutput>("stopAudioOutput"),
    lua::scriptMethod<&LuaResources::startAudioInput>("startAudioInput"),
    lua::scriptMethod<&LuaResources::stopAudioInput>("stopAudioInput"),
    lua::scriptMethod<&LuaResources::setMasterVolume>("setMasterVolume"),
    lua::scriptMethod<&LuaResources::setTrackVolume>("setTrackVolume"),
    lua::scriptMethod<&LuaResources::getTrackVolume>("getTrackVolume"),
    lua::scriptMethod<&LuaResources::openURL>("openURL"),
};

// The count is taken from the array, so entries can be added without updating it.
const int LuaResources::SCRIPT_METHOD_COUNT = static_cast<int>(std::size(SCRIPT_METHODS));

// Methods are published before the object becomes the global res, so scripts see every method at
// once.
LuaResources::LuaResources(lua::LuaState* state, gr::Context* context) : lua::LuaObject(state), m_resources(context) {
    lua::publishMethods(*this, SCRIPT_METHODS);
    state->globals().setTable("res", *this);
}

// Removing the global stops it naming this object once the object is destroyed.
LuaResources::~LuaResources() { m_state->globals().remove("res"); }

void LuaResources::setMasterVolume(float volume) { m_resources.setMasterVolume(volume); }

float LuaResources::getMasterVolume() const { return m_resources.getMasterVolume(); }

void LuaResources::setPath(const lang::String& path) { m_resources.setPath(path); }

// Reads the name at 1 and a reload flag at 2, which counts only when it is a real boolean. The
// loaded object is not returned to Lua; the call pushes nothing.
template <class R>
int LuaResources::create(lua::LuaState* state, R (Resources::*load)(const lang::String&, bool)) {
    const lang::String name = state->toString(1);
    const bool reload = state->isBoolean(2) && state->toBoolean(2);
    (m_resources.*load)(name, reload);
    return 0;
}

int LuaResources::createSpriteSheet(lua::LuaState* state) { return create(state, &Resources::createSpriteSheet); }

int LuaResources::createCompoSpriteSet(lua::LuaState* state) { return create(state, &Resources::createCompoSpriteSet); }

int LuaResources::createBitmapFont(lua::LuaState* state) { return create(state, &Resources::createBitmapFont); }

int LuaResources::createSystemFont(lua::LuaState* state) { return create(state, &Resources::createSystemFont); }

int LuaResources::createTextGroupSet(lua::LuaState* state) { return create(state, &Resources::createTextGroupSet); }

void LuaResources::createAudioOutput(float channels, float bits, float rate) {
    m_resources.createAudioOutput(configurationOf(channels, bits, rate));
}

void LuaResources::createAudioInput(float channels, float bits, float rate) {
    m_resources.createAudioInput(configurationOf(channels, bits, rate));
}

// Streaming defaults to true when no third argument is given; when there is one, toBoolean
// decides.
int LuaResources::createAudio(lua::LuaState* state) {
    const lang::String file = state->toString(1);
    const lang::String key = state->toString(2);
    const bool streamed = state->top() > 2 ? state->toBoolean(3) : true;
    m_resources.createAudio(file, key, streamed);
    return 0;
}

void LuaResources::releaseSpriteSheet(const lang::String& name) { m_resources.releaseSpriteSheet(name); }

void LuaResources::releaseCompoSpriteSet(const lang::String& name) { m_resources.releaseCompoSpriteSet(name); }

void LuaResources::releaseFont(const lang::String& name) { m_resources.releaseFont(name); }

void LuaResources::releaseTextGroupSet(const lang::String& name) { m_resources.releaseTextGroupSet(name); }

void LuaResources::loadLocale(const lang::String& set, const lang::String& code) { m_resources.loadLocale(set, code); }

void LuaResources::useLocale(const lang::String& code) { m_resources.useLocale(code); }

void LuaResources::useFont(const lang::String& name) { m_resources.useFont(name); }

// After the name come x, y, up to two anchor words, then width and height. The anchor defaults to
// the pivot.
int LuaResources::drawSprite(lua::LuaState* state) {
    // A number (or a numeric string) second is x of a dot call; anything else
    // is the name of a colon call, after the object.
    const int b = state->isNumber(2) ? 1 : 2;
    const lang::String name = state->toString(b);
    const float x = state->toNumber(b + 1);
    const float y = state->toNumber(b + 2);
    Anchor anchor(Anchor::VERTICAL_VPIVOT, Anchor::HORIZONTAL_HPIVOT);
    applyAnchorWords(state, b + 3, &anchor);
    // Width and height are used only when both are present, at b + 5 and b + 6, so a sized draw
    // passes both anchor slots first. For res.drawSprite("s", 10, 20, "TOP", "LEFT", 32, 16), b is
    // 1, top is 7, and the sized overload runs.
    if (state->top() >= b + 6) {
        const float width = state->toNumber(b + 5);
        const float height = state->toNumber(b + 6);
        m_resources.drawSprite(name, x, y, width, height, anchor);
    } else {
        m_resources.drawSprite(name, x, y, anchor);
    }
    return 0;
}

// Positions are fixed: set, id, x, y, then up to two anchor words. There is no colon form, and the
// default anchor is top-left, unlike drawSprite's pivot.
int LuaResources::drawString(lua::LuaState* state) {
    const lang::String set = state->toString(1);
    const lang::String id = state->toString(2);
    const float x = state->toNumber(3);
    const float y = state->toNumber(4);
    Anchor anchor(Anchor::VERTICAL_TOP, Anchor::HORIZONTAL_LEFT);
    applyAnchorWords(state, 5, &anchor);
    m_resources.drawString(set, id, x, y, anchor);
    return 0;
}

// The Rect takes corners, not size: x 10 with width 100 gives right 110. The sums are done in
// float before saturating.
void LuaResources::setClipRect(float x, float y, float width, float height) {
    const float right = x + width;
    const float bottom = y + height;
    m_resources.setClipRect(
        gr::Rect(Math::saturatedInt(x), Math::saturatedInt(y), Math::saturatedInt(right), Math::saturatedInt(bottom)));
}

lang::String LuaResources::getString(const lang::String& set, const lang::String& id) const {
    return m_resources.getString(set, id);
}

// Volume defaults to 1, loop to false and track to 0. The int result of playAudio is pushed as one
// Lua number.
int LuaResources::playAudio(lua::LuaState* state) {
    const int top = state->top();
    const lang::String name = state->toString(1);
    const float volume = top >= 2 ? state->toNumber(2) : 1.0f;
    const bool loop = top >= 3 ? state->toBoolean(3) : false;
    const int track = top >= 4 ? Math::saturatedInt(state->toNumber(4)) : 0;
    state->pushNumber(static_cast<float>(m_resources.playAudio(name, volume, loop, track)));
    return 1;
}

void LuaResources::stopAudio(const lang::String& name) { m_resources.stopAudio(name); }

void LuaResources::stopAllAudio() { m_resources.stopAllAudio(); }

int LuaResources::isAudioPlaying(lua::LuaState* state) {
    bool playing = false;
    // A numeric string counts as an id here and then fails the number check.
    if (state->isNumber(1))
        playing = m_resources.isAudioPlaying(Math::saturatedInt(state->toNumber(1)));
    else if (state->isString(1))
        playing = m_resources.isAudioPlaying(lang::String(state->toString(1)));
    // Any other value at 1, such as nil or a table, gives false.
    state->pushBoolean(playing);
    return 1;
}

// Returns width then height as two results. An entry of neither kind gives 0 and 0.
int LuaResources::getSpriteBounds(lua::LuaState* state) {
    const lang::String name = queriedName(state);
    state->pushNumber(static_cast<float>(m_resources.getSpriteWidth(name)));
    state->pushNumber(static_cast<float>(m_resources.getSpriteHeight(name)));
    return 2;
}

int LuaResources::getSpritePivot(lua::LuaState* state) {
    const lang::String name = queriedName(state);
    state->pushNumber(static_cast<float>(m_resources.getSpritePivotX(name)));
    state->pushNumber(static_cast<float>(m_resources.getSpritePivotY(name)));
    return 2;
}

// Returns the box relative to the pivot as left, top, right, bottom: pivot 6, 4 with size 20, 10
// gives -6, -4, 14, 6. It works for plain sprites too.
int LuaResources::getCompoSpriteBounds(lua::LuaState* state) {
    const lang::String name = queriedName(state);
    const int pivotX = m_resources.getSpritePivotX(name);
    const int pivotY = m_resources.getSpritePivotY(name);
    state->pushNumber(static_cast<float>(-pivotX));
    state->pushNumber(static_cast<float>(-pivotY));
    state->pushNumber(static_cast<float>(m_resources.getSpriteWidth(name) - pivotX));
    state->pushNumber(static_cast<float>(m_resources.getSpriteHeight(name) - pivotY));
    return 4;
}

// The name is read only from position 1.
int LuaResources::getCompoSpriteData(lua::LuaState* state) {
    const lang::String name = state->toString(1);
    // A name of no composite sprite gives no parts.
    lua::LuaTable parts(state);
    if (CompoSprite* compo = m_resources.getCompoSprite(name)) {
        for (int i = 0; i < compo->getSpriteCount(); ++i) {
            const CompoSprite::Entry& entry = compo->getSpriteEntry(i);
            lua::LuaTable part(state);
            part.setString(1, entry.name);
            part.setNumber(2, entry.x);
            part.setNumber(3, entry.y);
            // Each part becomes the list {name, x, y} at index i + 1, making a 1-based Lua list.
            parts.setTable(i + 1, part);
        }
    }
    lua::LuaState::pushTable(state->lua(), &parts);
    return 1;
}

float LuaResources::getStringWidth(const lang::String& text) const {
    // The count is INT_MAX, which BitmapFont::getStringWidth cuts to the text's length, so the
    // whole text is measured.
    return static_cast<float>(m_resources.getStringWidth(text, 0, 2147483647));
}

float LuaResources::getFontMaxAscending() const { return static_cast<float>(m_resources.getFontMaxAscending()); }

float LuaResources::getFontMaxDescending() const { return static_cast<float>(m_resources.getFontMaxDescending()); }

float LuaResources::getFontLeading() const { return static_cast<float>(m_resources.getFontLeading()); }

float LuaResources::getFontTracking() const { return static_cast<float>(m_resources.getFontTracking()); }

float LuaResources::getFontHeight() const { return static_cast<float>(m_resources.getFontHeight()); }

lang::String LuaResources::getLocale() const { return m_resources.getLocale(); }

void LuaResources::startAudioOutput() { m_resources.startAudioOutput(); }

void LuaResources::stopAudioOutput() { m_resources.stopAudioOutput(); }

void LuaResources::startAudioInput() { m_resources.startAudioInput(); }

void LuaResources::stopAudioInput() { m_resources.stopAudioInput(); }

void LuaResources::setTrackVolume(float volume, float track) {
    // Without an audio output the call does nothing. The track number saturates to int.
    if (audio::AudioOutput* output = m_resources.getAudioOutput())
        output->setTrackVolume(volume, Math::saturatedInt(track));
}

float LuaResources::getTrackVolume(float track) const {
    const audio::AudioOutput* output = m_resources.getAudioOutput();
    // Reports 0 when no output exists.
    return output ? output->getTrackVolume(Math::saturatedInt(track)) : 0.0f;
}

// The qualified name calls the free function; an unqualified openURL here would name this member.
bool LuaResources::openURL(const lang::String& url) { return game::openURL(url); }

} // namespace game

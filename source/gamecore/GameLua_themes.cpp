/*
 * Loads a named theme from the blocks.lua table into colours and two layer lists, and draws them.
 * Background layers scroll by their parallax and may tile, the ground is a filled rectangle from
 * the first foreground layer's bottom down, and foreground layers tile across the screen. One
 * index addresses every layer, background first and then foreground, through themeLayer, which
 * drawLayer and the theme sprite calls share. Each layer keeps its theme sprites in a list, with a
 * name index pointing at each name's first entry that is rebuilt after a removal. Drawing returns
 * early without resources.
 */
#include "GameLua.h"

#include "Draw2D.h"

#include "GameLimits.h"

#include <game/Resources.h>
#include <game/Sprite.h>
#include <gr/Context.h>
#include <gr/RenderState2D.h>
#include <lang/Format.h>
#include <lang/Math.h>
#include <lang/throwError.h>
#include <lua/LuaException.h>

#include <cmath>

namespace gamecore {

using lang::Math;

namespace {

void readColour(const lua::LuaTable& table, float* rgb) {
    rgb[0] = table.getNumber("r");
    rgb[1] = table.getNumber("g");
    rgb[2] = table.getNumber("b");
}

// Files every name under its first theme sprite.
void indexSprites(GameLua::ThemeLayerData& layer) {
    layer.spriteIndex.clear();
    for (int i = 0; i < layer.sprites.size(); ++i) {
        // The first sprite of a name wins, so duplicates resolve to the earliest entry.
        if (!layer.spriteIndex.containsKey(layer.sprites[i].name))
            layer.spriteIndex[layer.sprites[i].name] = i;
    }
}

int themeSpriteCount(const lang::Array<GameLua::ThemeLayerData>& layers) {
    int count = 0;
    for (int i = 0; i < layers.size(); ++i)
        count += layers[i].sprites.size();
    return count;
}

} // namespace

GameLua::ThemeLayerData GameLua::readLayer(const lua::LuaTable& table, bool foreground) const {
    ThemeLayerData layer;
    // In each Lua layer entry, slot 1 holds the layer name and slot 2 the sprite name; the later
    // slots are optional.
    layer.name = table.getString(1);
    layer.spriteName = table.getString(2);
    // Without resources, the sizes and pivots keep their default values.
    if (m_resources) {
        layer.width = static_cast<float>(m_resources->getSpriteWidth(layer.spriteName));
        layer.pivotX = static_cast<float>(m_resources->getSpritePivotX(layer.spriteName));
        // Only foreground layers read height and pivotY, which drawGround uses to place the
        // ground.
        if (foreground) {
            layer.height = static_cast<float>(m_resources->getSpriteHeight(layer.spriteName));
            layer.pivotY = static_cast<float>(m_resources->getSpritePivotY(layer.spriteName));
        }
    }
    if (table.isNumber(3))
        layer.parallax = table.getNumber(3);
    if (table.isNumber(4))
        layer.scale = table.getNumber(4);
    // Only background layers read tiled and position.
    if (!foreground) {
        if (table.isBoolean(5))
            layer.tiled = table.getBoolean(5);
        if (table.isNumber(6))
            layer.position = table.getNumber(6);
    }
    return layer;
}

void GameLua::setTheme(lang::String name) {
    // blocks.lua is loaded only once, into blockTable.
    if (!isTable("blockTable"))
        loadLuaFile(getString("scriptPath") + "/blocks.lua", "blockTable");
    const lua::LuaTable theme = getTable("blockTable").getTable("themes").getTable(name);
    readColour(theme.getTable("color"), m_themeColor);
    readColour(theme.getTable("groundColor"), m_groundColor);
    m_foregroundLayers.clear();
    m_backgroundLayers.clear();
    const lua::LuaTable background = theme.getTable("bgLayers");
    // Reading stops at the first slot that is not a table, so a gap ends the list.
    for (int i = 1; background.isTable(i); ++i)
        m_backgroundLayers.add(readLayer(background.getTable(i), false));
    const lua::LuaTable foreground = theme.getTable("fgLayers");
    for (int i = 1; foreground.isTable(i); ++i)
        m_foregroundLayers.add(readLayer(foreground.getTable(i), true));
}

GameLua::ThemeLayerData* GameLua::themeLayer(float index) {
    // With 3 background and 2 foreground layers, index 4 gives foreground layer 1, while 5 and
    // negative indices give null.
    const int i = Math::saturatedInt(index);
    const int b = m_backgroundLayers.size();
    if (i >= 0 && i < b)
        return &m_backgroundLayers[i];
    if (i >= b && i - b < m_foregroundLayers.size())
        return &m_foregroundLayers[i - b];
    return nullptr;
}

void GameLua::tileLayer(const ThemeLayerData& layer, float u, bool fraction, bool foreground) {
    gr::RenderState2D& state = m_context->getRenderState2D();
    const float s = layer.scale;
    const float w = layer.width;
    state.scale = math::float2(s * m_view.scale, s * m_view.scale);
    // f is the scroll offset within one scaled tile. With w 100, s 2 and u 450, f is 50 and start
    // is -(200+50)/2 = -125, one tile left of the offset so the strip covers the left edge.
    const double f = std::fmod(static_cast<double>(u), static_cast<double>(w * s));
    const float start = static_cast<float>(-(w * s + f) / s);
    const int x0 = Math::saturatedInt(start);
    state.transform[4] = fraction ? start - static_cast<float>(x0) : 0;
    state.transform[5] = -m_view.topLeftY / s;
    // The end is in layer units: the screen width over the total scale, plus the pivot.
    const float end = static_cast<float>(m_context->width()) / (s * m_view.scale) + layer.pivotX;
    // A sprite that is not loaded has no width to step by, a scale of 0 no
    // end, and a step too small for the float to move would never end; a
    // tiny scale would draw without limit.
    if (!(w > 0) || !std::isfinite(start) || !std::isfinite(end))
        return;
    int tiles = 0;
    // Drawing stops at the end or at MAX_LAYER_TILES tiles, whichever comes first.
    for (float x = static_cast<float>(x0); x < end && tiles < GameLimits::MAX_LAYER_TILES; ++tiles) {
        drawSprite(layer.spriteName, x, 0);
        // Foreground steps are cut to whole units.
        const float next = foreground ? std::trunc(x + w) : x + w;
        if (!(next > x))
            break;
        x = next;
    }
}

void GameLua::drawThemeSprites(const ThemeLayerData& layer, float k) {
    gr::RenderState2D& state = m_context->getRenderState2D();
    const float g = m_physicsSimulationScale;
    for (int i = 0; i < layer.sprites.size(); ++i) {
        const ThemeSpriteData& t = layer.sprites[i];
        if (!t.sprite)
            continue;
        state.scale = math::float2(t.scaleX * m_view.scale, t.scaleY * m_view.scale);
        // k is the layer's parallax; positions are divided by the sprite's own scale because
        // state.scale multiplies them back.
        state.transform[4] = -(m_view.topLeftX * k) / t.scaleX;
        state.transform[5] = -m_view.topLeftY / t.scaleY;
        draw2d::setPivot(state, *t.sprite);
        draw2d::setRotation(state, t.angle);
        // Positions are in physics units, scaled by m_physicsSimulationScale.
        t.sprite->draw(m_context, g * t.x / t.scaleX, g * t.y / t.scaleY, draw2d::AT_PIVOT);
    }
}

void GameLua::drawGround() {
    // With no foreground layer, the ground starts at the view's top.
    int y = Math::saturatedInt(-m_view.topLeftY * m_view.scale);
    if (m_foregroundLayers.size() > 0) {
        const ThemeLayerData& first = m_foregroundLayers[0];
        const int g = Math::saturatedInt(first.height - first.pivotY);
        // Otherwise the ground starts at the first foreground layer's bottom, its height less its
        // pivotY, scaled.
        y = Math::saturatedInt((static_cast<float>(g) * first.scale - m_view.topLeftY) * m_view.scale);
    }
    // The theme colours are stored from 0 to 255, hence the division.
    drawRect(m_groundColor[0] / 255, m_groundColor[1] / 255, m_groundColor[2] / 255, 1, 0, static_cast<float>(y),
             static_cast<float>(m_context->width()), static_cast<float>(m_context->height() + 1), false);
}

void GameLua::drawBackground() {
    // The layers' and theme sprites' sheets went with the resources.
    if (!m_resources)
        return;
    m_bgColor = draw2d::background(m_themeColor[0], m_themeColor[1], m_themeColor[2]);
    gr::RenderState2D& state = m_context->getRenderState2D();
    state.transform[4] = -m_view.topLeftX;
    state.transform[5] = -m_view.topLeftY;
    for (int i = 0; i < m_backgroundLayers.size(); ++i) {
        const ThemeLayerData& layer = m_backgroundLayers[i];
        draw2d::setRotation(state, 0);
        if (layer.tiled) {
            tileLayer(layer, m_view.topLeftX * layer.parallax, true, false);
        } else {
            const float s = layer.scale;
            state.scale = math::float2(s * m_view.scale, s * m_view.scale);
            state.transform[4] = layer.position - std::trunc(layer.position);
            state.transform[5] = -m_view.topLeftY / s;
            drawSprite(layer.spriteName, layer.position - m_view.topLeftX * layer.parallax / s, 0);
        }
        // Each background layer's theme sprites are drawn right after it, with the same parallax.
        drawThemeSprites(layer, layer.parallax);
    }
}

void GameLua::drawForegroundNative() {
    if (!m_resources)
        return;
    drawGround();
    for (int i = 0; i < m_foregroundLayers.size(); ++i)
        tileLayer(m_foregroundLayers[i], m_view.topLeftX * m_foregroundLayers[i].parallax, true, true);
}

void GameLua::drawLayer(float index) {
    const ThemeLayerData* layer = themeLayer(index);
    if (!layer || !m_resources)
        return;
    // A background layer is tiled without parallax or fraction; a foreground layer gets the ground
    // drawn first.
    if (Math::saturatedInt(index) < m_backgroundLayers.size()) {
        m_bgColor = draw2d::background(m_themeColor[0], m_themeColor[1], m_themeColor[2]);
        draw2d::setRotation(m_context->getRenderState2D(), 0);
        tileLayer(*layer, m_view.topLeftX, false, false);
    } else {
        drawGround();
        tileLayer(*layer, m_view.topLeftX * layer->parallax, true, true);
    }
    drawThemeSprites(*layer, 1);
}

void GameLua::createThemeSprite(lang::String name, lang::String spriteName, float x, float y, float scaleX,
                                float scaleY, float angle, float layer) {
    ThemeLayerData* l = themeLayer(layer);
    if (!l)
        return;
    // The cap counts the theme sprites of every layer together.
    if (themeSpriteCount(m_backgroundLayers) + themeSpriteCount(m_foregroundLayers) >= GameLimits::MAX_THEME_SPRITES)
        lang::throwError(lua::LuaException(lang::Format(
            "createThemeSprite {0}: a level holds at most {1} theme sprites", name, GameLimits::MAX_THEME_SPRITES)));
    l->sprites.add(ThemeSpriteData{findSprite(spriteName), x, y, scaleX, scaleY, angle, name});
    // Only the first sprite of a name is indexed, so modifyThemeSprite and removeThemeSprite reach
    // that one.
    if (!l->spriteIndex.containsKey(name))
        l->spriteIndex[name] = l->sprites.size() - 1;
}

void GameLua::modifyThemeSprite(lang::String name, float x, float y, float scaleX, float scaleY, float angle,
                                float layer) {
    ThemeLayerData* l = themeLayer(layer);
    if (!l || !l->spriteIndex.containsKey(name))
        return;
    ThemeSpriteData& t = l->sprites[l->spriteIndex.get(name)];
    t.x = x;
    t.y = y;
    t.scaleX = scaleX;
    t.scaleY = scaleY;
    t.angle = angle;
}

void GameLua::removeThemeSprite(lang::String name, float layer) {
    ThemeLayerData* l = themeLayer(layer);
    if (!l || !l->spriteIndex.containsKey(name))
        return;
    // The sprites after it move up a place, so their indices change.
    l->sprites.remove(l->spriteIndex.get(name));
    // The whole index is rebuilt, so a later duplicate of the removed name becomes reachable.
    indexSprites(*l);
}

} // namespace gamecore

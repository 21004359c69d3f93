/*
 * Drawing calls for the scripts. Each is a thin wrapper that turns float arguments into integers
 * with Math::saturatedInt and passes them on to the graphics context, its 2D render state, the
 * resources or the particle system. Screen-space drawing resets the render state first. World
 * drawing keeps whatever setRenderState put there. Colour ranges differ: drawRect takes channels
 * from 0 to 1, while drawLine2D takes them already as 0 to 255.
 */
#include <GameLua.h>

#include "Draw2D.h"

#include <Particles.h>

#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>

#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/RenderState2D.h>
#include <gr/Texture.h>
#include <lang/Math.h>
#include <lua/LuaState.h>


using lang::Math;


// Replacing the state with a default one drops any transform, scale, rotation or pivot that
// setRenderState set.
void GameLua::resetRenderState() { m_context->getRenderState2D() = gr::RenderState2D(); }

void GameLua::setBGColor(float r, float g, float b) { m_bgColor = draw2d::background(r, g, b); }

void GameLua::drawRect(float r, float g, float b, float a, float x0, float y0, float x1, float y1, bool world) {
    // Channels from 0 to 1 are scaled by 255, and pack takes alpha first.
    const unsigned colour = draw2d::pack(Math::saturatedInt(a * 255), Math::saturatedInt(r * 255),
                                          Math::saturatedInt(g * 255), Math::saturatedInt(b * 255));
    // World rectangles are drawn under the current render state; screen rectangles under the
    // default one.
    if (!world)
        resetRenderState();
    // The corners become a position and a size: (10,20) to (50,30) fills 40 by 10 starting at
    // (10,20).
    m_context->fillRect2D(colour, Math::saturatedInt(x0), Math::saturatedInt(y0), Math::saturatedInt(x1 - x0),
                          Math::saturatedInt(y1 - y0));
}

void GameLua::drawLine2D(float x0, float y0, float x1, float y1, float width, float r, float g, float b, float a) {
    // Unlike drawRect, the channels are not scaled, so scripts pass them from 0 to 255.
    const unsigned colour =
        draw2d::pack(Math::saturatedInt(a), Math::saturatedInt(r), Math::saturatedInt(g), Math::saturatedInt(b));
    m_context->drawLine2D(colour, Math::saturatedInt(x0), Math::saturatedInt(y0), Math::saturatedInt(x1),
                          Math::saturatedInt(y1), Math::saturatedInt(width));
}

// The last argument is ignored; the render state is always reset.
void GameLua::drawTexturedRect(lang::String name, float x0, float y0, float x1, float y1, bool) {
    resetRenderState();
    const game::Sprite* sprite = m_resources->getSprite(name);
    gr::Image* image = sprite ? sprite->getSheet()->getImage() : nullptr;
    const gr::Texture* texture = image ? image->getTexture() : nullptr;
    // An unknown sprite, a sheet without an image or an image without a texture draws nothing.
    if (!texture)
        return;
    // The sheet's texture, shifted with the camera.
    const math::float4 mapping(static_cast<float>(texture->width()), static_cast<float>(texture->height()),
                               m_topLeftX - static_cast<float>(sprite->getPositionInSheetX()),
                               m_topLeftY - static_cast<float>(sprite->getPositionInSheetY()));
    m_context->texturizeRect2D(image, mapping, Math::saturatedInt(x0), Math::saturatedInt(y0),
                               Math::saturatedInt(x1 - x0), Math::saturatedInt(y1 - y0));
}

// Reads up to seven numbers from the script stack. Arguments 1 and 2 set transform entries 4 and
// 5, 3 and 4 the scale, 5 the rotation, and 6 and 7 the pivot. A group is set only when all its
// arguments are given, and the rest of the state is kept. Nothing is returned to the script.
int GameLua::setRenderState(lua::LuaState* state) {
    const int n = state->top();
    gr::RenderState2D& s = m_context->getRenderState2D();
    if (n >= 2) {
        s.transform[4] = state->toNumber(1);
        s.transform[5] = state->toNumber(2);
    }
    if (n >= 4)
        s.scale = math::float2(state->toNumber(3), state->toNumber(4));
    if (n >= 5)
        draw2d::setRotation(s, state->toNumber(5));
    if (n >= 7)
        s.pivot = math::float2(state->toNumber(6), state->toNumber(7));
    return 0;
}

void GameLua::drawSome(lang::String) {}

void GameLua::drawParticles() { m_particles->draw(m_context, false); }

void GameLua::clearParticles() { m_particles->clearAll(); }

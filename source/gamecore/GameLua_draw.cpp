/*
 * Draws the game world in layers and provides the drawing calls that scripts use. drawGame sets
 * the world transform from the view, then draws in order: static objects behind, moving objects
 * behind, trajectory trails, projectiles, objects in front and the in-game particles. Each later
 * layer covers the earlier ones. placeObject and drawObject share the context's single 2D render
 * state, so every draw inherits the rotation, pivot and transform left by the one before it. The
 * script calls below drawGame reset or overwrite that same state.
 */
#include "GameLua.h"

#include "Draw2D.h"
#include "PhysicsRecords.h"

#include "MaskedImage.h"
#include "Particles.h"

#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/RenderState2D.h>
#include <gr/Texture.h>
#include <lang/Math.h>
#include <lua/LuaState.h>

namespace gamecore {

using lang::Math;

namespace {

// Pixels per world unit.
const float PIXELS_PER_UNIT = 20;

// The trail sprites take turns along each trajectory.
const char* const TRAIL_SPRITES[] = {"TRAIL_WHITE_1", "TRAIL_WHITE_2", "TRAIL_WHITE_3"};

// Objects at this z-order or above are drawn in front of everything else.
const float FRONT_Z_ORDER = 5;

} // namespace

// Sets only rotation and pivot; the position is passed separately, either to the sprite's draw or
// to the masked batch.
void GameLua::placeObject(const RenderObjectData& object) {
    gr::RenderState2D& state = m_context->getRenderState2D();
    draw2d::setRotation(state, object.renderAngle);
    draw2d::setPivot(state, *object.sprite);
}

// World coordinates are scaled to pixels here, so renderX 3 at 20 pixels per unit draws at x 60.
void GameLua::drawObject(const RenderObjectData& object, float pixelsPerUnit) {
    placeObject(object);
    object.sprite->draw(m_context, pixelsPerUnit * object.renderX, pixelsPerUnit * object.renderY, draw2d::AT_PIVOT);
}

// The scale grows with zoom while the view offset shrinks by it; drawGame pairs zoom 2 with half
// the pixels per unit.
void GameLua::setWorldTransform(float zoom) {
    gr::RenderState2D& state = m_context->getRenderState2D();
    state.scale = math::float2(zoom * m_view.scale, zoom * m_view.scale);
    state.transform[4] = -m_view.topLeftX / zoom;
    state.transform[5] = -m_view.topLeftY / zoom;
}

// Without resources the sprites no longer exist, so nothing is drawn at all, particles included.
void GameLua::drawGame() {
    using Objects = lang::HashtableIterator<lang::String, RenderObjectData*>;
    // The objects' sprites went with the resources.
    if (!m_resources)
        return;
    setWorldTransform(1);

    // Static objects behind, the masked ones through the batch.
    for (Objects i(m_renderObjects); i.valid(); i.next()) {
        const RenderObjectData& o = *i.value();
        // Only massless objects behind the front z-order belong to this layer.
        if (!o.sprite || !massless(o) || !(o.zOrder < FRONT_Z_ORDER))
            continue;
        if (o.maskImage) {
            placeObject(o);
            // The rotation and pivot are set before queuing, so the batch gets each object's own
            // placement.
            m_maskedImage->add(PIXELS_PER_UNIT * o.renderX, PIXELS_PER_UNIT * o.renderY, o.maskImage, o.sprite.get());
        } else {
            drawObject(o, PIXELS_PER_UNIT);
        }
    }
    // The batch is drawn after the loop, so masked static objects cover the unmasked ones drawn
    // during it.
    m_maskedImage->render();

    // Moving objects behind.
    for (Objects i(m_renderObjects); i.valid(); i.next()) {
        const RenderObjectData& o = *i.value();
        // Bodies with mass that are neither projectiles nor drawn with them; those wait until
        // after the trails.
        if (o.sprite && !massless(o) && !o.isKivo && !o.drawnWithKivos && o.zOrder < FRONT_Z_ORDER)
            drawObject(o, PIXELS_PER_UNIT);
    }

    // The trajectories, in world pixels.
    draw2d::setRotation(m_context->getRenderState2D(), 0);
    // The trail sprite cycles by point index, so point 4 uses TRAIL_WHITE_2. The rotation was
    // reset just above so trails don't inherit the last object's angle.
    for (int k = 0; k < TRAJECTORY_LISTS; ++k) {
        const lang::Array<math::float2>& points = m_trajectoryPoints[k];
        for (int i = 0; i < points.size(); ++i)
            drawSprite(TRAIL_SPRITES[i % 3], points[i].x, points[i].y);
        const lang::Array<math::float2>& puffs = m_trajectoryPuffs[k];
        for (int i = 0; i < puffs.size(); ++i)
            drawSprite("KIVO_SPECIAL", puffs[i].x, puffs[i].y);
    }

    // The projectiles and what goes with them.
    for (Objects i(m_renderObjects); i.valid(); i.next()) {
        const RenderObjectData& o = *i.value();
        // Drawn after the trails so that projectiles cover their own trajectories.
        if (o.sprite && (o.isKivo || o.drawnWithKivos) && o.zOrder < FRONT_Z_ORDER)
            drawObject(o, PIXELS_PER_UNIT);
    }

    // In front. An object that passes the immovable ones is drawn twice as
    // large with its pivot on the same screen point.
    for (Objects i(m_renderObjects); i.valid(); i.next()) {
        const RenderObjectData& o = *i.value();
        // Every sprite at or above the front z-order is drawn here, whether it has mass or not.
        if (!o.sprite || !(o.zOrder >= FRONT_Z_ORDER))
            continue;
        if (o.passesImmovable) {
            setWorldTransform(2);
            drawObject(o, PIXELS_PER_UNIT / 2);
            // Restored at once so the next front object uses the normal transform.
            setWorldTransform(1);
        } else {
            drawObject(o, PIXELS_PER_UNIT);
        }
    }

    // The flag matches the one update passes for in-game particles; drawParticles draws the menu
    // ones with false.
    m_particles->draw(m_context, true);
}

// A default-constructed state, so later draws use screen coordinates with no scale, rotation or
// pivot.
void GameLua::resetRenderState() { m_context->getRenderState2D() = gr::RenderState2D(); }

void GameLua::drawSprite(const lang::String& name, float x, float y) {
    m_resources->drawSprite(name, x, y, draw2d::AT_PIVOT);
}

void GameLua::setBGColor(float r, float g, float b) { m_bgColor = draw2d::background(r, g, b); }

// Colour components run 0 to 1 and are scaled to 0 to 255. When world is false the state is reset
// so the coordinates are screen pixels. The rectangle is given by two corners and converted to
// origin plus size.
void GameLua::drawRect(float r, float g, float b, float a, float x0, float y0, float x1, float y1, bool world) {
    const unsigned colour = draw2d::pack(Math::saturatedInt(a * 255), Math::saturatedInt(r * 255),
                                         Math::saturatedInt(g * 255), Math::saturatedInt(b * 255));
    if (!world)
        resetRenderState();
    m_context->fillRect2D(colour, Math::saturatedInt(x0), Math::saturatedInt(y0), Math::saturatedInt(x1 - x0),
                          Math::saturatedInt(y1 - y0));
}

// Unlike drawRect, the components are taken as 0 to 255 already, and the current render state is
// kept.
void GameLua::drawLine2D(float x0, float y0, float x1, float y1, float width, float r, float g, float b, float a) {
    const unsigned colour =
        draw2d::pack(Math::saturatedInt(a), Math::saturatedInt(r), Math::saturatedInt(g), Math::saturatedInt(b));
    m_context->drawLine2D(colour, Math::saturatedInt(x0), Math::saturatedInt(y0), Math::saturatedInt(x1),
                          Math::saturatedInt(y1), Math::saturatedInt(width));
}

// Draws in screen space and returns without drawing if the sprite, its image or its texture is
// missing. The final flag is ignored.
void GameLua::drawTexturedRect(lang::String name, float x0, float y0, float x1, float y1, bool) {
    resetRenderState();
    const game::Sprite* sprite = findSprite(name);
    gr::Image* image = sprite ? sprite->getSheet()->getImage() : nullptr;
    const gr::Texture* texture = image ? image->getTexture() : nullptr;
    if (!texture)
        return;
    // The sheet's texture, shifted with the camera.
    const math::float4 mapping(static_cast<float>(texture->width()), static_cast<float>(texture->height()),
                               m_view.topLeftX - static_cast<float>(sprite->getPositionInSheetX()),
                               m_view.topLeftY - static_cast<float>(sprite->getPositionInSheetY()));
    m_context->texturizeRect2D(image, mapping, Math::saturatedInt(x0), Math::saturatedInt(y0),
                               Math::saturatedInt(x1 - x0), Math::saturatedInt(y1 - y0));
}

// The number of arguments selects what is set: 2 sets translation, 4 adds scale, 5 adds rotation
// and 7 adds pivot. With 3 arguments only the translation is set and the third is ignored. Nothing
// is returned to the script.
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

// Draws the particles that update advances when menu particles are enabled.
void GameLua::drawParticles() { m_particles->draw(m_context, false); }

void GameLua::clearParticles() { m_particles->clearAll(); }

} // namespace gamecore

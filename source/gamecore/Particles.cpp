/*
 * Keeps the script-born particle effects in two lists: a regular one and a weather one. The
 * constructor publishes three methods and the object's table to the scripts. addParticles shrinks
 * the asked amount by the list's limits, then fetches the effect through system(), which reads it
 * from the game table once and keeps an owned copy, and births randomised particles whose sprites
 * come from findSprite(). update() ages and moves each list in place, compacting the survivors.
 * draw() sets the render state for each particle before drawing its sprite. After dropResources()
 * no sprite is found.
 */
#include "Particles.h"

#include "Draw2D.h"

#include "WorldView.h"

#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <gr/RenderState2D.h>
#include <lang/Math.h>
#include <lua/LuaTable.h>
#include <math/RandomUtil.h>

#include <algorithm>
#include <cmath>

namespace gamecore {

namespace {

// The weather list's limits, which the scripts do not change.
const int WEATHER_SOFT_LIMIT = 40;
// Above this the amount is cut so the weather list ends at exactly this size.
const int WEATHER_HARD_LIMIT = 125;

using math::RandomUtil;

// low + r (high - low), with one random draw.
float between(float low, float high) { return low + RandomUtil::random() * (high - low); }

} // namespace

Particles::Particles(lua::LuaState* state, const lua::LuaTable& gameTable, const WorldView* view,
                     game::Resources* resources)
    : lua::LuaObject(state), m_gameTable(gameTable), m_view(view), m_resources(resources) {
    // The script names match the C++ method names.
    registerMethod("addParticles", this, &Particles::addParticles);
    registerMethod("setSoftLimit", this, &Particles::setSoftLimit);
    registerMethod("setHardLimit", this, &Particles::setHardLimit);
    state->globals().setTable("particles", *this);
}

Particles::~Particles() {
    // The definitions are owned here; the particles point into them, so both lists must be gone or
    // unused once these are deleted.
    for (lang::HashtableIterator<lang::String, ParticleSystemData*> i(m_systems); i.valid(); i.next())
        delete i.value();
}

void Particles::setSoftLimit(float limit, float factor) {
    m_softLimit = lang::Math::saturatedInt(limit);
    m_softLimitFactor = factor;
}

void Particles::setHardLimit(float limit) { m_hardLimit = lang::Math::saturatedInt(limit); }

void Particles::clearAll() {
    m_particles.clear();
    m_weatherParticles.clear();
}

void Particles::dropResources() {
    m_resources = nullptr;
    clearAll();
}

const ParticleSystemData& Particles::system(const lang::String& name) {
    // Cached by name, and each definition lives on the heap, so a particle's system pointer stays
    // valid for the object's life.
    if (ParticleSystemData* known = m_systems.get(name))
        return *known;
    // Any missing table in the chain throws before anything is stored, so a failed read caches
    // nothing.
    const lua::LuaTable effect = m_gameTable.getTable("particleTable").getTable("particles").getTable(name);
    ParticleSystemData d;
    d.name = name;
    d.gravityX = effect.getNumber("gravityX");
    d.gravityY = effect.getNumber("gravityY");
    d.minVelX = effect.getNumber("minVelX");
    d.maxVelX = effect.getNumber("maxVelX");
    d.minVelY = effect.getNumber("minVelY");
    d.maxVelY = effect.getNumber("maxVelY");
    d.minAngleVel = effect.getNumber("minAngleVel");
    d.maxAngleVel = effect.getNumber("maxAngleVel");
    d.minScaleBegin = effect.getNumber("minScaleBegin");
    d.maxScaleBegin = effect.getNumber("maxScaleBegin");
    d.minScaleEnd = effect.getNumber("minScaleEnd");
    d.maxScaleEnd = effect.getNumber("maxScaleEnd");
    d.lifeTime = effect.getNumber("lifeTime");
    d.sheet = effect.getString("sheet");
    // Optional keys leave the defaults: birth position randomised, emitter angles 0 to 360
    // degrees.
    if (effect.isBoolean("randomizeBirthPosition"))
        d.randomizeBirthPosition = effect.getBoolean("randomizeBirthPosition");
    // Both emitter angles must be numbers; one alone is ignored.
    if (effect.isNumber("angleMinEmitter") && effect.isNumber("angleMaxEmitter")) {
        d.angleMinEmitter = effect.getNumber("angleMinEmitter");
        d.angleMaxEmitter = effect.getNumber("angleMaxEmitter");
    }
    if (effect.isString("animation"))
        d.animated = effect.getString("animation") == "lifeTime";
    const lua::LuaTable sprites = effect.getTable("sprites");
    const int count = sprites.size();
    // Lua arrays run from 1.
    for (int i = 1; i <= count; ++i)
        d.spriteNames.add(sprites.getString(i));
    ParticleSystemData* stored = new ParticleSystemData(d);
    m_systems[name] = stored;
    return *stored;
}

game::Sprite* Particles::findSprite(const ParticleSystemData& system, int index) const {
    // An out-of-range index, or resources already dropped, gives a null sprite; such a particle
    // still lives but is skipped when drawn.
    if (index < 0 || index >= system.spriteNames.size() || !m_resources)
        return nullptr;
    const game::SpriteSheet* sheet = m_resources->getSpriteSheet(system.sheet);
    return sheet ? sheet->getSprite(system.spriteNames[index]) : nullptr;
}

void Particles::addParticles(lang::String name, float amount, float x, float y, float width, float height, float angle,
                             bool noLimit, bool weather) {
    lang::Array<ParticleData>& list = weather ? m_weatherParticles : m_particles;
    if (!noLimit) {
        const float n = static_cast<float>(list.size());
        const float soft = static_cast<float>(weather ? WEATHER_SOFT_LIMIT : m_softLimit);
        const float hard = static_cast<float>(weather ? WEATHER_HARD_LIMIT : m_hardLimit);
        // With 120 regular particles, limits 40 and 125 and factor 0.5, an amount of 20 becomes
        // 10. Then 130 is above 125, so it becomes 5. With 130 particles already, the amount goes
        // negative and nothing is born.
        if (amount + n > soft)
            amount *= m_softLimitFactor;
        if (amount + n > hard)
            amount = hard - n;
        if (amount <= 0)
            return;
    }
    const ParticleSystemData& s = system(name);
    const float c = std::cos(angle);
    const float sn = std::sin(angle);
    // Emitter angles are defined in degrees and turned to radians here.
    const float degrees = lang::Math::PI * (1.0f / 180.0f);
    // A fractional amount counts whole: 2.5 births 3, for made = 0, 1 and 2. MAX_PARTICLES stops
    // the loop whatever the amount.
    for (int made = 0; static_cast<float>(made) < amount && list.size() < MAX_PARTICLES; ++made) {
        ParticleData p;
        p.system = &s;
        p.x = x;
        p.y = y;
        if (s.randomizeBirthPosition) {
            // A random offset within the rectangle, centred on (x, y), is then rotated by angle
            // about that centre.
            const float dx = static_cast<float>((static_cast<double>(RandomUtil::random()) - 0.5) * width);
            const float dy = static_cast<float>((static_cast<double>(RandomUtil::random()) - 0.5) * height);
            p.x = x + dx * c - dy * sn;
            p.y = y + dx * sn + dy * c;
        }
        p.velocityX = between(s.minVelX, s.maxVelX);
        p.velocityY = between(s.minVelY, s.maxVelY);
        p.angle = between(s.angleMinEmitter, s.angleMaxEmitter) * degrees;
        p.angularVelocity = between(s.minAngleVel, s.maxAngleVel);
        p.scaleBegin = between(s.minScaleBegin, s.maxScaleBegin);
        p.scaleEnd = between(s.minScaleEnd, s.maxScaleEnd);
        p.scale = p.scaleBegin;
        p.lifeTime = s.lifeTime;
        int index = 0;
        if (!s.animated) {
            const int count = s.spriteNames.size();
            // The min keeps the index below count if the product reaches it. With no sprite names
            // it gives -1, and findSprite() returns null.
            index = std::min(lang::Math::saturatedInt(RandomUtil::random() * static_cast<float>(count)), count - 1);
        }
        p.sprite = findSprite(s, index);
        list.add(p);
    }
}

void Particles::update(float dt, bool drop) {
    updateWeather(dt, drop);
    update(m_particles, dt, drop);
}

void Particles::updateWeather(float dt, bool drop) { update(m_weatherParticles, dt, drop); }

void Particles::update(lang::Array<ParticleData>& list, float dt, bool drop) const {
    // The survivors move down over the removed ones, keeping birth order.
    int kept = 0;
    const int n = list.size();
    for (int i = 0; i < n; ++i) {
        ParticleData& p = list[i];
        p.age += dt;
        // The check uses the age after adding dt, so a particle is removed before it moves on the
        // frame it expires. drop removes any particle with positive y.
        if (p.age > p.lifeTime || (drop && p.y > 0))
            continue;
        const ParticleSystemData& s = *p.system;
        p.velocityX += s.gravityX * dt;
        p.velocityY += s.gravityY * dt;
        p.x += p.velocityX * dt;
        p.y += p.velocityY * dt;
        p.angle += p.angularVelocity * dt;
        const float life = p.age / p.lifeTime;
        p.scale = p.scaleBegin + life * (p.scaleEnd - p.scaleBegin);
        const int frames = s.spriteNames.size();
        if (s.animated && frames > 0) {
            // Frames run from 1 to frames over the lifetime. With 4 names and life 0.3, ceil(1.2)
            // gives frame 2, which is sprite index 1. Life 0 is held at frame 1, and life 1 or
            // more at frame 4.
            const float f = std::ceil(life * static_cast<float>(frames));
            const int frame = f >= static_cast<float>(frames) ? frames : f >= 1 ? static_cast<int>(f) : 1;
            // The sprite is looked up again only when the frame changes.
            if (frame != p.frame) {
                p.sprite = findSprite(s, frame - 1);
                p.frame = frame;
            }
        }
        // A particle is copied only once an earlier one has been removed.
        if (kept != i)
            list[kept] = p;
        ++kept;
    }
    // Trims the tail that the survivors left behind.
    list.resize(kept);
}

void Particles::draw(gr::Context* context, bool worldSpace) {
    draw(context, m_particles, worldSpace);
    // Weather particles are drawn only in world space.
    if (worldSpace)
        draw(context, m_weatherParticles, worldSpace);
}

void Particles::draw(gr::Context* context, const lang::Array<ParticleData>& list, bool worldSpace) const {
    gr::RenderState2D& state = context->getRenderState2D();
    const float worldScale = m_view->scale;
    for (int i = 0; i < list.size(); ++i) {
        const ParticleData& p = list[i];
        const float s = p.scale;
        // The drawing position is divided by the scale.
        if (!p.sprite || s == 0 || !std::isfinite(s))
            continue;
        draw2d::setRotation(state, p.angle);
        if (worldSpace) {
            // Both the translation and the drawing position are divided by s: with s = 2 and
            // topLeftX = 100, the translation becomes -50 and a particle at x = 300 is drawn at
            // 150, both at the particle's own scale.
            state.scale = math::float2(worldScale * s, worldScale * s);
            state.transform[4] = -m_view->topLeftX / s;
            state.transform[5] = -m_view->topLeftY / s;
        } else {
            // In screen space the translation already in the render state is kept, and only the
            // scale changes.
            state.scale = math::float2(s, s);
        }
        draw2d::setPivot(state, *p.sprite);
        p.sprite->draw(context, p.x / s, p.y / s, draw2d::AT_PIVOT);
    }
}

} // namespace gamecore

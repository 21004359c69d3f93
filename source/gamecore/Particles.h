#pragma once

#include <game/SpriteRef.h>
#include <lang/Array.h>
#include <lang/Hashtable.h>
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

struct WorldView;

// One effect as the game data defines it in particleTable.particles, read
// once per name. Velocities in drawing units per second, angles in radians
// per second, emitter angles in degrees, the lifetime in seconds.
struct ParticleSystemData {
    lang::String name;
    lang::Array<lang::String> spriteNames;
    lang::String sheet;
    // The frames step through spriteNames over the lifetime ("animation" =
    // "lifeTime"); otherwise each particle takes one at random.
    bool animated = false;
    bool randomizeBirthPosition = true;
    float minVelX = 0, maxVelX = 0, minVelY = 0, maxVelY = 0;
    float minAngleVel = 0, maxAngleVel = 0;
    float minScaleBegin = 0, maxScaleBegin = 0, minScaleEnd = 0, maxScaleEnd = 0;
    float lifeTime = 0;
    float gravityX = 0, gravityY = 0;
    float angleMinEmitter = 0, angleMaxEmitter = 360;
};

// One live particle. Its sprite, of a sheet of the resources object, lives
// as long as the particle; null when the sheet or the name is not loaded.
struct ParticleData {
    const ParticleSystemData* system = nullptr;
    game::SpriteRef sprite;
    float x = 0, y = 0;
    float velocityX = 0, velocityY = 0;
    float angle = 0;
    float angularVelocity = 0;
    float scaleBegin = 0, scaleEnd = 0, scale = 0;
    float age = 0;
    float lifeTime = 0;
    // From 1, into the system's sprite names.
    int frame = 1;
};

// The game's particle effects, born in bursts by the scripts through the
// global "particles" and advanced and drawn by the game object. Two lists in
// birth order: the regular one, whose limits the scripts set, and the
// weather one, drawn only in world space. Positions are in the game's
// drawing units (world pixels). Main thread only.
class Particles : public lua::LuaObject {
public:
    // No list grows past this many particles, whatever a call asks.
    static constexpr int MAX_PARTICLES = 65536;

    // Publishes "addParticles", "setSoftLimit" and "setHardLimit" and stores
    // the object's table as the global "particles". The effects are defined
    // in gameTable.particleTable.particles; the weather list is drawn through
    // the view. The view and the resources must outlive the particles.
    Particles(lua::LuaState* state, const lua::LuaTable& gameTable, const WorldView* view, game::Resources* resources);
    ~Particles() override;

    // Births up to amount particles of the effect (a fraction counts whole)
    // in the rectangle of width x height centred on (x, y), turned by angle
    // (radians), into the weather list or the regular one. Unless noLimit,
    // the list's limits first shrink the amount. An effect is read from the
    // game table's particleTable.particles[name] at its first use; a missing
    // table or key throws the table's lua::LuaException and nothing is born.
    void addParticles(lang::String name, float amount, float x, float y, float width, float height, float angle,
                      bool noLimit, bool weather);
    // Of the regular list; the factor that an amount above the soft limit is
    // multiplied by applies to both lists.
    void setSoftLimit(float limit, float factor);
    void setHardLimit(float limit);

    // Ages, moves and animates both lists by dt seconds, the weather list
    // first, removing the particles past their lifetime and, with drop, those
    // below y = 0.
    void update(float dt, bool drop);
    void updateWeather(float dt, bool drop);

    // Draws the regular list, then in world space (the view's scale and
    // top-left corner) the weather list too; otherwise in the
    // render state's translation. Leaves the 2D render state as the last
    // particle set it. Particles without a sprite or without a finite, non-zero
    // scale are skipped.
    void draw(gr::Context* context, bool worldSpace);

    // Empties both lists; the definitions and the limits stay.
    void clearAll();

    // Forgets the resources, which are about to go, and the particles, whose
    // sprites go with them: particles born from now on find no sprite and
    // are not drawn.
    void dropResources();

    const lang::Array<ParticleData>& regular() const { return m_particles; }
    const lang::Array<ParticleData>& weather() const { return m_weatherParticles; }
    int softLimit() const { return m_softLimit; }
    int hardLimit() const { return m_hardLimit; }
    float softLimitFactor() const { return m_softLimitFactor; }

private:
    lua::LuaTable m_gameTable;
    const WorldView* m_view;
    game::Resources* m_resources;
    lang::Array<ParticleData> m_particles;
    lang::Array<ParticleData> m_weatherParticles;
    // Owned.
    lang::Hashtable<lang::String, ParticleSystemData*> m_systems;
    float m_softLimitFactor = 0.5f;
    int m_softLimit = 40;
    int m_hardLimit = 125;

    const ParticleSystemData& system(const lang::String& name);
    game::Sprite* findSprite(const ParticleSystemData& system, int index) const;
    void update(lang::Array<ParticleData>& list, float dt, bool drop) const;
    void draw(gr::Context* context, const lang::Array<ParticleData>& list, bool worldSpace) const;
};

} // namespace gamecore

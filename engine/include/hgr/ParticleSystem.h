#pragma once

#include <gr/Primitive.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <hgr/Visual.h>
#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/Domain.h>
#include <math/float3.h>
#include <math/float3x3.h>

namespace io {
class InputStream;
} // namespace io

namespace hgr {

class ResourceManager;

// A particle effect described by a property file, drawn as one textured quad
// per particle. Nothing here emits or moves particles: whatever does fills
// emissions() within the description's limits (at most systemMaxEmissions
// emissions of at most emissionMaxParticles particles, each particle's frame
// below textureFrames), and render draws what it finds. The OpenGL ES 1.1
// device (platform 1) has no renderer, so there nothing is drawn.
class ParticleSystem : public Visual {
public:
    enum KillType { KILLTYPE_NONE = 0, KILLTYPE_OLDEST = 1, KILLTYPE_RANDOM = 2, KILLTYPE_UNSET = 3 };
    enum ViewType { VIEWTYPE_CAMERAUP = 0, VIEWTYPE_WORLDUP = 1, VIEWTYPE_UNSET = 2 };
    enum AnimationType {
        ANIMATIONTYPE_LOOP = 0,
        ANIMATIONTYPE_LIFE = 1,
        ANIMATIONTYPE_RANDOM = 2,
        ANIMATIONTYPE_UNSET = 3
    };

    // What a description file says, shared by every copy of the system loaded
    // from it.
    class Description : public lang::Object {
    public:
        static constexpr int MAX_COUNT = 10922;

        int systemMaxEmissions = 0;
        math::Domain systemRate;
        math::Domain systemStopTime;
        math::Domain systemLifeTime;
        int emissionMaxParticles = 0;
        math::Domain emissionRate;
        math::Domain emissionStopTime;
        math::Domain emissionLifeTime;
        math::Domain emissionPosition;
        math::Domain particleLifeTime;
        math::Domain particleStartVelocity;
        math::Domain particleStartPosition;
        math::Domain particleStartSize;
        math::Domain particleEndSize;
        math::Domain particleStartAlpha;
        math::Domain particleEndAlpha;
        math::Domain particleStartColor;
        math::Domain particleEndColor;
        math::Domain particleSpriteElasticity;
        math::Domain particleSpriteRotation;
        math::Domain particleSpriteStartRotationSpeed;
        math::Domain particleSpriteEndRotationSpeed;
        float gravity = 0;
        math::float3 wind = math::float3(0, 0, 0);
        float textureFrameRate = 0;
        int textureFrames = 0;
        lang::String textureName;
        lang::String shaderName;
        lang::Ptr<gr::Texture> texture;
        lang::Ptr<gr::Shader> shader;
        AnimationType textureAnimation = ANIMATIONTYPE_UNSET;
        ViewType particleView = VIEWTYPE_UNSET;
        KillType emissionLimitKill = KILLTYPE_NONE;
        KillType systemLimitKill = KILLTYPE_UNSET;
        bool particleUpdateAlways = false;
        bool particleAlignedToUserNormal = false;
        math::float3 particleUserNormal = math::float3(0, 1, 0);
        // Side of one texture-frame cell, and each frame's cell origin (u, v).
        float frameUVSize = 0;
        lang::Array<float> frameUV;

        // Reads every key of the description text in in. Throws io::IOException
        // naming the stream and the key at fault.
        void read(io::InputStream* in);
        // Throws io::IOException naming fileName at the first value out of
        // range or combination not allowed.
        void check(const lang::String& fileName) const;
    };

    // One particle as the renderers read it.
    struct Particle {
        // Radians, added to the view's roll.
        float rotation;
        // 0: a square; otherwise the quad is stretched along velocity by this factor.
        float elasticity;
        // Edge length of the quad.
        float size;
        // Red, green and blue, then opacity, each 0 to 1.
        math::float3 color;
        float alpha;
        // Index into the description's frame table.
        int frame;
        math::float3 velocity;
        math::float3 position;
        // Columns 0 and 1 span the quad, column 2 is its normal (when aligned to the user normal).
        math::float3x3 basis;
    };

    struct Emission {
        lang::Array<Particle> particles;
    };

    // Loads fileName (see load). Throws what load throws.
    ParticleSystem(gr::Context* context, const lang::String& fileName, ResourceManager* resources,
                   const lang::String& textureFolder, const lang::String& shaderFolder);
    // Shares other's description; starts restarted, without a primitive.
    ParticleSystem(const ParticleSystem& other);
    ParticleSystem& operator=(const ParticleSystem&) = delete;
    ~ParticleSystem() override;

    // Reads and checks the description, then asks resources (or, when null,
    // the installed manager) for the texture textureName in textureFolder and
    // the shader shaderName in shaderFolder; an empty folder means the
    // description's own. Throws io::IOException for file and description
    // errors and passes the manager's exceptions.
    void load(gr::Context* context, const lang::String& fileName, ResourceManager* resources,
              const lang::String& textureFolder, const lang::String& shaderFolder);
    // Pre-sizes the emission and particle storage and builds the frame table.
    void refreshCachedValues();
    // Empties the emissions and draws fresh stop and life times.
    void restart();

    ParticleSystem* clone() const override;
    // Draws through the renderer of the context's platform when the shader's
    // priority is priority and there are emissions.
    void render(gr::Context* context, Camera* camera, int priority) override;
    void getShaders(lang::Array<gr::Shader*>& shaders) override;
    // A particle system keeps the bound that contains everything.
    void computeBound() override {}

    // The renderers make their primitive on first use, sized for every
    // particle the description allows, and refill it on each call; the
    // context's failure to make it passes.
    // Positions in camera space as 16-bit integers, indexed quads: more than
    // 65535 indices (systemMaxEmissions x emissionMaxParticles x 6) cannot be
    // made.
    void renderN3D(gr::Context* context, Camera* camera);
    // Positions in normalised device coordinates, with colours.
    void renderGLES2(gr::Context* context, Camera* camera);
    // Positions in screen pixels, with colours.
    void renderDX(gr::Context* context, Camera* camera);

    Description* description() const { return m_desc; }
    lang::Array<Emission>& emissions() { return m_emissions; }
    // 0 after each call of render that reached a renderer.
    float sinceRender() const { return m_sinceRender; }
    float systemStopTime() const { return m_systemStopTime; }
    float systemLifeTime() const { return m_systemLifeTime; }
    const math::float3x3& userNormalBasis() const { return m_userNormalBasis; }
    // Made by the first drawing call.
    gr::Primitive* primitive() const { return m_primitive; }

private:
    // What renderGLES2 and renderDX differ in.
    enum ScreenSpace { SCREENSPACE_NDC, SCREENSPACE_PIXELS };
    void renderProjected(gr::Context* context, Camera* camera, ScreenSpace space);

    lang::Ptr<Description> m_desc;
    lang::Array<Emission> m_emissions;
    float m_sinceRender;
    float m_systemStopTime;
    float m_systemLifeTime;
    math::float3x3 m_userNormalBasis;
    lang::Ptr<gr::Primitive> m_primitive;
};

} // namespace hgr

#pragma once

#include <lang/Object.h>
#include <lang/String.h>

namespace gr {
class CubeTexture;
class Shader;
class Texture;
} // namespace gr

namespace hgr {

class ParticleSystem;

// Where the scene graph gets its shaders, textures and particle systems.
// Pointers handed out are plain: the manager keeps cached objects alive and a
// caller that keeps one adds its own reference.
class ResourceManager : public lang::Object {
public:
    // flags go to the render device unchanged.
    virtual gr::Shader* getShader(const lang::String& name, int flags) = 0;
    virtual gr::Texture* getTexture(const lang::String& name) = 0;
    virtual gr::CubeTexture* getCubeTexture(const lang::String& name) = 0;
    // The folders are those of the particle system's constructor.
    virtual ParticleSystem* getParticleSystem(const lang::String& name, const lang::String& textureFolder,
                                              const lang::String& shaderFolder) = 0;
};

} // namespace hgr

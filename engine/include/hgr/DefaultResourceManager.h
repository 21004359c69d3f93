#pragma once

#include <gr/Context.h>
#include <gr/CubeTexture.h>
#include <gr/Texture.h>
#include <hgr/ParticleSystem.h>
#include <hgr/ResourceManager.h>
#include <lang/Hashtable.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace hgr {

// The resource manager over one render context: textures, cube textures and
// particle systems are made on first request and kept by name until the
// manager goes; an entry whose creation failed stays empty and is tried again
// on the next request. Main thread only.
class DefaultResourceManager : public ResourceManager {
public:
    struct TextureResource {
        lang::Ptr<gr::Texture> texture;
        // Set only by getTexture's fallback: the name first asked for.
        lang::String name;
    };

    explicit DefaultResourceManager(gr::Context* context);
    ~DefaultResourceManager() override;

    // A new shader from the context each call.
    gr::Shader* getShader(const lang::String& name, int flags) override;
    // When the context cannot make the texture under name, the texture cached
    // under name's base name (no folder, no extension) answers, made under
    // that entry's name if it is still empty; that attempt's failure passes.
    gr::Texture* getTexture(const lang::String& name) override;
    gr::CubeTexture* getCubeTexture(const lang::String& name) override;
    // Keyed by the base name of name. The first request returns the cached
    // system itself; every later one a new copy that only the caller holds.
    // Description and file errors pass as io::IOException.
    ParticleSystem* getParticleSystem(const lang::String& name, const lang::String& textureFolder,
                                      const lang::String& shaderFolder) override;

    // The name under which a texture is asked of the context: with a suffix
    // set, names longer than four characters trade their last four for it.
    lang::String getTextureSystemFilename(const lang::String& name) const;
    // Empty unless set: names then reach the context unchanged.
    void setSuffix(const lang::String& suffix) { m_suffix = suffix; }

    // The installed manager; when none is, a new manager over context is
    // installed and returned (context is used only then).
    static ResourceManager* get(gr::Context* context);
    // Installs manager (any kind), releasing the one installed before.
    static void set(ResourceManager* manager);

private:
    // Members go in reverse order: particle systems, then cube textures and
    // textures, while the context is still held.
    lang::String m_suffix;
    lang::Ptr<gr::Context> m_context;
    lang::Hashtable<lang::String, TextureResource> m_textures;
    lang::Hashtable<lang::String, lang::Ptr<gr::CubeTexture>> m_cubeTextures;
    lang::Hashtable<lang::String, lang::Ptr<ParticleSystem>> m_particleSystems;
};

} // namespace hgr

/*
 * Caches textures, cube textures and particle systems by name over a gr::Context, and keeps one
 * shared manager in Globals. Shaders are not cached. A texture whose load throws is retried under
 * its base name, and each base name loads one particle system whose later requests get copies.
 */
#include <hgr/DefaultResourceManager.h>

#include <gr/Shader.h>
#include <hgr/Globals.h>
#include <io/PathName.h>
#include <lang/Throwable.h>

namespace hgr {

namespace {

lang::String baseName(const lang::String& name) { return io::PathName(name).m_basename; }

} // namespace

DefaultResourceManager::DefaultResourceManager(gr::Context* context) : m_context(context) {}

DefaultResourceManager::~DefaultResourceManager() {
    // Textures go before the particle systems that use them.
    m_textures.clear();
}

gr::Shader* DefaultResourceManager::getShader(const lang::String& name, int flags) {
    return m_context->createShader(name, flags);
}

gr::Texture* DefaultResourceManager::getTexture(const lang::String& name) {
    // A new name gets an empty entry here; if loading throws, the entry stays empty and the next
    // request for that name tries again.
    TextureResource& entry = m_textures[name];
    if (entry.texture)
        return entry.texture;
    try {
        entry.texture = m_context->createTexture(getTextureSystemFilename(name));
        return entry.texture;
    } catch (const lang::Throwable&) {
        // Answered below from the entry under the base name.
    }
    TextureResource& fallback = m_textures[baseName(name)];
    if (fallback.texture)
        return fallback.texture;
    // The base-name entry keeps the first full name that fell back to it and loads that name's
    // file once more; a failure there propagates to the caller.
    if (fallback.name.length() == 0)
        fallback.name = name;
    fallback.texture = m_context->createTexture(getTextureSystemFilename(fallback.name));
    return fallback.texture;
}

gr::CubeTexture* DefaultResourceManager::getCubeTexture(const lang::String& name) {
    lang::Ptr<gr::CubeTexture>& entry = m_cubeTextures[name];
    if (!entry)
        entry = m_context->createCubeTexture(name);
    return entry;
}

ParticleSystem* DefaultResourceManager::getParticleSystem(const lang::String& name, const lang::String& textureFolder,
                                                          const lang::String& shaderFolder) {
    lang::Ptr<ParticleSystem>& entry = m_particleSystems[baseName(name)];
    if (entry)
        return new ParticleSystem(*entry);
    // Loading asks this manager for textures, never for particle systems, so
    // entry stays valid.
    entry = new ParticleSystem(m_context, name, this, textureFolder, shaderFolder);
    return entry;
}

lang::String DefaultResourceManager::getTextureSystemFilename(const lang::String& name) const {
    // The suffix replaces the last four characters: with a suffix ".tex", "rock.png" becomes
    // "rock.tex"; names of four characters or fewer stay as they are.
    if (m_suffix.length() == 0 || name.length() <= 4)
        return name;
    lang::String s;
    s.assign(name, 0, static_cast<unsigned>(name.length() - 4));
    s += m_suffix;
    return s;
}

ResourceManager* DefaultResourceManager::get(gr::Context* context) {
    Globals* g = Globals::get();
    // Only the first call creates the manager; later calls ignore context.
    if (!g->m_resourceManager)
        g->m_resourceManager = new DefaultResourceManager(context);
    return g->m_resourceManager;
}

void DefaultResourceManager::set(ResourceManager* manager) { Globals::get()->m_resourceManager = manager; }

} // namespace hgr

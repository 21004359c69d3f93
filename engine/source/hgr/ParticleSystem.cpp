/*
 * Builds a particle system from a description file and dispatches its rendering by platform.
 * Loading reads and checks the Description, resolves its texture and shader through a resource
 * manager and binds the texture as BASEMAP. Then refreshCachedValues sizes the emission buffers
 * and the frame UV table, and restart resets the run state; both later steps read the Description,
 * so they come last. A copy takes the original's m_desc and runs the same two steps, so it starts
 * over with newly drawn random times.
 */
#include <hgr/ParticleSystem.h>

#include <gr/Context.h>
#include <hgr/DefaultResourceManager.h>
#include <io/FileInputStream.h>
#include <io/PathName.h>
#include <lang/Debug.h>
#include <lang/Float.h>

#include <cmath>

namespace hgr {

namespace {

// Folders were kept in 250-character buffers.
lang::String folderText(const lang::String& folder) {
    lang::String s;
    // Keeps at most the first 249 characters.
    s.assign(folder, 0, 249);
    return s;
}

} // namespace

ParticleSystem::ParticleSystem(gr::Context* context, const lang::String& fileName, ResourceManager* resources,
                               const lang::String& textureFolder, const lang::String& shaderFolder)
    : m_desc(new Description), m_sinceRender(0), m_systemStopTime(0), m_systemLifeTime(0) {
    setClassId(NODECLASSID_PARTICLESYSTEM);
    load(context, fileName, resources, textureFolder, shaderFolder);
}

ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Visual(other), m_desc(other.m_desc), m_emissions(other.m_emissions), m_sinceRender(other.m_sinceRender),
      m_systemStopTime(other.m_systemStopTime), m_systemLifeTime(other.m_systemLifeTime),
      m_userNormalBasis(other.m_userNormalBasis) {
    refreshCachedValues();
    restart();
}

ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::load(gr::Context* context, const lang::String& fileName, ResourceManager* resources,
                          const lang::String& textureFolder, const lang::String& shaderFolder) {
    setName(fileName);
    // The description file's own folder is the default for both the texture and the shader folder.
    const lang::String folder = io::PathName(fileName).parent().m_path;
    const lang::String textures = folderText(textureFolder.length() > 0 ? textureFolder : folder);
    const lang::String shaders = folderText(shaderFolder.length() > 0 ? shaderFolder : folder);
    {
        io::FileInputStream in(fileName);
        m_desc->read(&in);
        m_desc->check(fileName);
    }
    // Without a resource manager the shared default one is used, created on first use.
    if (!resources)
        resources = DefaultResourceManager::get(context);
    m_desc->texture = resources->getTexture(io::PathName(textures, m_desc->textureName).m_path);
    m_desc->shader = resources->getShader(io::PathName(shaders, m_desc->shaderName).m_path, 0);
    m_desc->shader->setTexture("BASEMAP", m_desc->texture);
    refreshCachedValues();
    restart();
}

void ParticleSystem::refreshCachedValues() {
    // Sizing up and back down leaves every slot's storage allocated, so the
    // update step never allocates.
    m_emissions.resize(m_desc->systemMaxEmissions);
    for (int i = 0; i < m_emissions.size(); ++i)
        m_emissions[i].particles.resize(m_desc->emissionMaxParticles);
    m_emissions.resize(0);

    const int n = m_desc->textureFrames;
    // The frames form a square grid: 16 frames give side 4 and frameUVSize 0.25, and frame 6 lies
    // at column 2, row 1, offset (0.5, 0.25).
    const int side = n <= 1 ? 1 : static_cast<int>(std::sqrt(static_cast<float>(n)) + 0.5f);
    m_desc->frameUVSize = 1.f / static_cast<float>(side);
    m_desc->frameUV.resize(2 * n);
    for (int k = 0; k < n; ++k) {
        m_desc->frameUV[2 * k] = static_cast<float>(k % side) * m_desc->frameUVSize;
        m_desc->frameUV[2 * k + 1] = static_cast<float>(k / side) * m_desc->frameUVSize;
    }
}

void ParticleSystem::restart() {
    m_sinceRender = -lang::Float::MAX_VALUE;
    // Each restart draws new stop and life times from the description's domains.
    m_systemStopTime = m_desc->systemStopTime.getRandomFloat();
    m_systemLifeTime = m_desc->systemLifeTime.getRandomFloat();
    m_userNormalBasis = math::float3x3::generateOrthonormalBasisFromZ(m_desc->particleUserNormal);
    m_emissions.resize(0);
}

ParticleSystem* ParticleSystem::clone() const { return new ParticleSystem(*this); }

void ParticleSystem::render(gr::Context* context, Camera* camera, int priority) {
    // Only the render pass matching the shader's priority draws, and only while emissions exist;
    // an unknown platform code prints a message and draws nothing.
    if (m_desc->shader->priority() != priority || m_emissions.size() == 0)
        return;
    m_sinceRender = 0;
    switch (context->platform()) {
    case 4:
        renderN3D(context, camera);
        break;
    case 5:
        renderGLES2(context, camera);
        break;
    case 0:
        renderDX(context, camera);
        break;
    default:
        lang::Debug::printf("Particle systems used but ParticleSystem::render() not implemented on this platform!\n");
        break;
    }
}

void ParticleSystem::getShaders(lang::Array<gr::Shader*>& shaders) { shaders.add(m_desc->shader); }

} // namespace hgr

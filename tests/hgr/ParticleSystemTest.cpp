/*
 * Tests loading a ParticleSystem from a description written to the fixture's folder. It covers
 * which texture and shader get bound, the UV table for a square grid of texture frames, storage
 * reserved at load for the maximum emissions and particles, restart drawing stop and life times
 * from their domains, clone sharing the description, and render doing nothing without emissions,
 * at another priority, or on a context with no particle renderer. load passes optional texture and
 * shader folders through to the constructor.
 */
#include "SceneGL.h"
#include "support/GLRecorder.h"

#include <gr/Shader.h>
#include <hgr/Camera.h>
#include <hgr/DefaultResourceManager.h>
#include <hgr/ParticleSystem.h>
#include <io/IOException.h>
#include <lang/Float.h>

#include <cstdlib>
#include <sys/stat.h>

using hgr::ParticleSystem;
using lang::Ptr;

namespace {

class ParticleSystemTest : public SceneGLTest {
protected:
    // Loading needs the texture named by the description to exist.
    ParticleSystemTest() { writeTexture("fire.png"); }

    // A system loaded from the valid description with the given changes,
    // through the installed resource manager.
    Ptr<ParticleSystem> load(const std::string& changes = "", const char* textureFolder = "",
                             const char* shaderFolder = "") {
        const std::string path = writeDescription("fire.txt", changes);
        return new ParticleSystem(m_context, path.c_str(), nullptr, textureFolder, shaderFolder);
    }

    static ParticleSystem::Particle particle() {
        ParticleSystem::Particle p{};
        p.size = 1;
        // Size 1 at z = 5, well beyond any front plane.
        p.position = math::float3(0, 0, 5);
        return p;
    }
};

TEST_F(ParticleSystemTest, LoadBindsTextureAndShaderAndStartsEmpty) {
    Ptr<ParticleSystem> ps = load();
    ParticleSystem::Description* d = ps->description();
    ASSERT_NE(d->texture, nullptr);
    EXPECT_STREQ(d->texture->getName().c_str(), m_dir.file("fire.png").c_str());
    EXPECT_STREQ(d->shader->name().c_str(), "sprite-alpha");
    EXPECT_EQ(ps->emissions().size(), 0);
    // -Float::MAX_VALUE marks a system that has never been rendered.
    EXPECT_EQ(ps->sinceRender(), -lang::Float::MAX_VALUE);
    EXPECT_EQ(ps->primitive(), nullptr);
    lang::Array<gr::Shader*> shaders;
    // The system reports exactly one shader, the one its description holds.
    ps->getShaders(shaders);
    ASSERT_EQ(shaders.size(), 1);
    EXPECT_EQ(shaders[0], d->shader.ptr());
}

TEST_F(ParticleSystemTest, TextureFolderIsJoinedWithTheTextureName) {
    ASSERT_EQ(mkdir(m_dir.file("textures").c_str(), 0700), 0);
    writeTexture("textures/fire.png");
    // The texture folder is joined to the texture name exactly as given, trailing slash included,
    // while the shader folder does not change the shader's name.
    Ptr<ParticleSystem> ps = load("", (m_dir.file("textures") + "/").c_str(), "shaders");
    EXPECT_STREQ(ps->description()->texture->getName().c_str(), m_dir.file("textures/fire.png").c_str());
    EXPECT_STREQ(ps->description()->shader->name().c_str(), "sprite-alpha");
}

TEST_F(ParticleSystemTest, MissingTextureFails) { EXPECT_THROW(load("texturename = smoke.png"), io::IOException); }

// Frames form an n x n grid with n the square root of frames: frameUVSize is 1 / n, and frame k
// starts at u = (k mod n) / n and v = (k div n) / n. For example, 9 frames give n = 3, and frame 4
// sits at (1/3, 1/3).
TEST_F(ParticleSystemTest, FrameTableIsASquareGrid) {
    const struct {
        int frames;
        float size;
        int frame;
        float u;
        float v;
    } rows[] = {
        {1, 1, 0, 0, 0},
        {4, 0.5f, 1, 0.5f, 0},
        {4, 0.5f, 2, 0, 0.5f},
        {4, 0.5f, 3, 0.5f, 0.5f},
        {9, 1.f / 3, 4, 1.f / 3, 1.f / 3},
        {9, 1.f / 3, 8, 2.f / 3, 2.f / 3},
        {25, 0.2f, 24, 0.8f, 0.8f},
    };
    for (const auto& row : rows) {
        Ptr<ParticleSystem> ps = load("textureframes = " + std::to_string(row.frames));
        const ParticleSystem::Description* d = ps->description();
        ASSERT_EQ(d->frameUV.size(), 2 * row.frames);
        EXPECT_FLOAT_EQ(d->frameUVSize, row.size) << row.frames;
        EXPECT_FLOAT_EQ(d->frameUV[2 * row.frame], row.u) << row.frames << " " << row.frame;
        EXPECT_FLOAT_EQ(d->frameUV[2 * row.frame + 1], row.v) << row.frames << " " << row.frame;
    }
}

TEST_F(ParticleSystemTest, StorageIsAllocatedAtLoad) {
    Ptr<ParticleSystem> ps = load("systemmaxemissions = 3\nemissionmaxparticles = 50");
    lang::Array<ParticleSystem::Emission>& emissions = ps->emissions();
    const ParticleSystem::Emission* slots = emissions.begin();
    ASSERT_NE(slots, nullptr);
    // Growing to the maximum counts leaves begin() unchanged, which shows the emission and
    // particle storage were reserved at load and not reallocated.
    emissions.resize(3);
    EXPECT_EQ(emissions.begin(), slots);
    for (int e = 0; e < 3; ++e) {
        const ParticleSystem::Particle* storage = emissions[e].particles.begin();
        ASSERT_NE(storage, nullptr);
        emissions[e].particles.resize(50, particle());
        EXPECT_EQ(emissions[e].particles.begin(), storage);
    }
}

TEST_F(ParticleSystemTest, RestartDrawsStopAndLifeTimesFromTheDomains) {
    Ptr<ParticleSystem> ps = load("systemstoptime = RANGE 1 3\nsystemlifetime = CONSTANT 5");
    const ParticleSystem::Description* d = ps->description();
    // Seeding alike before both sequences makes restart draw the same values, assuming it draws
    // stop time first and then life time.
    std::srand(7);
    const float stop = d->systemStopTime.getRandomFloat();
    const float life = d->systemLifeTime.getRandomFloat();
    ps->emissions().resize(1);
    std::srand(7);
    ps->restart();
    EXPECT_EQ(ps->systemStopTime(), stop);
    EXPECT_EQ(ps->systemLifeTime(), life);
    EXPECT_GE(stop, 1);
    EXPECT_LE(stop, 3);
    EXPECT_EQ(life, 5);
    // restart also empties the emissions and resets the never-rendered marker.
    EXPECT_EQ(ps->emissions().size(), 0);
    EXPECT_EQ(ps->sinceRender(), -lang::Float::MAX_VALUE);
}

TEST_F(ParticleSystemTest, UserNormalIsTheBasisZAxis) {
    Ptr<ParticleSystem> ps = load("particleusernormal = 0 0 1");
    const math::float3x3& b = ps->userNormalBasis();
    // The third column of the basis is the user normal.
    EXPECT_FLOAT_EQ(b(0, 2), 0);
    EXPECT_FLOAT_EQ(b(1, 2), 0);
    EXPECT_FLOAT_EQ(b(2, 2), 1);
}

TEST_F(ParticleSystemTest, CopiesShareTheDescriptionAndStartEmpty) {
    Ptr<ParticleSystem> ps = load();
    ps->setName("fire");
    ps->emissions().resize(1);
    ps->emissions()[0].particles.add(particle());
    Ptr<ParticleSystem> copy = ps->clone();
    EXPECT_EQ(copy->description(), ps->description());
    EXPECT_EQ(copy->classId(), hgr::Node::NODECLASSID_PARTICLESYSTEM);
    EXPECT_STREQ(copy->name().c_str(), "fire");
    // The copy keeps the name and class but starts with no emissions or primitive, and the
    // original keeps its particle.
    EXPECT_EQ(copy->emissions().size(), 0);
    EXPECT_EQ(ps->emissions().size(), 1);
    EXPECT_EQ(copy->primitive(), nullptr);
}

TEST_F(ParticleSystemTest, OpenGLES11ContextDrawsNothing) {
    Ptr<ParticleSystem> ps = load();
    hgr::Camera camera;
    const int priority = ps->description()->shader->priority();
    testsupport::GLRecorder gl;

    // Without emissions nothing happens at all.
    ps->render(m_context, &camera, priority);
    // With no emissions, render returns before marking the system rendered.
    EXPECT_EQ(ps->sinceRender(), -lang::Float::MAX_VALUE);

    ps->emissions().resize(1);
    ps->emissions()[0].particles.add(particle());
    // Another priority draws nothing.
    ps->render(m_context, &camera, priority + 1);
    EXPECT_EQ(ps->sinceRender(), -lang::Float::MAX_VALUE);
    // Platform 1 has no renderer.
    ps->render(m_context, &camera, priority);
    // The system is marked rendered at this priority, yet no GL call is made and no primitive is
    // built.
    EXPECT_EQ(ps->sinceRender(), 0);
    EXPECT_EQ(gl.total(), 0) << gl.dump();
    EXPECT_EQ(ps->primitive(), nullptr);
}

} // namespace

/*
 * Tests DefaultResourceManager caching. Textures are made once per name; failed texture lookups
 * leave entries, and an entry keyed by base name can later answer for other paths. A suffix
 * rewrites texture file names. Shaders are made anew on each call, cube textures always fail, and
 * particle systems are cached per path with copies handed out for later requests. A manager
 * installed through get or set lives until Globals::cleanup. m_context records in textureRequests
 * each texture name it is asked to create.
 */
#include "SceneGL.h"
#include "support/ThrownMessage.h"

#include <gr/GraphicsException.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <hgr/DefaultResourceManager.h>
#include <hgr/Globals.h>
#include <hgr/ParticleSystem.h>
#include <io/IOException.h>
#include <lang/GlobalStorage.h>

#include <sys/stat.h>

using hgr::DefaultResourceManager;
using hgr::ParticleSystem;
using lang::Ptr;

namespace {

class ResourceManagerTest : public SceneGLTest {
protected:
    Ptr<DefaultResourceManager> m_manager = new DefaultResourceManager(m_context);
};

TEST_F(ResourceManagerTest, TextureIsMadeOnceAndCached) {
    const std::string file = writeTexture("fire.png");
    gr::Texture* first = m_manager->getTexture(file.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_manager->getTexture(file.c_str()), first);
    // A second getTexture of the same name is answered from the cache without asking the context.
    EXPECT_EQ(m_context->textureRequests, std::vector<std::string>{file});
}

TEST_F(ResourceManagerTest, FailedTextureIsAnsweredFromItsBaseNameEntry) {
    const std::string first = m_dir.file("a/smoke.png");
    const std::string other = m_dir.file("b/smoke.tga");

    // Both attempts fail; the entries stay, empty.
    EXPECT_EQ(thrownMessage<io::IOException>([&] { m_manager->getTexture(first.c_str()); }), "Failed to open " + first);
    // A single failing call asks the context for the same name twice.
    EXPECT_EQ(m_context->textureRequests, (std::vector<std::string>{first, first}));

    // The base-name entry remembers the first name and makes it once it exists.
    ASSERT_EQ(mkdir(m_dir.file("a").c_str(), 0700), 0);
    writeTexture("a/smoke.png");
    m_context->textureRequests.clear();
    gr::Texture* texture = m_manager->getTexture(other.c_str());
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->getName().c_str(), first.c_str());
    // The new name is tried first and fails; the entry for the base name "smoke" then falls back
    // to the remembered first name, which now exists.
    EXPECT_EQ(m_context->textureRequests, (std::vector<std::string>{other, first}));

    // From then on it answers for any name with that base name.
    m_context->textureRequests.clear();
    EXPECT_EQ(m_manager->getTexture(m_dir.file("c/smoke").c_str()), texture);
    // The context is asked once for the new name, and the texture already made under base name
    // "smoke" is returned.
    EXPECT_EQ(m_context->textureRequests, std::vector<std::string>{m_dir.file("c/smoke")});
}

TEST_F(ResourceManagerTest, SuffixReplacesTheLastFourCharacters) {
    const struct {
        const char* suffix;
        const char* name;
        const char* expected;
    } rows[] = {
        {"", "fire.png", "fire.png"},
        {"", "a", "a"},
        {"_lo.pvr", "fire.png", "fire_lo.pvr"},
        {"_lo.pvr", "a.png", "a_lo.pvr"},
        {"_lo.pvr", "a.pn", "a.pn"},
        {"_lo.pvr", "", ""},
    };
    for (const auto& row : rows) {
        m_manager->setSuffix(row.suffix);
        EXPECT_STREQ(m_manager->getTextureSystemFilename(row.name).c_str(), row.expected)
            << row.suffix << " " << row.name;
    }
}

TEST_F(ResourceManagerTest, ShadersAreNewEachTime) {
    Ptr<gr::Shader> a = m_manager->getShader("shaders/sprite.fx", 0);
    Ptr<gr::Shader> b = m_manager->getShader("shaders/sprite.fx", 0);
    // Shaders are not cached: each call gives a new object.
    EXPECT_NE(a, b);
    // The shader's name is the file's base name without folder or extension.
    EXPECT_STREQ(a->name().c_str(), "sprite");
}

TEST_F(ResourceManagerTest, CubeTextureFailureIsTriedAgain) {
    // A failed cube texture is not cached, so each call fails afresh with the same message.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(thrownMessage<gr::GraphicsException>([&] { m_manager->getCubeTexture("sky.dds"); }),
                  "Cube textures not supported");
}

TEST_F(ResourceManagerTest, ParticleSystemIsCachedThenCopied) {
    writeTexture("fire.png");
    const std::string path = writeDescription("fire.txt");
    ParticleSystem* cached = m_manager->getParticleSystem(path.c_str(), "", "");
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->classId(), hgr::Node::NODECLASSID_PARTICLESYSTEM);
    // The cached system is named after the full path it was loaded from.
    EXPECT_STREQ(cached->name().c_str(), path.c_str());

    // Same base name, other folder and extension: a copy that only the caller holds.
    Ptr<ParticleSystem> copy = m_manager->getParticleSystem(m_dir.file("elsewhere/fire.prt").c_str(), "", "");
    EXPECT_NE(copy, cached);
    // Even a copy for another folder and extension shares the cached system's description, matched
    // by base name.
    EXPECT_EQ(copy->description(), cached->description());
    Ptr<ParticleSystem> again = m_manager->getParticleSystem(path.c_str(), "", "");
    // Asking again for the original path also gives a fresh copy, never the cached instance.
    EXPECT_NE(again, copy);
    EXPECT_NE(again, cached);
    // The texture was asked for once, through the manager's cache.
    EXPECT_EQ(m_context->textureRequests, std::vector<std::string>{m_dir.file("fire.png")});
}

TEST_F(ResourceManagerTest, MissingDescriptionIsReportedAndTriedAgain) {
    const std::string path = m_dir.file("spark.txt");
    // A description that could not be opened is not cached, so the later call succeeds once the
    // file exists.
    EXPECT_EQ(thrownMessage<io::IOException>([&] { m_manager->getParticleSystem(path.c_str(), "", ""); }),
              "Failed to open " + path);
    writeTexture("fire.png");
    writeDescription("spark.txt");
    EXPECT_NE(m_manager->getParticleSystem(path.c_str(), "", ""), nullptr);
}

TEST_F(ResourceManagerTest, InvalidDescriptionIsReported) {
    // Three frames cannot form a square grid, so check rejects the file.
    const std::string path = writeDescription("bad.txt", "textureframes = 3");
    EXPECT_EQ(thrownMessage<io::IOException>([&] { m_manager->getParticleSystem(path.c_str(), "", ""); }),
              "Invalid value in \"" + path + "\": TextureFrames=3 (not square of integer)");
}

// Counts the managers alive.
class CountedManager : public DefaultResourceManager {
public:
    // Shares one counter with the test, so construction and destruction show which managers are
    // still alive.
    CountedManager(gr::Context* context, int* alive) : DefaultResourceManager(context), m_alive(alive) { ++*m_alive; }
    ~CountedManager() override { --*m_alive; }

private:
    int* m_alive;
};

TEST_F(ResourceManagerTest, GetInstallsOneManagerUntilCleanup) {
    EXPECT_EQ(lang::GlobalStorage::sm_instance.m_hgrGlobals, nullptr);
    // The first get creates and installs a manager for the given context.
    hgr::ResourceManager* installed = DefaultResourceManager::get(m_context);
    ASSERT_NE(installed, nullptr);
    // Once a manager is installed, get returns it without needing a context.
    EXPECT_EQ(DefaultResourceManager::get(nullptr), installed);
    // cleanup releases the globals, so the next get has to create a new manager.
    hgr::Globals::cleanup();
    EXPECT_EQ(lang::GlobalStorage::sm_instance.m_hgrGlobals, nullptr);
    // A new manager after cleanup (the old one is gone, so compare by use).
    hgr::ResourceManager* fresh = DefaultResourceManager::get(m_context);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(DefaultResourceManager::get(nullptr), fresh);
}

TEST_F(ResourceManagerTest, SetReplacesAndReleasesTheInstalledManager) {
    int alive = 0;
    DefaultResourceManager::set(new CountedManager(m_context, &alive));
    EXPECT_EQ(alive, 1);
    auto* second = new CountedManager(m_context, &alive);
    DefaultResourceManager::set(second);
    // Installing a second manager deletes the first, so only one is alive.
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(DefaultResourceManager::get(m_context), second);
    hgr::Globals::cleanup();
    // cleanup deletes the installed manager.
    EXPECT_EQ(alive, 0);
}

} // namespace

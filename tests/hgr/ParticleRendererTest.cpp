/*
 * Renders hand-placed particles through the three ParticleSystem render paths and reads the built
 * primitive back. renderN3D fills indexed camera-space quads, renderGLES2 fills a triangle list in
 * device coordinates, and renderDX fills a triangle list of transformed positions in screen
 * pixels. Each test loads a system from a description the fixture writes, puts particles straight
 * into one emission with emit, renders with a camera whose front plane is 0.1 and an identity
 * projection, and compares vertex positions, texture coordinates, colours, indices or the drawn
 * pixels with values worked out from the particle's centre and size.
 */
#include "SceneGL.h"
#include "support/GLRecorder.h"

#include <gr/GraphicsException.h>
#include <gr/Primitive.h>
#include <hgr/Camera.h>
#include <hgr/ParticleSystem.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using hgr::ParticleSystem;
using lang::Ptr;
using math::float3;
using math::float4;

namespace {

constexpr float PI = 3.14159265f;

class ParticleRendererTest : public SceneGLTest {
protected:
    ParticleRendererTest() {
        // A missing texture makes loading fail, so the texture the description names is written
        // before any load.
        writeTexture("fire.png");
        // Particles at or before z = 0.1 are dropped by the renderers, as the tests below rely on.
        m_camera->setFront(0.1f);
        // With an identity projection, camera-space x and y pass straight through to device
        // coordinates, e.g. a particle at (0.25, -0.5, 0.5) centres at device (0.25, -0.5).
        m_context->setProjection(math::float4x4(1));
    }

    Ptr<ParticleSystem> load(const std::string& changes = "") {
        // changes are written into the description, so a test can override single keys such as the
        // emission limits.
        const std::string path = writeDescription("fire.txt", changes);
        return new ParticleSystem(m_context, path.c_str(), nullptr, "", "");
    }

    // A square particle of the given size facing the camera, frame 0, opaque green.
    static ParticleSystem::Particle particle(float3 position, float size) {
        // Value-initialised, so velocity, elasticity and frame are zero and the quad is not
        // stretched.
        ParticleSystem::Particle p{};
        p.position = position;
        p.size = size;
        p.color = float3(0, 1, 0);
        p.alpha = 1;
        // An identity basis keeps the quad axis-aligned when the system aligns particles to it.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.basis(r, c) = r == c ? 1.f : 0.f;
        return p;
    }

    static void emit(ParticleSystem* ps, std::initializer_list<ParticleSystem::Particle> particles) {
        // All particles go into emission 0, whatever emissions the system held before.
        ps->emissions().resize(1);
        for (const ParticleSystem::Particle& p : particles)
            ps->emissions()[0].particles.add(p);
    }

    static std::vector<float4> stream(gr::Primitive* p, gr::VertexFormat::DataType type) {
        // Reads only up to vertexRangeEnd, the vertices actually written, not the primitive's
        // whole capacity.
        std::vector<float4> v(p->vertexRangeEnd());
        p->getVertexData(type, 0, v.data(), static_cast<int>(v.size()));
        return v;
    }

    static std::vector<unsigned> colours(gr::Primitive* p) {
        unsigned char* data;
        int pitch;
        // Colours are read as raw 32-bit words at the reported pitch; memcpy avoids assuming the
        // data is aligned for unsigned.
        p->getVertexDataPtr(gr::VertexFormat::DIFFUSE, &data, &pitch);
        std::vector<unsigned> words(p->vertexRangeEnd());
        for (size_t i = 0; i < words.size(); ++i)
            std::memcpy(&words[i], data + i * pitch, 4);
        return words;
    }

    Ptr<hgr::Camera> m_camera = new hgr::Camera;
};

::testing::AssertionResult positionsAre(const std::vector<float4>& actual, std::initializer_list<float4> expected,
                                        int components) {
    // Only the first components of each vertex are compared, within 1e-4, so unused components
    // cannot fail the check.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " vertices, expected " << expected.size();
    int i = 0;
    for (const float4& e : expected) {
        const float4& a = actual[i];
        const float ea[4] = {e.x, e.y, e.z, e.w};
        const float aa[4] = {a.x, a.y, a.z, a.w};
        for (int c = 0; c < components; ++c)
            if (std::fabs(ea[c] - aa[c]) > 1e-4f)
                return ::testing::AssertionFailure()
                       << "vertex " << i << " component " << c << " is " << aa[c] << ", expected " << ea[c];
        ++i;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(ParticleRendererTest, CameraSpaceQuadsAreIndexedShorts) {
    Ptr<ParticleSystem> ps = load();
    ParticleSystem::Particle p = particle(float3(10, 20, 30), 4);
    p.frame = 3;
    // The second lies before the front plane and is dropped.
    emit(ps, {p, particle(float3(0, 0, 0.1f), 4)});
    ps->renderN3D(m_context, m_camera);

    gr::Primitive* prim = ps->primitive();
    ASSERT_NE(prim, nullptr);
    // Capacity is maximum emissions times maximum particles quads, here 4 x 16, with four vertices
    // and six indices per quad, even though only one quad is filled.
    EXPECT_EQ(prim->vertices(), 4 * 16 * 4);
    EXPECT_EQ(prim->indices(), 4 * 16 * 6);
    // Texture coordinates are stored scaled by 4096, and this scale maps them back: frame 3 of a 2
    // x 2 grid spans u and v from 0.5 to 1, stored as 2048 to 4096.
    EXPECT_FLOAT_EQ(prim->vertexTextureCoordinateScaleBias().x, 1.f / 4096);
    // Centre (10, 20) and size 4 give a half edge of 2, so x runs 8 to 12 and y 22 to 18, starting
    // top left and going clockwise.
    EXPECT_TRUE(positionsAre(stream(prim, gr::VertexFormat::POSITION),
                             {{8, 22, 30, 0}, {12, 22, 30, 0}, {12, 18, 30, 0}, {8, 18, 30, 0}}, 3));
    EXPECT_TRUE(positionsAre(stream(prim, gr::VertexFormat::TEXCOORD0),
                             {{2048, 2048, 0, 0}, {4096, 2048, 0, 0}, {4096, 4096, 0, 0}, {2048, 4096, 0, 0}}, 2));
    ASSERT_EQ(prim->indexRangeEnd(), 6);
    int indices[6];
    prim->getIndices(0, indices, 6);
    // Two triangles per quad, 0-2-1 and 0-3-2; a sixth index marks the end, so the dropped
    // particle added no quad.
    EXPECT_EQ(std::vector<int>(indices, indices + 6), (std::vector<int>{0, 2, 1, 0, 3, 2}));
}

TEST_F(ParticleRendererTest, CameraSpaceQuadsRefuseMoreIndicesThan16BitsHold) {
    // 100 x 110 quads need 66000 indices.
    Ptr<ParticleSystem> ps = load("systemmaxemissions = 100\nemissionmaxparticles = 110");
    emit(ps, {particle(float3(10, 20, 30), 4)});
    EXPECT_THROW(ps->renderN3D(m_context, m_camera), gr::GraphicsException);
    EXPECT_EQ(ps->primitive(), nullptr);
}

TEST_F(ParticleRendererTest, CameraSpaceQuadsStretchAndAlign) {
    // Stretched along its velocity: R = elasticity x velocity, U across it.
    Ptr<ParticleSystem> ps = load();
    ParticleSystem::Particle stretched = particle(float3(10, 20, 30), 4);
    stretched.velocity = float3(3, 0, 0);
    stretched.elasticity = 1;
    emit(ps, {stretched});
    ps->renderN3D(m_context, m_camera);
    // With velocity (3, 0, 0) and elasticity 1 the half extent along x is 3 instead of 2, so x
    // spans 7 to 13 while y keeps 18 to 22.
    EXPECT_TRUE(positionsAre(stream(ps->primitive(), gr::VertexFormat::POSITION),
                             {{7, 22, 30, 0}, {13, 22, 30, 0}, {13, 18, 30, 0}, {7, 18, 30, 0}}, 3));

    // Aligned to a basis turned a quarter about z.
    Ptr<ParticleSystem> aligned = load("particlealignedtousernormal = true");
    ParticleSystem::Particle turned = particle(float3(10, 20, 30), 4);
    turned.basis(0, 0) = 0;
    turned.basis(1, 0) = 1;
    turned.basis(0, 1) = -1;
    turned.basis(1, 1) = 0;
    emit(aligned, {turned});
    aligned->renderN3D(m_context, m_camera);
    // Turning the basis a quarter leaves the square where it was but moves each corner one place
    // on, so the first vertex is now (8, 18).
    EXPECT_TRUE(positionsAre(stream(aligned->primitive(), gr::VertexFormat::POSITION),
                             {{8, 18, 30, 0}, {8, 22, 30, 0}, {12, 22, 30, 0}, {12, 18, 30, 0}}, 3));
}

TEST_F(ParticleRendererTest, ProjectedQuadsInDeviceCoordinatesWithColours) {
    Ptr<ParticleSystem> ps = load();
    ParticleSystem::Particle p = particle(float3(0.25f, -0.5f, 0.5f), 0.5f);
    p.color = float3(1, 0.5f, 0);
    p.alpha = 2;
    emit(ps, {p});
    ps->renderGLES2(m_context, m_camera);

    gr::Primitive* prim = ps->primitive();
    ASSERT_NE(prim, nullptr);
    // A triangle list uses six vertices per quad, two triangles sharing q1 and q3.
    EXPECT_GE(prim->vertices(), 4 * 16 * 6);
    // Half-width 32 and half-height 16 pixels: the 8-pixel half edge is 0.25 across and 0.5 up.
    const float4 q1(0, 0, 0.5f, 1), q2(0.5f, 0, 0.5f, 1), q3(0.5f, -1, 0.5f, 1), q4(0, -1, 0.5f, 1);
    EXPECT_TRUE(positionsAre(stream(prim, gr::VertexFormat::POSITION), {q1, q2, q3, q1, q3, q4}, 4));
    EXPECT_TRUE(positionsAre(
        stream(prim, gr::VertexFormat::TEXCOORD0),
        {{0, 0, 0, 0}, {0.5f, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {0, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {0, 0.5f, 0, 0}}, 2));
    // Alpha and red limited to 255, green truncated to 127.
    EXPECT_EQ(colours(prim), std::vector<unsigned>(6, 0xFFFF7F00u));
}

TEST_F(ParticleRendererTest, DeviceCoordinatesKeepTheNativeAspectWhenTurned) {
    // Turned a quarter, the logical viewport is 32 x 64, yet device coordinates
    // still address the native 64 x 32 surface: the quad is the same.
    m_context->setOrientation(1);
    // Orientation 1 swaps the logical viewport's width and height.
    ASSERT_EQ(m_context->viewport(), gr::Rect(0, 0, HEIGHT, WIDTH));
    Ptr<ParticleSystem> ps = load();
    emit(ps, {particle(float3(0.25f, -0.5f, 0.5f), 0.5f)});
    ps->renderGLES2(m_context, m_camera);
    const float4 q1(0, 0, 0.5f, 1), q2(0.5f, 0, 0.5f, 1), q3(0.5f, -1, 0.5f, 1), q4(0, -1, 0.5f, 1);
    EXPECT_TRUE(positionsAre(stream(ps->primitive(), gr::VertexFormat::POSITION), {q1, q2, q3, q1, q3, q4}, 4));
}

TEST_F(ParticleRendererTest, ProjectedQuadsInScreenPixels) {
    Ptr<ParticleSystem> ps = load();
    emit(ps, {particle(float3(0.25f, 0.5f, 0.5f), 0.5f)});
    ps->renderDX(m_context, m_camera);

    gr::Primitive* prim = ps->primitive();
    ASSERT_NE(prim, nullptr);
    // Unlike renderGLES2, the capacity here is exactly six vertices per quad.
    EXPECT_EQ(prim->vertices(), 4 * 16 * 6);
    // Centre (40, 8) with a half edge of 8 pixels; y grows downwards.
    const float4 q1(32, 0, 0.5f, 1), q2(48, 0, 0.5f, 1), q3(48, 16, 0.5f, 1), q4(32, 16, 0.5f, 1);
    EXPECT_TRUE(positionsAre(stream(prim, gr::VertexFormat::TRANSFORMED_POSITION), {q1, q2, q3, q1, q3, q4}, 4));
    // Opaque green, packed as in the previous test.
    EXPECT_EQ(colours(prim), std::vector<unsigned>(6, 0xFF00FF00u));
}

TEST_F(ParticleRendererTest, StretchedQuadsSpanTheProjectedEnds) {
    ParticleSystem::Particle p = particle(float3(0, 0, 0.5f), 0.5f);
    p.velocity = float3(1, 0, 0);
    // Velocity (1, 0, 0) at elasticity 0.25 puts the ends 0.25 either side of the centre along x.
    p.elasticity = 0.25f;

    Ptr<ParticleSystem> ndc = load();
    emit(ndc, {p});
    ndc->renderGLES2(m_context, m_camera);
    // In device coordinates the stretched quad spans x from -0.25 to 0.25 and y from -0.25 to
    // 0.25.
    const float4 a(0.25f, 0.25f, 0.5f, 1), b(0.25f, -0.25f, 0.5f, 1), c(-0.25f, -0.25f, 0.5f, 1),
        d(-0.25f, 0.25f, 0.5f, 1);
    EXPECT_TRUE(positionsAre(stream(ndc->primitive(), gr::VertexFormat::POSITION), {a, b, c, a, c, d}, 4));

    // The same quad in pixels: 16 x 8 around the centre (32, 16).
    Ptr<ParticleSystem> pixels = load();
    emit(pixels, {p});
    pixels->renderDX(m_context, m_camera);
    // The same ends in pixels: x = (±0.25 + 1) / 2 x 64 gives 24 and 40, and y = 16 ± 4 gives 12
    // and 20.
    const float4 pa(24, 12, 0.5f, 1), pb(24, 20, 0.5f, 1), pc(40, 20, 0.5f, 1), pd(40, 12, 0.5f, 1);
    EXPECT_TRUE(
        positionsAre(stream(pixels->primitive(), gr::VertexFormat::TRANSFORMED_POSITION), {pa, pb, pc, pa, pc, pd}, 4));
}

TEST_F(ParticleRendererTest, WorldUpRollTurnsTheQuads) {
    // The camera rolled a quarter turn: world up lies along its right axis.
    math::float3x4 world(1);
    world(0, 0) = 0;
    world(1, 0) = 1;
    world(0, 1) = -1;
    world(1, 1) = 0;
    // A quarter turn about z in the camera's world transform.
    m_camera->m_worldTransform = world;
    Ptr<ParticleSystem> ps = load("textureview = WORLDUP");
    emit(ps, {particle(float3(0, 0, 0.5f), 0.5f)});
    ps->renderDX(m_context, m_camera);
    // The roll is a quarter turn, so R points down the screen and U left.
    const float4 q1(40, 8, 0.5f, 1), q2(40, 24, 0.5f, 1), q3(24, 24, 0.5f, 1), q4(24, 8, 0.5f, 1);
    EXPECT_TRUE(
        positionsAre(stream(ps->primitive(), gr::VertexFormat::TRANSFORMED_POSITION), {q1, q2, q3, q1, q3, q4}, 4));

    // Looking straight up, the roll is measured against the camera's up axis: none.
    math::float3x4 up(1);
    up(1, 1) = 0;
    up(2, 1) = -1;
    up(1, 2) = 1;
    up(2, 2) = 0;
    m_camera->m_worldTransform = up;
    // The same system is rendered again, and its primitive is rebuilt from the new camera.
    ps->renderDX(m_context, m_camera);
    const float4 s1(24, 8, 0.5f, 1), s2(40, 8, 0.5f, 1), s3(40, 24, 0.5f, 1), s4(24, 24, 0.5f, 1);
    EXPECT_TRUE(
        positionsAre(stream(ps->primitive(), gr::VertexFormat::TRANSFORMED_POSITION), {s1, s2, s3, s1, s3, s4}, 4));
}

TEST_F(ParticleRendererTest, DroppedParticlesDrawNothing) {
    Ptr<ParticleSystem> ps = load();
    // z = 0.05 lies before the front plane of 0.1.
    ParticleSystem::Particle behind = particle(float3(0, 0, 0.05f), 0.5f);
    // Stretched so far towards the camera that one end lies behind the front plane.
    ParticleSystem::Particle reaching = particle(float3(0, 0, 0.5f), 0.5f);
    reaching.velocity = float3(0, 0, 1);
    // A stretch of 1 along z puts one end at about z = -0.5.
    reaching.elasticity = 1;
    emit(ps, {behind, reaching});
    // The recorder counts the GL calls made while it exists, so only calls from this render are
    // counted.
    testsupport::GLRecorder gl;
    ps->renderGLES2(m_context, m_camera);
    // With both particles dropped no vertex is written, and no draw call is issued.
    EXPECT_EQ(ps->primitive()->vertexRangeEnd(), 0);
    EXPECT_EQ(gl.count("glDrawArrays"), 0);
    EXPECT_EQ(gl.count("glDrawElements"), 0);
}

TEST_F(ParticleRendererTest, DrawsThroughTheGLContext) {
    Ptr<ParticleSystem> ps = load("shadername = sprite");
    // A square of 16 x 16 pixels centred on the screen, and one at the right edge.
    emit(ps, {particle(float3(0, 0, 0.5f), 0.5f), particle(float3(0.875f, 0.5f, 0.5f), 0.25f)});
    m_context->clear(0xFF000000, true, true, false);
    ps->renderGLES2(m_context, m_camera);
    m_context->present();

    // Green vertices times the texture bound as BASEMAP give half green.
    const testsupport::Pixels& frame = m_gl->lastFrame();
    const auto green = [&](int x, int y) {
        const std::uint32_t p = frame.at(x, y);
        // The cleared background reads back as 0x000000FF, so in this layout a pixel counts as
        // green when only the low byte and the byte in bits 16-23 are set, the latter within one
        // of 0x80.
        return (p & 0xFF00FFFFu) == 0xFFu && std::abs(static_cast<int>((p >> 16) & 0xFF) - 0x80) <= 1;
    };
    EXPECT_TRUE(green(32, 16));
    EXPECT_TRUE(green(25, 9));
    EXPECT_TRUE(green(60, 8));
    // Points just outside each square, and one between the two squares, must keep the clear
    // colour.
    for (const auto& xy : {std::make_pair(22, 16), std::make_pair(32, 5), std::make_pair(50, 8)})
        EXPECT_EQ(frame.at(xy.first, xy.second), 0x000000FFu) << xy.first << ", " << xy.second;
}

} // namespace

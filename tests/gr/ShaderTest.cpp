/*
 * Checks the fixed-function shader templates of the OpenGL ES backend. It covers the twelve
 * templates the context registers and their flags and blend factors, and lookup by name. It covers
 * the GL state that begin and beginPass leave in the shared EGL_State::sm_current cache, and what
 * clones share with their template. It also covers parameters routed to the context and rendered
 * pixels checked against goldens and spot values. Shaders come from the fixture's shader(name),
 * and texture builds tiny textures from 0xRRGGBBAA literals.
 */
#include "support/GLContextTest.h"

#include <gr/GraphicsException.h>
#include <gr/ogles/EGL_Shader_Default.h>
#include <gr/ogles/EGL_State.h>
#include <gr/ogles/EGL_Texture.h>

#include <GLES/gl.h>

using gr::EGL_Shader_Default;
using gr::EGL_State;
using gr::SurfaceFormat;
using testsupport::GLContextTest;

namespace {

class ShaderTest : public GLContextTest {
protected:
    // A texture of w x h A8B8G8R8 texels, given as 0xRRGGBBAA.
    lang::Ptr<gr::Texture> texture(int w, int h, std::initializer_list<std::uint32_t> texels) {
        // The texture is created empty and then filled with one blt from the packed bytes.
        lang::Ptr<gr::Texture> t = m_context->createTexture(w, h, 0, SurfaceFormat::A8B8G8R8, nullptr, 0);
        std::vector<unsigned char> bytes;
        // Each 0xRRGGBBAA value is written high byte first, giving R, G, B, A in memory and a row
        // pitch of w * 4.
        for (std::uint32_t c : texels)
            for (int shift : {24, 16, 8, 0})
                bytes.push_back(static_cast<unsigned char>(c >> shift));
        t->blt(0, 0, bytes.data(), w * 4, 0, w, h, SurfaceFormat::A8B8G8R8, nullptr, SurfaceFormat());
        return t;
    }

    EGL_Shader_Default* templateShader(const char* name) {
        lang::Ptr<gr::Shader> s = shader(name);
        return static_cast<EGL_Shader_Default*>(s.ptr());
    }
};

// The expected name, flags and blend source and destination of one template.
struct TemplateRow {
    const char* name;
    int flags;
    int src;
    int dst;
};

// Rows are in the context's registration order; index 7 is sprite-alpha, which a later test reads
// back directly.
const TemplateRow TEMPLATES[] = {
    {"unlit-plain", 0x1000, GL_ONE, GL_ZERO},
    {"unlit-tex", 0x4000, GL_ONE, GL_ZERO},
    {"unlit-tex-alpha", 0xC000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {"diff-plain", 0x3000, GL_ONE, GL_ZERO},
    {"diff-tex", 0x6000, GL_ONE, GL_ZERO},
    {"diff-tex-alpha", 0xB000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {"sprite", 0x1C000, GL_ONE, GL_ZERO},
    {"sprite-alpha", 0x1C000, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
    {"sprite-straightalpha", 0x1C000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {"sprite-plain", 0x19000, GL_ONE, GL_ZERO},
    {"sprite-alphaplain", 0x19000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {"lines-debug", 0x9000, GL_ONE, GL_ZERO},
};

} // namespace

// Every template also starts with no sorting and priority 0.
TEST_F(ShaderTest, ContextRegistersTheTwelveTemplatesInOrder) {
    const auto& templates = m_context->templates();
    ASSERT_EQ(templates.size(), 12);
    for (int i = 0; i < 12; ++i) {
        auto* t = static_cast<EGL_Shader_Default*>(templates[i].ptr());
        EXPECT_STREQ(t->name().c_str(), TEMPLATES[i].name);
        EXPECT_EQ(t->flags(), TEMPLATES[i].flags) << TEMPLATES[i].name;
        EXPECT_EQ(t->blendSrc(), TEMPLATES[i].src) << TEMPLATES[i].name;
        EXPECT_EQ(t->blendDst(), TEMPLATES[i].dst) << TEMPLATES[i].name;
        EXPECT_EQ(t->sort(), gr::Shader::SORT_NONE);
        EXPECT_EQ(t->priority(), 0);
    }
}

// A path with a folder and extension resolves to the same template. Each call returns a separate
// shader, and an unknown name throws with the message shown.
TEST_F(ShaderTest, NamesFindTemplatesByBaseName) {
    lang::Ptr<gr::Shader> a = m_context->createShader("sprite-alpha", 0);
    lang::Ptr<gr::Shader> b = m_context->createShader("shaders/sprite-alpha.fx", 0);
    EXPECT_STREQ(a->name().c_str(), "sprite-alpha");
    EXPECT_STREQ(b->name().c_str(), "sprite-alpha");
    EXPECT_NE(a.ptr(), b.ptr());
    try {
        m_context->createShader("sprite-alpha2", 0);
        FAIL() << "no exception";
    } catch (const gr::GraphicsException& e) {
        EXPECT_STREQ(e.getMessage().format().c_str(), "Shader template sprite-alpha2 not found");
    }
}

// A shader built with flags 0 turns on depth testing with GL_LESS and depth writes, culling and
// alpha testing. It leaves lighting, colour material, blending, dithering and texturing off.
TEST_F(ShaderTest, NoFlagsMeansDepthAndCullingWithoutTexturingOrBlending) {
    lang::Ptr<EGL_Shader_Default> s = new EGL_Shader_Default(m_context, "plain", 0);
    s->begin();
    s->beginPass(0);
    EGL_State& st = EGL_State::sm_current;
    EXPECT_FALSE(st.isEnabled(GL_COLOR_MATERIAL));
    EXPECT_FALSE(st.isEnabled(GL_LIGHTING));
    EXPECT_FALSE(st.isEnabled(GL_BLEND));
    EXPECT_TRUE(st.isEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(st.depthFunc, unsigned(GL_LESS));
    EXPECT_TRUE(st.depthMask);
    EXPECT_TRUE(st.isEnabled(GL_CULL_FACE));
    EXPECT_TRUE(st.isEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(st.isEnabled(GL_DITHER));
    EXPECT_FALSE(st.capabilities[GL_TEXTURE_2D]);
    EXPECT_FALSE(st.capabilities[GL_TEXTURE_2D + 1]);
}

// Blending goes off only for GL_ONE with GL_ZERO; even GL_ZERO with GL_ZERO leaves it on.
TEST_F(ShaderTest, OnlyTheExactPairOneZeroTurnsBlendingOff) {
    lang::Ptr<EGL_Shader_Default> s = new EGL_Shader_Default(m_context, "b", 0);
    s->setBlend(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    s->begin();
    EXPECT_TRUE(EGL_State::sm_current.isEnabled(GL_BLEND));
    EXPECT_EQ(EGL_State::sm_current.blendDst, unsigned(GL_ONE_MINUS_SRC_ALPHA));
    s->setBlend(GL_ZERO, GL_ZERO);
    s->begin();
    EXPECT_TRUE(EGL_State::sm_current.isEnabled(GL_BLEND));
    s->setBlend(GL_ONE, GL_ZERO);
    s->begin();
    EXPECT_FALSE(EGL_State::sm_current.isEnabled(GL_BLEND));
}

// A texture is bound only when the template carries the base-map flag and a map has been set.
// diff-tex-alpha binds nothing and leaves texturing off.
TEST_F(ShaderTest, BaseMapsAreBoundOnlyWithTheirFlag) {
    auto t0 = texture(1, 1, {0xFF0000FF});
    auto t1 = texture(1, 1, {0x00FF00FF});
    const unsigned name0 = static_cast<gr::EGL_Texture*>(t0.ptr())->textureName();
    EGL_State& st = EGL_State::sm_current;

    lang::Ptr<gr::Shader> plain = shader("unlit-plain");
    plain->setTexture("BASEMAP1", t1);
    plain->begin();
    EXPECT_EQ(st.boundTextures[1], 0u) << "no FLAG_BASEMAP";

    lang::Ptr<gr::Shader> tex = shader("unlit-tex");
    tex->begin();
    EXPECT_EQ(st.boundTextures[0], 0u) << "flag without a map";
    tex->setTexture("BASEMAP", t0);
    tex->begin();
    EXPECT_EQ(st.boundTextures[0], name0);

    lang::Ptr<gr::Shader> untextured = shader("diff-tex-alpha");
    untextured->setTexture("BASEMAP", t0);
    untextured->begin();
    EXPECT_EQ(st.boundTextures[0], 0u) << "diff-tex-alpha has no FLAG_BASEMAP";
    EXPECT_FALSE(st.capabilities[GL_TEXTURE_2D]);
}

// Blend and sort set on clone a show in the template and in clone b, so they are shared.
TEST_F(ShaderTest, ClonesShareBlendAndSortButNotTheirOwnValues) {
    lang::Ptr<gr::Shader> a = shader("sprite-alpha");
    lang::Ptr<gr::Shader> b = shader("sprite-alpha");
    static_cast<EGL_Shader_Default*>(a.ptr())->setBlend(GL_SRC_ALPHA, GL_ONE);
    a->setSort(gr::Shader::SORT_FRONT_TO_BACK);
    auto* tmpl = static_cast<EGL_Shader_Default*>(m_context->templates()[7].ptr());
    EXPECT_EQ(tmpl->blendSrc(), GL_SRC_ALPHA);
    EXPECT_EQ(static_cast<EGL_Shader_Default*>(b.ptr())->blendDst(), GL_ONE);
    EXPECT_EQ(b->sort(), gr::Shader::SORT_FRONT_TO_BACK);
    // This puts back the template's table values after the shared change.
    tmpl->setBlend(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    tmpl->setSort(gr::Shader::SORT_NONE);

    // The scale-bias is each clone's own: it shows in the model-view that beginPass loads.
    a->setVector("SCALEBIAS", math::float4(2, 0, 0, 0));
    b->begin();
    b->beginPass(0);
    EXPECT_EQ(EGL_State::sm_current.matrices[0](0, 0), 1.f);
    a->begin();
    a->beginPass(0);
    EXPECT_EQ(EGL_State::sm_current.matrices[0](0, 0), 2.f);
}

// With SORT_NONE the camera position stays at 0 in the context. After switching to a sorting mode
// it becomes 1.
TEST_F(ShaderTest, CameraPositionFollowsOnlySortingShaders) {
    lang::Ptr<gr::Shader> s = shader("unlit-plain");
    s->setVector(gr::Shader::PARAM_CAMERAP, math::float4(1, 2, 3, 1));
    EXPECT_EQ(m_context->cameraPosition().x, 0.f);
    s->setSort(gr::Shader::SORT_BACK_TO_FRONT);
    s->setVector(gr::Shader::PARAM_CAMERAP, math::float4(1, 2, 3, 1));
    s->setSort(gr::Shader::SORT_NONE);
    EXPECT_EQ(m_context->cameraPosition().x, 1.f);
}

// World and projection matrices set on a shader are stored by the context.
TEST_F(ShaderTest, MatrixParametersGoToTheContext) {
    lang::Ptr<gr::Shader> s = shader("unlit-plain");
    math::float4x4 world(1);
    world(0, 3) = 4;
    s->setMatrix(gr::Shader::PARAM_WORLDTM, world);
    EXPECT_EQ(m_context->worldMatrix()(0, 3), 4.f);
    s->setMatrix(gr::Shader::PARAM_PROJTM, world);
    EXPECT_EQ(m_context->projectionTransform()(0, 3), 4.f);
}

// Recording starts after the first begin and pass. Another pass costs no GL calls, and a repeated
// begin costs exactly one glColor4f.
TEST_F(ShaderTest, SecondBeginAndOtherPassesCostNoStateCalls) {
    lang::Ptr<gr::Shader> s = shader("sprite-alpha");
    s->begin();
    s->beginPass(0);
    auto& rec = record();
    s->beginPass(1);
    EXPECT_EQ(rec.total(), 0) << rec.dump();
    s->begin();
    EXPECT_EQ(rec.total(), 1) << rec.dump();
    EXPECT_EQ(rec.count("glColor4f"), 1);
}

// The w = 0 light position is sent once by beginPass through glLightfv, and the specular material
// is set.
TEST_F(ShaderTest, LightingPlacesLightZeroThroughTheViewMatrix) {
    lang::Ptr<gr::Shader> s = shader("diff-plain");
    s->setVector(gr::Shader::PARAM_LIGHTP0, math::float4(0, 0, 1, 0));
    s->setVector(gr::Shader::PARAM_LIGHTC0, math::float4(1, 1, 1, 1));
    s->begin();
    auto& rec = record();
    s->beginPass(0);
    EXPECT_TRUE(EGL_State::sm_current.isEnabled(GL_LIGHTING));
    EXPECT_TRUE(EGL_State::sm_current.isEnabled(GL_LIGHT0));
    EXPECT_EQ(rec.count("glLightfv", {GL_LIGHT0, GL_POSITION}), 1);
    EXPECT_EQ(rec.count("glMaterialfv", {GL_FRONT_AND_BACK, GL_SPECULAR}), 1);
}

TEST_F(ShaderTest, EveryTemplateBlendsAsNamed) {
    // One column per template over a grey background: each draws a blue,
    // half-transparent vertex colour over a red, half-transparent texture
    // (left texel) and an opaque green one (right texel).
    recreate(96, 16, 0);
    auto t = texture(2, 1, {0xFF000080, 0x00FF00FF});
    m_context->clear(0xFF404040, true, true, false);
    const math::float4 blue(0, 0, 255, 128);
    for (int i = 0; i < 12; ++i) {
        lang::Ptr<gr::Shader> s = shader(TEMPLATES[i].name);
        s->setTexture("BASEMAP", t);
        // Column i spans 2/12 of clip space starting at -1.
        const float x0 = -1 + i * (2.f / 12);
        drawQuad(s, x0, -1, x0 + 2.f / 12, 1, &blue, true);
    }
    m_context->present();
    EXPECT_TRUE(testsupport::matchesGolden(m_gl->lastFrame(), "gr/templates", 2));

    const testsupport::Pixels& f = m_gl->lastFrame();
    // sprite-plain: the vertex colour replaces the background.
    EXPECT_EQ(f.at(9 * 8 + 4, 8), 0x0000FF80u);
    // sprite-alphaplain: blue at half over grey.
    EXPECT_NEAR(int(f.at(10 * 8 + 4, 8) >> 24), 0x20, 1);
    // Blue at alpha 128 over grey 0x40 gives red 0x40 × 0.5 = 0x20 and blue 127.5 + 32 ≈ 0xA0.
    EXPECT_NEAR(int((f.at(10 * 8 + 4, 8) >> 8) & 0xFF), 0xA0, 1);
}

// An unknown float parameter is ignored without an error.
TEST_F(ShaderTest, AlphaFactorFadesStraightAndPremultipliedColour) {
    auto t = texture(1, 1, {0xFFFFFFFF});
    m_context->clear(0xFF000000, true, true, false);
    for (const char* name : {"sprite-alpha", "sprite-straightalpha"}) {
        lang::Ptr<gr::Shader> s = shader(name);
        s->setTexture("BASEMAP", t);
        s->setFloat("ALPHA_FACTOR", 0.5f);
        s->setFloat("NO_SUCH_PARAMETER", 9);
        // Character 7 is 'a' in sprite-alpha and 's' in sprite-straightalpha, so the first draws
        // on the left half and the second on the right.
        const float x0 = name[7] == 'a' ? -1.f : 0.f;
        drawQuad(s, x0, -1, x0 + 1, 1, nullptr, true);
    }
    m_context->present();
    const testsupport::Pixels& f = m_gl->lastFrame();
    // White at half strength over black either way.
    EXPECT_NEAR(int(f.at(WIDTH / 4, HEIGHT / 2) >> 24), 128, 1);
    EXPECT_NEAR(int(f.at(3 * WIDTH / 4, HEIGHT / 2) >> 24), 128, 1);
}

// The mask's alpha 0x80 halves the red over black, and its green does not reach the colour.
TEST_F(ShaderTest, SecondUnitMasksAlphaAndKeepsColour) {
    auto red = texture(1, 1, {0xFF0000FF});
    auto mask = texture(1, 1, {0x00FF0080});
    m_context->clear(0xFF000000, true, true, false);
    lang::Ptr<gr::Shader> s = shader("sprite-straightalpha");
    s->setTexture("BASEMAP", red);
    s->setTexture("BASEMAP1", mask);
    drawQuad(s, -1, -1, 1, 1, nullptr, true);
    m_context->present();
    const std::uint32_t p = m_gl->lastFrame().at(WIDTH / 2, HEIGHT / 2);
    EXPECT_NEAR(int(p >> 24), 128, 1) << std::hex << p;
    EXPECT_EQ((p >> 16) & 0xFF, 0u) << "the mask's green must not show";
}

// The green quad at 0.5 fails GL_LESS against the red one drawn at -0.5 over the same left half.
TEST_F(ShaderTest, DepthTestAndCullingHideWhatTheyShould) {
    m_context->clear(0xFF000000, true, true, false);
    const math::float4 red(255, 0, 0, 255), green(0, 255, 0, 255);
    lang::Ptr<gr::Shader> s = shader("unlit-plain");
    drawQuad(s, -1, -1, 0, 1, &red, false, -0.5f);
    drawQuad(s, -1, -1, 0, 1, &green, false, 0.5f);
    // Turned round, the same quad shows its back and is culled.
    m_context->flipWindingOrder();
    drawQuad(s, 0, -1, 1, 1, &green, false);
    m_context->flipWindingOrder();
    m_context->present();
    EXPECT_EQ(m_gl->lastFrame().at(WIDTH / 4, HEIGHT / 2), 0xFF0000FFu) << "the farther quad is hidden";
    EXPECT_EQ(m_gl->lastFrame().at(3 * WIDTH / 4, HEIGHT / 2), 0x000000FFu) << "the back face is culled";
}

// Depths vary by column (0, 0.1, 0.2), so depth state is exercised as well as blending.
TEST_F(ShaderTest, BypassingTheStateCacheDrawsTheSamePixels) {
    auto t = texture(2, 1, {0xFF000080, 0x00FF00FF});
    testsupport::Pixels frames[2];
    for (bool bypass : {false, true}) {
        EGL_State::sm_current.bypass = bypass;
        m_context->clear(0xFF404040, true, true, false);
        const math::float4 blue(0, 0, 255, 128);
        for (int i = 0; i < 12; ++i) {
            lang::Ptr<gr::Shader> s = shader(TEMPLATES[i].name);
            s->setTexture("BASEMAP", t);
            const float x0 = -1 + i * (2.f / 12);
            drawQuad(s, x0, -1, x0 + 2.f / 12, 1, &blue, true, 0.1f * (i % 3));
        }
        m_context->present();
        frames[bypass] = m_gl->lastFrame();
    }
    // The bypass flag lives in the shared static cache, so it is reset for the tests that follow.
    EGL_State::sm_current.bypass = false;
    EXPECT_EQ(frames[0].rgba, frames[1].rgba);
}

/*
 * Tests EGL_Texture creation, upload, conversion, render targets, shadow copies and palettes
 * against the GL that the GLContextTest fixture records. make() creates textures through the
 * context, and show() draws one over the whole screen so that m_gl->lastFrame() can be read back.
 * Some tests replace single driver entry points through rec.forward() with the fake functions
 * below. These read the file-level sm_maxTextureSize and sm_extensions, so those must be set
 * before the call they answer. The checks cover GL calls by name and arguments, the context's
 * statistics, the state cache in EGL_State::sm_current, and sampled screen colours.
 */
#include "support/GLContextTest.h"

#include <gr/GraphicsException.h>
#include <gr/ogles/EGL_Palette.h>
#include <gr/ogles/EGL_State.h>
#include <gr/ogles/EGL_Texture.h>
#include <lang/Debug.h>

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cstring>
#include <string>

using gr::EGL_State;
using gr::EGL_Texture;
using gr::SurfaceFormat;
using testsupport::GLContextTest;

namespace {

class TextureTest : public GLContextTest {
protected:
    // Creates the texture with no initial data and casts the context's result to EGL_Texture;
    // usage 0 gives a plain texture.
    lang::Ptr<EGL_Texture> make(int w, int h, int mips, SurfaceFormat::SurfaceFormatType f, int usage = 0) {
        return static_cast<EGL_Texture*>(m_context->createTexture(w, h, mips, f, nullptr, usage));
    }

    // Draws the texture over the whole screen without blending.
    void show(gr::Texture* t) {
        // Clears to opaque black and presents after drawing, so the next lastFrame() holds this
        // texture.
        lang::Ptr<gr::Shader> s = shader("sprite");
        s->setTexture("BASEMAP", t);
        m_context->clear(0xFF000000, true, true, false);
        drawQuad(s, -1, -1, 1, 1, nullptr, true);
        m_context->present();
    }
};

// The driver's answers that the tests fake.
int sm_maxTextureSize;
// Answers only GL_MAX_TEXTURE_SIZE and leaves *data as it was for any other query.
void fakeGetIntegerv(unsigned pname, int* data) {
    if (pname == GL_MAX_TEXTURE_SIZE)
        *data = sm_maxTextureSize;
}

const char* sm_extensions;
// Returns the same sm_extensions list for every name queried.
const unsigned char* fakeGetString(unsigned) { return reinterpret_cast<const unsigned char*>(sm_extensions); }

// Reports every framebuffer as having an incomplete attachment, so creating a render target fails.
unsigned incompleteFramebufferStatus(unsigned) { return GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_OES; }

// Does nothing in place of glTexImage2D, so a very large texture can be created and counted
// without the driver allocating it.
void defineNothing(unsigned, int, int, int, int, int, unsigned, unsigned, const void*) {}

} // namespace

// mips counts the halvings below the base level, and only a chain that reaches 1x1 gets a mipmap
// min filter. 256 needs 8 halvings, 300x200 also needs 8 (300, 150, 75, 37, 18, 9, 4, 2, 1),
// 256x512 needs 9, and 1x1 needs 0. So 256x256 with 7 falls back to GL_LINEAR.
TEST_F(TextureTest, FullMipChainsAreSampledWithMipmaps) {
    struct Row {
        int w, h, mips;
        int filter;
    };
    for (Row row : {Row{256, 256, 8, GL_LINEAR_MIPMAP_NEAREST}, Row{256, 256, 7, GL_LINEAR},
                    Row{300, 200, 8, GL_LINEAR_MIPMAP_NEAREST}, Row{256, 512, 9, GL_LINEAR_MIPMAP_NEAREST},
                    Row{1, 1, 0, GL_LINEAR_MIPMAP_NEAREST}}) {
        auto& rec = record();
        make(row.w, row.h, row.mips, SurfaceFormat::R5G6B5);
        EXPECT_EQ(rec.count("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, double(row.filter)}), 1)
            << row.w << "x" << row.h << " with " << row.mips;
    }
}

// 64x32 with 3 mips defines 4 levels, down to 8x4. 64x1 with 6 defines 7 levels; its height stays
// at 1 while its width halves to 1. That makes 4 + 7 glTexImage2D calls, of which only some are
// checked by size.
TEST_F(TextureTest, LevelsHalveDownToOnePixel) {
    auto& rec = record();
    make(64, 32, 3, SurfaceFormat::A8B8G8R8);
    make(64, 1, 6, SurfaceFormat::A8B8G8R8);
    const int want[][3] = {{0, 64, 32}, {1, 32, 16}, {2, 16, 8}, {3, 8, 4}, {0, 64, 1}, {3, 8, 1}, {6, 1, 1}};
    for (const auto& w : want)
        EXPECT_EQ(rec.count("glTexImage2D", {GL_TEXTURE_2D, double(w[0]), GL_RGBA, double(w[1]), double(w[2])}), 1)
            << w[0] << ": " << w[1] << "x" << w[2];
    EXPECT_EQ(rec.count("glTexImage2D"), 4 + 7);
}

// Each row must throw before any GL texture exists: no glGenTextures is recorded and
// allocatedTextures is unchanged. In the second row, 40000 * 40000 * 4 bytes is about 6.4e9, above
// the int maximum, even though both sides are within the faked 65536 limit.
TEST_F(TextureTest, TooLargeTexturesAreRefusedBeforeAnyGLObject) {
    const struct {
        int maxSize;
        int w, h;
        SurfaceFormat::SurfaceFormatType format;
        const char* message;
    } rows[] = {
        {2048, 4096, 64, SurfaceFormat::A8B8G8R8, "Texture is too large: 4096x64, maximum supported size: 2048x2048"},
        // Within a driver's side limit, but no int counts its bytes.
        {65536, 40000, 40000, SurfaceFormat::A8B8G8R8,
         "Texture is too large: 40000x40000 A8B8G8R8 takes more than 2147483647 bytes"},
    };
    for (const auto& row : rows) {
        auto& rec = record();
        sm_maxTextureSize = row.maxSize;
        // The override belongs to this row's recording, and stopRecording() ends it before the
        // next row.
        rec.forward().glGetIntegerv = fakeGetIntegerv;
        const int before = m_context->statistics.allocatedTextures;
        try {
            make(row.w, row.h, 0, row.format);
            ADD_FAILURE() << "no exception for " << row.w << "x" << row.h;
        } catch (const gr::GraphicsException& e) {
            EXPECT_STREQ(e.getMessage().format().c_str(), row.message);
        }
        EXPECT_EQ(m_context->statistics.allocatedTextures, before);
        EXPECT_EQ(rec.count("glGenTextures"), 0);
        stopRecording();
    }
}

// Collects whatever lang::Debug writes while the sink below is installed.
static std::string s_diagnostics;

// The message must appear at the very start of the captured output (find returns 0). The sink is
// removed before that check, so later output is not collected.
TEST_F(TextureTest, FormatsWithoutAnyGLEquivalentAreRefused) {
    s_diagnostics.clear();
    lang::Debug::setSink([](const char* text) { s_diagnostics += text; });
    try {
        make(4, 4, 0, SurfaceFormat::D16);
        ADD_FAILURE() << "no exception";
    } catch (const gr::GraphicsException& e) {
        EXPECT_STREQ(e.getMessage().format().c_str(), "No GL texture format for D16");
    }
    lang::Debug::setSink(nullptr);
    EXPECT_EQ(0u, s_diagnostics.find("Trying to create texture with undefined color format: D16\n")) << s_diagnostics;
}

// An R8G8B8 request reports B8G8R8 and counts 16 * 8 * 3 = 384 bytes. The 8192 x 8192 A8B8G8R8
// texture adds 268435456 bytes. Creation must also leave texture 0 bound in the cache.
TEST_F(TextureTest, CreationCountsTexturesAndMemory) {
    auto t = make(16, 8, 0, SurfaceFormat::R8G8B8);
    EXPECT_EQ(t->format(), SurfaceFormat(SurfaceFormat::B8G8R8));
    EXPECT_EQ(m_context->statistics.allocatedTextures, 1);
    EXPECT_EQ(m_context->statistics.allocatedTextureMemory, 16 * 8 * 3);
    // 2^31 bits: counted in int, this overflowed. The driver need not hold it.
    record().forward().glTexImage2D = defineNothing;
    make(8192, 8192, 0, SurfaceFormat::A8B8G8R8);
    EXPECT_EQ(m_context->statistics.allocatedTextureMemory, 16 * 8 * 3 + 8192 * 8192 * 4);
    EXPECT_EQ(t->rect(), gr::Rect(0, 0, 16, 8));
    EXPECT_EQ(EGL_State::sm_current.boundTexture(), 0u) << "nothing is left bound";
}

namespace {

// tolerance is the largest per-channel difference allowed on screen. It is wider for formats with
// 5-bit or 4-bit channels.
struct FormatRow {
    SurfaceFormat::SurfaceFormatType format;
    int tolerance;
};

class TextureFormats : public TextureTest, public ::testing::WithParamInterface<FormatRow> {};

} // namespace

// Uploads four colours in 2 x 2 quarters in the given format, draws the texture full screen, and
// compares the centre of each screen quarter with what the format keeps of that colour.
TEST_P(TextureFormats, UploadShowsTheRightColours) {
    const SurfaceFormat f(GetParam().format);
    // Red, green, blue and a pale half-transparent yellow, as A8R8G8B8.
    const std::uint32_t argb[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFF80};
    // A 4 x 4 texture, one colour per 2 x 2 quarter, so that filtering mixes nothing at the quarters' centres.
    unsigned char indices[16];
    std::uint32_t texels[16];
    for (int i = 0; i < 16; ++i) {
        // Row-major 4 x 4 layout: (i / 8) * 2 picks the top or bottom half and (i % 4) / 2 picks
        // the left or right half. For example, i = 6 (row 1, column 2) gives 1, green, and i = 9
        // (row 2, column 1) gives 2, blue.
        indices[i] = static_cast<unsigned char>((i / 8) * 2 + (i % 4) / 2);
        texels[i] = argb[indices[i]];
    }
    const bool paletted = f.type() == SurfaceFormat::P8;
    unsigned char pixels[16 * 4] = {};
    // P8 data is the indices themselves, and argb is passed to blt as their A8R8G8B8 palette.
    // Every other format converts the A8R8G8B8 texels into f.
    if (paletted)
        std::memcpy(pixels, indices, 16);
    else
        f.copyPixels(pixels, SurfaceFormat(), nullptr, SurfaceFormat::A8R8G8B8, texels, SurfaceFormat(), nullptr, 16);

    auto t = make(4, 4, 0, GetParam().format);
    // The pitch is the byte size of one 4-texel row in f.
    t->blt(0, 0, pixels, f.getMemoryUsage(4, 1), 0, 4, 4, f, paletted ? argb : nullptr,
           paletted ? SurfaceFormat::A8R8G8B8 : SurfaceFormat::UNKNOWN);
    show(t);

    // What the format keeps of each colour, as 8-bit A8B8G8R8 (R, G, B, A in
    // memory); GL widens narrow channels by repeating their bits, so those
    // may come out a quantisation step brighter.
    unsigned char kept[16 * 4];
    // Non-paletted formats convert back from the uploaded pixels, so any precision the format
    // drops shows up in kept. P8 converts from the texels instead, because the indices are not
    // colours.
    SurfaceFormat(SurfaceFormat::A8B8G8R8)
        .copyPixels(kept, SurfaceFormat(), nullptr, paletted ? SurfaceFormat(SurfaceFormat::A8R8G8B8) : f,
                    paletted ? static_cast<const void*>(texels) : pixels, SurfaceFormat(), nullptr, 16);
    // first holds the top-left texel of each 2 x 2 quarter, and at holds the screen point at the
    // centre of that quarter.
    const int first[4] = {0, 2, 8, 10};
    const int at[4][2] = {{WIDTH / 4, HEIGHT / 4},
                          {3 * WIDTH / 4, HEIGHT / 4},
                          {WIDTH / 4, 3 * HEIGHT / 4},
                          {3 * WIDTH / 4, 3 * HEIGHT / 4}};
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t got = m_gl->lastFrame().at(at[i][0], at[i][1]);
        // The frame's pixel has R in the top byte, then G, then B, and kept has R, G, B at byte
        // offsets 0, 1, 2. Alpha is not compared.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(int((got >> (24 - 8 * c)) & 0xFF), kept[4 * first[i] + c], GetParam().tolerance)
                << f.toString() << " texel " << i << " channel " << c << ": " << std::hex << got;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, TextureFormats,
                         ::testing::Values(FormatRow{SurfaceFormat::R8G8B8, 1}, FormatRow{SurfaceFormat::B8G8R8, 1},
                                           FormatRow{SurfaceFormat::A8R8G8B8, 1}, FormatRow{SurfaceFormat::A8B8G8R8, 1},
                                           FormatRow{SurfaceFormat::X8R8G8B8, 1}, FormatRow{SurfaceFormat::R5G6B5, 8},
                                           FormatRow{SurfaceFormat::R5G5B5, 8}, FormatRow{SurfaceFormat::A1R5G5B5, 8},
                                           FormatRow{SurfaceFormat::A4R4G4B4, 17},
                                           FormatRow{SurfaceFormat::R4G4B4A4, 17},
                                           FormatRow{SurfaceFormat::R5G5B5A1, 8}, FormatRow{SurfaceFormat::L8, 1},
                                           FormatRow{SurfaceFormat::A8L8, 1}, FormatRow{SurfaceFormat::P8, 1}),
                         [](const ::testing::TestParamInfo<FormatRow>& row) {
                             return SurfaceFormat(row.param.format).toString();
                         });

// The first texture is created while the real extension list is in effect and keeps ETC1 storage.
// The second is built after the extension string is faked to lack ETC1, so it must store R5G6B5
// and decode in software with no compressed upload. The two screens are then compared within 8 per
// channel on a grid of points.
TEST_F(TextureTest, EtcConvertedInSoftwareMatchesTheDriver) {
    // One block, differential mode, with varied indices.
    const unsigned char block[8] = {0x7A, 0x4C, 0x23, 0x52, 0x9C, 0x35, 0x6A, 0xF1};
    auto native = make(4, 4, 0, SurfaceFormat::ETC1_RGB_4BPP);
    ASSERT_EQ(native->storageFormat(), SurfaceFormat(SurfaceFormat::ETC1_RGB_4BPP));
    native->blt(0, 0, block, 8, 0, 4, 4, SurfaceFormat::ETC1_RGB_4BPP, nullptr, SurfaceFormat());
    show(native);
    const testsupport::Pixels driver = m_gl->lastFrame();

    auto& rec = record();
    sm_extensions = "GL_OES_framebuffer_object";
    rec.forward().glGetString = fakeGetString;
    // Constructed directly, after glGetString is faked, so the storage format is chosen from the
    // faked extension list.
    lang::Ptr<EGL_Texture> converted = new EGL_Texture(m_context, 4, 4, 0, SurfaceFormat::ETC1_RGB_4BPP, nullptr, 0);
    EXPECT_EQ(converted->storageFormat(), SurfaceFormat(SurfaceFormat::R5G6B5));
    converted->blt(0, 0, block, 8, 0, 4, 4, SurfaceFormat::ETC1_RGB_4BPP, nullptr, SurfaceFormat());
    EXPECT_EQ(rec.count("glCompressedTexImage2D"), 0);
    stopRecording();
    show(converted);
    for (int y = 2; y < HEIGHT; y += 8)
        for (int x = 4; x < WIDTH; x += 16)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(int((m_gl->lastFrame().at(x, y) >> (24 - 8 * c)) & 0xFF),
                            int((driver.at(x, y) >> (24 - 8 * c)) & 0xFF), 8)
                    << x << "," << y;
}

// The test GL lacks PVRTC, so the texture keeps its reported format but stores A8B8G8R8. The 32
// zero bytes, 8 x 8 texels at 4 bits each, are decoded and sent as one RGBA glTexSubImage2D
// covering the whole texture.
TEST_F(TextureTest, PvrtcIsDecodedWhenTheDriverLacksIt) {
    auto t = make(8, 8, 0, SurfaceFormat::RGBA_PVRTC_GL_4BPP);
    EXPECT_EQ(t->format(), SurfaceFormat(SurfaceFormat::RGBA_PVRTC_GL_4BPP));
    EXPECT_EQ(t->storageFormat(), SurfaceFormat(SurfaceFormat::A8B8G8R8));
    const unsigned char blocks[32] = {};
    auto& rec = record();
    t->blt(0, 0, blocks, 16, 0, 8, 8, SurfaceFormat::RGBA_PVRTC_GL_4BPP, nullptr, SurfaceFormat());
    EXPECT_EQ(rec.count("glCompressedTexImage2D"), 0);
    EXPECT_EQ(rec.count("glTexSubImage2D", {GL_TEXTURE_2D, 0, 0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE}), 1);
}

// Only an exact space-separated word counts: a longer word that begins with the ETC1 extension
// name does not enable it, wherever it appears. The other formats map independently of the
// extension list.
TEST_F(TextureTest, EtcNeedsTheWholeExtensionWord) {
    auto& rec = record();
    rec.forward().glGetString = fakeGetString;
    const SurfaceFormat etc1(SurfaceFormat::ETC1_RGB_4BPP);
    sm_extensions = "GL_A GL_OES_compressed_ETC1_RGB8_texture GL_B";
    EXPECT_EQ(gr::convertToCompatibleSurfaceFormat(etc1), etc1);
    sm_extensions = "GL_OES_compressed_ETC1_RGB8_texture_more GL_OES_compressed_ETC1_RGB8_texture";
    EXPECT_EQ(gr::convertToCompatibleSurfaceFormat(etc1), etc1);
    sm_extensions = "GL_OES_compressed_ETC1_RGB8_texture_more";
    EXPECT_EQ(gr::convertToCompatibleSurfaceFormat(etc1), SurfaceFormat(SurfaceFormat::R5G6B5));
    EXPECT_EQ(gr::convertToCompatibleSurfaceFormat(SurfaceFormat::A8R8G8B8), SurfaceFormat(SurfaceFormat::A8B8G8R8));
    EXPECT_EQ(gr::convertToCompatibleSurfaceFormat(SurfaceFormat::P4), SurfaceFormat(SurfaceFormat::A8B8G8R8));
    EXPECT_EQ(gr::convertToCompatibleSurfaceFormat(SurfaceFormat::R5G6B5), SurfaceFormat(SurfaceFormat::R5G6B5));
}

// Creating a render target leaves the cache with a magenta clear colour (red, blue and alpha 1,
// green 0) and the depth mask off. Green drawn over the right half of the target then shows beside
// the magenta left half.
TEST_F(TextureTest, RenderTargetsStartMagentaAndTakeDrawing) {
    auto target = make(16, 16, 0, SurfaceFormat::A8B8G8R8, EGL_Texture::USAGE_RENDER_TARGET);
    const float* cc = EGL_State::sm_current.clearColor;
    EXPECT_EQ(cc[0] + cc[2] + cc[3], 3.f);
    EXPECT_EQ(cc[1], 0.f);
    EXPECT_FALSE(EGL_State::sm_current.depthMask);

    m_context->setRenderTarget(target);
    const math::float4 green(0, 255, 0, 255);
    drawQuad(shader("sprite-plain"), 0, -1, 1, 1, &green, false);
    m_context->setRenderTarget(nullptr);
    show(target);
    EXPECT_EQ(m_gl->lastFrame().at(WIDTH / 4, HEIGHT / 2), 0xFF00FFFFu);
    EXPECT_EQ(m_gl->lastFrame().at(3 * WIDTH / 4, HEIGHT / 2), 0x00FF00FFu);
}

// On failure, both the texture and its framebuffer must be deleted exactly once before the
// exception leaves.
TEST_F(TextureTest, IncompleteRenderTargetsThrow) {
    auto& rec = record();
    rec.forward().glCheckFramebufferStatusOES = incompleteFramebufferStatus;
    EXPECT_THROW(make(16, 16, 0, SurfaceFormat::A8B8G8R8, EGL_Texture::USAGE_RENDER_TARGET), gr::GraphicsException);
    EXPECT_EQ(rec.count("glDeleteTextures"), 1);
    EXPECT_EQ(rec.count("glDeleteFramebuffersOES"), 1);
}

// After the local Ptr goes away, the context's reference is the only one left. Clearing the target
// at the end releases it.
TEST_F(TextureTest, RenderTargetIsHeldWhileItIsTheTarget) {
    gr::Texture* raw;
    {
        auto target = make(16, 16, 0, SurfaceFormat::A8B8G8R8, EGL_Texture::USAGE_RENDER_TARGET);
        raw = target;
        m_context->setRenderTarget(target);
    }
    EXPECT_EQ(raw->referenceCount(), 1);
    m_context->setRenderTarget(nullptr);
}

// With the first scale-bias the left quarter of the screen samples the red texels. The second
// setting must move that point into the green right half of the 4 x 1 texture.
TEST_F(TextureTest, ScaleBiasMovesTheTextureCoordinates) {
    auto t = make(4, 1, 0, SurfaceFormat::A8B8G8R8);
    const std::uint32_t texels[4] = {0xFF0000FF, 0xFF0000FF, 0xFF00FF00, 0xFF00FF00};
    t->blt(0, 0, texels, 16, 0, 4, 1, SurfaceFormat::A8B8G8R8, nullptr, SurfaceFormat());
    lang::Ptr<gr::Shader> s = shader("sprite");
    s->setTexture("BASEMAP", t);
    gr::VertexFormat f;
    f.addPosition(gr::VertexFormat::FLOAT3);
    f.addTextureCoordinate(gr::VertexFormat::FLOAT2);
    lang::Ptr<gr::Primitive> quad = m_context->createPrimitive(gr::Primitive::PRIM_TRIANGLE_STRIP, f, 4, 0, 0);
    {
        gr::ContextObject::Lock lock(quad, gr::ContextObject::LOCK_WRITE);
        const math::float4 pos[4] = {{-1, 1, 0, 1}, {1, 1, 0, 1}, {-1, -1, 0, 1}, {1, -1, 0, 1}};
        const math::float4 uv[4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}};
        quad->setVertexPositions(0, pos, 4);
        quad->setVertexTextureCoordinates(0, 0, uv, 4);
    }
    quad->setShader(s);
    std::uint32_t left[2];
    for (int i = 0; i < 2; ++i) {
        quad->setVertexTextureCoordinateScaleBias(i ? math::float4(0.5f, 0.5f, 0, 0) : math::float4(1, 0, 0, 0));
        // Each pass resets the projection and renders the quad through the shader's begin, pass
        // and end, then presents it for readback.
        m_context->setOrthographicProjection();
        s->begin();
        s->beginPass(0);
        quad->render();
        s->end();
        m_context->present();
        left[i] = m_gl->lastFrame().at(WIDTH / 4, HEIGHT / 2);
    }
    EXPECT_EQ(left[0], 0xFF0000FFu) << "red on the left without the scale-bias";
    EXPECT_EQ(left[1], 0x00FF00FFu) << "only the green right half with it";
}

// Copies are only kept for uploads made while textureShadowing is on. Hibernation frees the GL
// name, and resumption creates a new one and replays the single copy, adding none. The redrawn
// frame must match the frame shown before.
TEST_F(TextureTest, ShadowCopiesRebuildTexturesAfterHibernation) {
    auto t = make(2, 1, 0, SurfaceFormat::A8B8G8R8);
    const std::uint32_t texels[2] = {0xFF0000FF, 0xFF00FF00};
    t->blt(0, 0, texels, 8, 0, 2, 1, SurfaceFormat::A8B8G8R8, nullptr, SurfaceFormat());
    EXPECT_EQ(t->shadowCount(), 0) << "no copies while shadowing is off";

    m_context->textureShadowing = true;
    t->blt(0, 0, texels, 8, 0, 2, 1, SurfaceFormat::A8B8G8R8, nullptr, SurfaceFormat());
    EXPECT_EQ(t->shadowCount(), 1);
    show(t);
    const testsupport::Pixels before = m_gl->lastFrame();
    m_context->hibernateContext();
    EXPECT_EQ(t->textureName(), 0u);
    m_context->resumeContext();
    EXPECT_NE(t->textureName(), 0u);
    EXPECT_EQ(t->shadowCount(), 1) << "the replay records nothing";
    show(t);
    EXPECT_EQ(m_gl->lastFrame().rgba, before.rgba);
}

// The 12-byte pitch holds three A8R8G8B8 texels per row, the third being padding. After
// resumption, the replayed copy must draw exactly what the first upload drew.
TEST_F(TextureTest, ShadowCopyOfAPaddedConvertedUploadReplaysItsOwnRows) {
    auto t = make(2, 2, 0, SurfaceFormat::A8B8G8R8);
    m_context->textureShadowing = true;
    // A8R8G8B8 rows of two texels and one texel of padding: red, green / blue, white.
    const std::uint32_t texels[6] = {0xFFFF0000, 0xFF00FF00, 0, 0xFF0000FF, 0xFFFFFFFF, 0};
    t->blt(0, 0, texels, 12, 0, 2, 2, SurfaceFormat::A8R8G8B8, nullptr, SurfaceFormat());
    show(t);
    const testsupport::Pixels before = m_gl->lastFrame();
    m_context->hibernateContext();
    m_context->resumeContext();
    show(t);
    EXPECT_EQ(m_gl->lastFrame().rgba, before.rgba);
}

// Because the destroyed texture left the list, hibernation has nothing to delete.
TEST_F(TextureTest, DestroyedTexturesLeaveTheContextsList) {
    m_context->textureShadowing = true;
    { auto t = make(2, 2, 0, SurfaceFormat::A8B8G8R8); }
    auto& rec = record();
    m_context->hibernateContext();
    EXPECT_EQ(rec.count("glDeleteTextures"), 0);
}

// The shader binds t on units 0 and 1. Deleting it must clear every unit the cache holds it on,
// not only the active one.
TEST_F(TextureTest, DeletedTexturesLeaveEveryUnitOfTheCache) {
    {
        auto t = make(2, 2, 0, SurfaceFormat::A8B8G8R8);
        lang::Ptr<gr::Shader> s = shader("unlit-tex");
        s->setTexture("BASEMAP", t);
        s->setTexture("BASEMAP1", t);
        s->begin();
        EGL_State::sm_current.setActiveTexture(GL_TEXTURE0);
        EXPECT_EQ(EGL_State::sm_current.boundTextures[1], t->textureName());
    }
    EXPECT_EQ(EGL_State::sm_current.boundTextures[0], 0u);
    EXPECT_EQ(EGL_State::sm_current.boundTextures[1], 0u);
}

// Entries are stored 4 bytes each, so entry 10 starts at byte 40. R8G8B8 input gains alpha 0xFF,
// and the zeroed neighbours at bytes 39 and 48 stay untouched. getEntries from 10 reads back from
// entry 10, not from the start of the table.
TEST_F(TextureTest, PalettesKeepEntriesAsA8R8G8B8) {
    lang::Ptr<gr::Palette> p = m_context->createPalette(256);
    EXPECT_EQ(p->entries(), 256);
    std::vector<unsigned char> zeros(1024, 0);
    p->setEntries(0, zeros.data(), SurfaceFormat::A8R8G8B8, 256);
    const unsigned char rgb[6] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    p->setEntries(10, rgb, SurfaceFormat::R8G8B8, 2);
    const unsigned char* stored = static_cast<gr::EGL_Palette*>(p.ptr())->data();
    const unsigned char want[8] = {0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0xFF};
    EXPECT_EQ(std::memcmp(stored + 40, want, 8), 0);
    EXPECT_EQ(stored[39], 0);
    EXPECT_EQ(stored[48], 0);
    unsigned char back[1024];
    p->getEntries(0, back, SurfaceFormat::A8R8G8B8, 256);
    EXPECT_EQ(std::memcmp(back, stored, 1024), 0);
    p->getEntries(10, back, SurfaceFormat::A8R8G8B8, 2);
    EXPECT_EQ(std::memcmp(back, want, 8), 0) << "the first entry counts in the table, as for setEntries";
}

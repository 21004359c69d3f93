#include "support/GLContextTest.h"
#include "support/ImageFiles.h"
#include "support/TempDir.h"

#include <gr/Image.h>
#include <gr/RenderState2D.h>

#include <cmath>
#include <string>

using testsupport::GLContextTest;

namespace {

// The surface; logical sizes swap for orientations 1 and 3, and the scene
// keeps inside the 64 x 64 both share.
constexpr int SURFACE_W = 96;
constexpr int SURFACE_H = 64;

// A 16 x 8 sheet of two 8 x 8 cells. Cell 0: red, green, blue and white
// quarters with a transparent 2 x 2 corner; cell 1: yellow with a cyan row.
std::string spriteSheet() {
    testsupport::PngImage p;
    p.width = 16;
    p.height = 8;
    p.colorType = 6;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const char* px;
            if (x >= 8)
                px = y == 3 ? "\x00\xff\xff\xff" : "\xff\xff\x00\xff";
            else if (x < 2 && y < 2)
                px = "\x00\x00\x00\x00";
            else if (y < 4)
                px = x < 4 ? "\xff\x00\x00\xff" : "\x00\xff\x00\xff";
            else
                px = x < 4 ? "\x00\x00\xff\xff" : "\xff\xff\xff\xff";
            p.rows.append(px, 4);
        }
    return makePng(p);
}

class Scene2D : public GLContextTest, public ::testing::WithParamInterface<int> {
protected:
    // The surface pixel (top row first) that shows the logical pixel (x, y).
    std::uint32_t logicalPixel(int x, int y) const { return m_gl->lastFrame().atLogical(x, y, GetParam()); }

    void drawScene(gr::Image* sheet) {
        gr::EGL_Context* c = m_context;
        gr::RenderState2D& s = c->getRenderState2D();
        const gr::RenderState2D initial = s;
        c->clear(0xFF202020, true, true, false);
        sheet->draw(c, 2, 2, 0, 0, 8, 8, 16, 16);
        sheet->draw(c, 20, 2, 8, 0, 8, 8, 16, 16);
        c->fillRect2D(0xFF00A000, 2, 22, 20, 10);
        c->fillRect2D(0x80FF0000, 12, 26, 20, 10);
        c->drawLine2D(0xFFFFFFFF, 2, 40, 60, 40, 1);
        c->drawLine2D(0xFFFFFF00, 2, 46, 60, 52, 3);

        const float a = 0.5f;
        s.rotation = a;
        s.transform[0] = std::cos(a);
        s.transform[1] = std::sin(a);
        s.transform[2] = -std::sin(a);
        s.transform[3] = std::cos(a);
        s.pivot = math::float2(10, 6);
        sheet->draw(c, 38, 18, 0, 0, 8, 8, 20, 12);
        s = initial;

        s.clipRect = gr::Rect(44, 2, 60, 10);
        sheet->draw(c, 40, 0, 8, 0, 8, 8, 24, 24);
        s = initial;
        c->present();
    }
};

bool near(std::uint32_t a, std::uint32_t b) {
    for (int shift = 8; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2)
            return false;
    return true;
}

} // namespace

TEST_P(Scene2D, FrameMatchesTheGoldenInEachOrientation) {
    const int orientation = GetParam();
    recreate(SURFACE_W, SURFACE_H, orientation);
    testsupport::TempDir dir;
    lang::Ptr<gr::Image> sheet = m_context->createImage(dir.write("sheet.png", spriteSheet()).c_str());
    m_context->statistics.reset();
    drawScene(sheet);
    const std::string name = "scene2d-" + std::to_string(orientation);
    EXPECT_TRUE(testsupport::matchesGolden(m_gl->lastFrame(), "gr/" + name, 2));

    // Sheet, sheet, two fills (shader change), two lines (width change), turned sheet, clipped sheet.
    EXPECT_EQ(m_context->statistics.renderedPrimitives, 7);
    EXPECT_EQ(m_context->statistics.renderedImageFlushes, 3);
    EXPECT_EQ(m_context->statistics.renderedImages, 4);

    const struct {
        int x, y;
        std::uint32_t colour;
    } spots[] = {
        {3, 3, 0x202020FF},   // transparent corner of cell 0
        {15, 15, 0xFFFFFFFF}, // white quarter
        {4, 24, 0x00A000FF},  // opaque fill
        {15, 29, 0x805000FF}, // half red over the fill
        {28, 34, 0x901010FF}, // half red over the background
        {50, 5, 0xFFFF00FF},  // inside the clip rectangle
        {50, 14, 0x202020FF}, // image clipped away
        {62, 62, 0x202020FF},
    };
    for (const auto& spot : spots)
        EXPECT_TRUE(near(logicalPixel(spot.x, spot.y), spot.colour))
            << spot.x << ", " << spot.y << ": " << std::hex << logicalPixel(spot.x, spot.y);
    // The thin line lies on a row boundary: which row it takes depends on the turn.
    EXPECT_TRUE(near(logicalPixel(30, 39), 0xFFFFFFFF) != near(logicalPixel(30, 40), 0xFFFFFFFF));
}

INSTANTIATE_TEST_SUITE_P(Orientations, Scene2D, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& orientation) {
                             return "Orientation" + std::to_string(orientation.param);
                         });

/*
 * Tests sprite sheets on the headless GL context. Most sheets are built by pack() from image files
 * and loaded from the resulting .dat file; some are made directly over a blank image. The tests
 * check the packed layout, each sprite's fields and texture coordinates, and the pixels a draw
 * leaves in the last presented frame. The anchor table checks the image draws recorded in
 * m_context->draws instead of pixels.
 */
#include "GameGL.h"

#include "support/Pixels.h"
#include "support/ThrownMessage.h"

#include <game/SpriteSheet.h>
#include <gr/Texture.h>
#include <io/IOException.h>

using game::Anchor;
using game::Sprite;
using game::SpriteSheet;

namespace {

class SpriteSheetTest : public GameGLTest {
protected:
    // A sheet of one sprite over a 32 x 32 image.
    Sprite* sprite(int width, int height, int pivotX, int pivotY) {
        // Each call replaces m_sheet, which releases the sheet made by the previous call, so a
        // returned sprite is only usable until the next call. The sprite sits at the image's
        // top-left corner.
        m_sheet = new SpriteSheet(m_context->createImage(32, 32, 0, gr::SurfaceFormat::A8B8G8R8, nullptr));
        return m_sheet->createSprite("s", 0, 0, width, height, pivotX, pivotY);
    }

    // Reads one pixel of the frame shown by the last present(), so it is only meaningful after
    // m_context->present().
    std::uint32_t frameAt(int x, int y) const { return m_gl->lastFrame().at(x, y); }

    // Holds the sheet that sprite() builds, keeping its sprites alive for the rest of the test.
    lang::Ptr<SpriteSheet> m_sheet;
};

} // namespace

TEST_F(SpriteSheetTest, SpriteOfA48PixelImageHasItsTexelColumnsInAPaddedTexture) {
    writeColumns("images/strip.png", 48, 8, {RED, GREEN, BLUE});
    // The sprite line's numbers follow createSprite's order: x, y, width, height, pivot x and
    // pivot y. So "middle" covers columns 16 to 31 of the 48-pixel strip.
    const std::string dir = pack("sheet images/strip.dat strip.png\n"
                                 "sprite middle 16 0 16 8 0 0\n");
    lang::Ptr<SpriteSheet> sheet = new SpriteSheet(m_context, (dir + "/images/strip.dat").c_str());
    ASSERT_EQ(sheet->getImage()->width(), 48);
    // The 48-pixel image sits in a 64-pixel-wide texture while its height of 8 stays, so texture
    // coordinates divide by 64, not by 48.
    EXPECT_EQ(sheet->getImage()->getTexture()->width(), 64);
    EXPECT_EQ(sheet->getImage()->getTexture()->height(), 8);

    const Sprite* middle = sheet->getSprite("middle");
    ASSERT_NE(middle, nullptr);
    const math::float2* uv = middle->getTextureCoordinates();
    // u runs from 16 / 64 = 0.25 to 32 / 64 = 0.5, and v runs from 0 to 8 / 8 = 1.
    EXPECT_FLOAT_EQ(uv[0].x, 0.25f);
    EXPECT_FLOAT_EQ(uv[0].y, 0.0f);
    EXPECT_FLOAT_EQ(uv[1].x, 0.5f);
    EXPECT_FLOAT_EQ(uv[2].y, 1.0f);
    EXPECT_FLOAT_EQ(uv[3].x, 0.5f);
    EXPECT_FLOAT_EQ(uv[3].y, 1.0f);

    m_context->clear(CLEAR_GREY, true, true, false);
    // At its natural size the 16 x 8 sprite covers columns 0 to 15 and rows 0 to 7, so column 16
    // and row 8 stay grey.
    middle->draw(m_context, 0, 0, Anchor());
    // Stretched to 32 x 16 at (20, 10), it covers columns 20 to 51 and rows 10 to 25.
    middle->draw(m_context, 20, 10, 32, 16, Anchor());
    m_context->present();
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(frameAt(x, 4), GREEN) << x;
    EXPECT_EQ(frameAt(16, 4), GREY);
    EXPECT_EQ(frameAt(0, 8), GREY);
    // Stretched, the linear filter blends the edge columns with their neighbours.
    for (int x = 22; x < 50; ++x)
        EXPECT_EQ(frameAt(x, 20), GREEN) << x;
    // Column 52 is the first column past 20 + 32.
    EXPECT_EQ(frameAt(52, 20), GREY);
}

TEST_F(SpriteSheetTest, LoosePngsArePackedIntoTheSheetImage) {
    // Loose pngs are packed side by side with the pivots from their png lines: red is 10 x 10 with
    // pivot (5, 5), and blue is 4 x 20 with pivot (0, 20).
    writeColumns("red.png", 10, 10, {RED});
    writeColumns("blue.png", 4, 20, {BLUE});
    const std::string dir = pack("sheet out/blocks.dat blocks.png\n"
                                 "png red red.png 5 5\n"
                                 "png blue blue.png 0 20\n");
    lang::Ptr<SpriteSheet> sheet = new SpriteSheet(m_context, (dir + "/out/blocks.dat").c_str());
    // The sheet is 15 wide, which is red's 10 columns plus one empty column plus blue's 4. It is
    // as tall as the taller sprite.
    EXPECT_EQ(sheet->getImage()->width(), 15);
    EXPECT_EQ(sheet->getImage()->height(), 20);
    const Sprite* blue = sheet->getSprite("blue");
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(blue->getPositionInSheetX(), 11);
    EXPECT_EQ(blue->getPositionInSheetY(), 0);
    EXPECT_EQ(blue->getPivotY(), 20);

    m_context->clear(CLEAR_GREY, true, true, false);
    // With pivot anchoring, the pivot lands on the given point. Red's top-left is (10 - 5, 10 - 5)
    // = (5, 5), so it covers 5 to 14 both ways. Blue's top-left is (30, 40 - 20), so it covers
    // columns 30 to 33 and rows 20 to 39.
    sheet->getSprite("red")->draw(m_context, 10, 10, Anchor(Anchor::VERTICAL_VPIVOT, Anchor::HORIZONTAL_HPIVOT));
    blue->draw(m_context, 30, 40, Anchor(Anchor::VERTICAL_VPIVOT, Anchor::HORIZONTAL_HPIVOT));
    m_context->present();
    EXPECT_EQ(frameAt(5, 5), RED);
    EXPECT_EQ(frameAt(14, 14), RED);
    EXPECT_EQ(frameAt(15, 15), GREY);
    EXPECT_EQ(frameAt(30, 20), BLUE);
    EXPECT_EQ(frameAt(33, 39), BLUE);
    EXPECT_EQ(frameAt(34, 39), GREY);
}

// A hill's ridge over the sky: its edge column, half covered, shows the two
// colours mixed, not the hill's whole colour with the sky added (a light rim).
TEST_F(SpriteSheetTest, AHalfTransparentEdgeOfAPackedSpriteMixesWithWhatIsBehindIt) {
    // The two colours share their first three bytes. halfHill's lowest byte is 0x80 where hill has
    // 0xFF, and that byte gives the mixing factor a below.
    const std::uint32_t hill = 0xA5D7A5FF, halfHill = 0xA5D7A580;
    writeColumns("hill.png", 4, 4, {hill, hill, hill, halfHill});
    const std::string dir = pack("sheet out/hill.dat hill.png\n"
                                 "png hill hill.png 0 0\n");
    lang::Ptr<SpriteSheet> sheet = new SpriteSheet(m_context, (dir + "/out/hill.dat").c_str());
    // clear() takes the sky with its colour bytes one place lower than the frame's, so the
    // expectation below shifts it left by 8 to line its channels up.
    const unsigned sky = 0xFF84CFF7;
    m_context->clear(sky, true, true, false);
    sheet->getSprite("hill")->draw(m_context, 10, 10, Anchor());
    m_context->present();
    // The 4 x 4 sprite is drawn at (10, 10), so column 11 lies in its opaque part and column 13 is
    // its last, half-covered column.
    EXPECT_EQ(frameAt(11, 11), hill);
    const std::uint32_t edge = frameAt(13, 11);
    const float a = 0x80 / 255.f;
    for (int shift : {24, 16, 8}) {
        // Each expected channel is sprite × a + sky × (1 − a). For the top channel, 0xA5 = 165 and
        // the sky's 0x84 = 132 give 165 × 0.502 + 132 × 0.498 ≈ 148.6. A pixel within 2 of that
        // passes.
        const float over = ((halfHill >> shift) & 0xFF) * a + ((sky << 8 >> shift) & 0xFF) * (1 - a);
        EXPECT_NEAR(static_cast<float>((edge >> shift) & 0xFF), over, 2) << std::hex << edge << " channel " << shift;
    }
}

TEST_F(SpriteSheetTest, ATileHasItsEdgeColumnsCopiedBeyondTheOtherEdgeSoThatItsSeamsDoNotShow) {
    // Red is 3 wide and is packed at columns 0 to 2, followed by the empty column 3.
    writeColumns("red.png", 3, 2, {RED});
    writeColumns("tile.png", 4, 2, {GREEN, BLUE});
    const std::string dir = pack("sheet out/tiles.dat tiles.png\n"
                                 "png red red.png 0 0\n"
                                 "png tile tile.png 0 0 tile\n");
    lang::Ptr<SpriteSheet> sheet = new SpriteSheet(m_context, (dir + "/out/tiles.dat").c_str());
    const Sprite* tile = sheet->getSprite("tile");
    ASSERT_NE(tile, nullptr);
    // The tile starts at 5, not 4, because column 4 holds a copy of the tile's far edge. Column 9,
    // past its last column, holds a copy of its near edge, which makes the packed width 10.
    EXPECT_EQ(tile->getPositionInSheetX(), 5);
    const testsupport::Pixels packed = testsupport::readPng(dir + "/out/tiles.png");
    ASSERT_EQ(packed.width, 10);
    EXPECT_EQ(packed.at(3, 0), 0u) << "the gap after an ordinary sprite";
    EXPECT_EQ(packed.at(4, 0), BLUE);
    EXPECT_EQ(packed.at(9, 1), GREEN);

    // Two tiles side by side, scaled so that the seam falls inside a pixel.
    m_context->clear(CLEAR_GREY, true, true, false);
    // At scale 2.5 the first tile spans 0.3 × 2.5 = 0.75 to 4.3 × 2.5 = 10.75 on screen, and the
    // second starts at 10.75. So screen pixel 10 holds the seam.
    m_context->getRenderState2D().scale = math::float2(2.5f, 2.5f);
    tile->draw(m_context, 0.3f, 0, Anchor());
    tile->draw(m_context, 4.3f, 0, Anchor());
    m_context->present();
    EXPECT_EQ(frameAt(10, 2) >> 24, 0u) << "no grey through the seam";
    EXPECT_EQ(frameAt(10, 2) & 0xff, 0xffu);
}

TEST_F(SpriteSheetTest, AnchorMovesBySpriteSizeAndPivotEvenWhenStretched) {
    // Each row gives a sprite's size and pivot, the size it is drawn at, and the anchor as
    // (vertical, horizontal). It also gives the top-left the recorded draw must have when the
    // sprite is drawn at (100, 100).
    const struct {
        const char* name;
        int width, height, pivotX, pivotY;
        float drawWidth, drawHeight;
        Anchor anchor;
        float x, y;
    } rows[] = {
        {"top left", 10, 5, 3, 4, 10, 5, Anchor(0, 0), 100, 100},
        {"vcenter odd height", 10, 5, 3, 4, 10, 5, Anchor(1, 0), 100, 98},
        {"vcenter even height", 10, 6, 3, 4, 10, 6, Anchor(1, 0), 100, 97},
        {"bottom", 10, 5, 3, 4, 10, 5, Anchor(2, 0), 100, 95},
        {"baseline is the pivot row", 10, 5, 3, 4, 10, 5, Anchor(3, 0), 100, 96},
        {"vpivot", 10, 5, 3, 4, 10, 5, Anchor(4, 0), 100, 96},
        {"unknown vertical", 10, 5, 3, 4, 10, 5, Anchor(7, 0), 100, 100},
        {"hcenter odd width", 5, 5, 3, 4, 5, 5, Anchor(0, 1), 98, 100},
        {"hcenter even width", 6, 5, 3, 4, 6, 5, Anchor(0, 1), 97, 100},
        {"right", 10, 5, 3, 4, 10, 5, Anchor(0, 2), 90, 100},
        {"hpivot", 10, 5, 3, 4, 10, 5, Anchor(0, 3), 97, 100},
        {"unknown horizontal", 10, 5, 3, 4, 10, 5, Anchor(0, -1), 100, 100},
        {"stretched by pivot", 10, 10, 3, 4, 20, 20, Anchor(4, 3), 97, 96},
        {"stretched centred", 10, 10, 3, 4, 20, 20, Anchor(1, 1), 95, 95},
    };
    // Centring halves the sprite's own size with integer division: height 5 gives 100 - 2 = 98,
    // and height 6 gives 97. Neither size nor pivot is scaled by stretching. The 10 x 10 sprite
    // drawn 20 x 20 and centred lands at 100 - 10 / 2 = 95, not 90, and by pivot it lands at (100
    // - 3, 100 - 4). Unknown anchor values leave the point at (100, 100).
    for (const auto& row : rows) {
        const Sprite* s = sprite(row.width, row.height, row.pivotX, row.pivotY);
        // Empties the recorded draws so that the list holds only this row's draw.
        m_context->draws.clear();
        s->draw(m_context, 100, 100, row.drawWidth, row.drawHeight, row.anchor);
        ASSERT_EQ(m_context->draws.size(), 1u) << row.name;
        const ImageDraw& d = m_context->draws[0];
        EXPECT_EQ(d.x, row.x) << row.name;
        EXPECT_EQ(d.y, row.y) << row.name;
        EXPECT_EQ(d.width, row.drawWidth) << row.name;
        EXPECT_EQ(d.height, row.drawHeight) << row.name;
    }
}

TEST_F(SpriteSheetTest, SpriteFieldsAreCutTo16Bits) {
    const Sprite* s = sprite(1, 2, 3, 4);
    // Fields are kept in 16 bits. 70000 − 65536 = 4464, −40000 + 65536 = 25536, and width 65543
    // keeps only 7. Pivot 32768 reads back as −32768, so pivots are signed.
    const Sprite* wide = m_sheet->createSprite("wide", 70000, -40000, 65535 + 8, 2, 32768, -1);
    EXPECT_EQ(wide->getPositionInSheetX(), 70000 - 65536);
    EXPECT_EQ(wide->getPositionInSheetY(), -40000 + 65536);
    EXPECT_EQ(wide->getWidth(), 7);
    EXPECT_EQ(wide->getPivotX(), -32768);
    EXPECT_EQ(wide->getPivotY(), -1);
    // A sprite from createSprite points back to the sheet that made it.
    EXPECT_EQ(s->getSheet(), m_sheet.ptr());
}

TEST_F(SpriteSheetTest, LaterRecordOfANameAndLaterChunkWin) {
    writeColumns("a.png", 8, 8, {RED});
    writeColumns("b.png", 16, 8, {GREEN});
    game::SheetFile file;
    // Chunk a.png records "x" twice, so the second record (x 1, pivot y 6) replaces the first.
    // With "y" and "z" that leaves three sprites.
    file.chunks.push_back({"a.png", {{"x", 0, 0, 4, 4, 0, 0}, {"x", 1, 2, 3, 4, 5, 6}, {"y", 0, 0, 8, 8, 0, 0}}});
    file.chunks.push_back({"b.png", {{"z", 8, 0, 8, 8, 0, 0}}});
    const std::string name = m_dir.write("two.dat", datapack::writeSheet(file, {}));
    lang::Ptr<SpriteSheet> sheet = new SpriteSheet(m_context, name.c_str());
    EXPECT_EQ(sheet->getSprites().size(), 3);
    const Sprite* x = sheet->getSprite("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->getPositionInSheetX(), 1);
    EXPECT_EQ(x->getPivotY(), 6);
    // The sheet's image comes from the later chunk: b.png, 16 wide, not a.png's 8.
    EXPECT_EQ(sheet->getImage()->width(), 16);
    EXPECT_EQ(sheet->getSprite("missing"), nullptr);
    // Sprite names match case-sensitively, so "X" finds nothing.
    EXPECT_EQ(sheet->getSprite("X"), nullptr);
}

TEST_F(SpriteSheetTest, MissingImageIsTheStreamsError) {
    const std::string dir = pack("sheet images/s.dat none.png\nsprite a 0 0 1 1 0 0\n");
    // The image name is resolved against the .dat file's folder, and the stream's error text
    // passes through unchanged.
    EXPECT_EQ(thrownMessage<io::IOException>(
                  [&] { lang::Ptr<SpriteSheet> s = new SpriteSheet(m_context, (dir + "/images/s.dat").c_str()); }),
              "Failed to open " + dir + "/images/none.png");
}

/*
 * Tests CompoSprite and CompoSpriteSet over a sheet of two sprites. A composite's bounds and pivot
 * come from the union of its parts, and an anchor places that union or the origin. Sets read from
 * packed or written files keep the later composite of a repeated name. A part naming an unknown
 * sprite, or a file without the magic, fails the load, and a set still draws after the sheet is
 * released. SheetProvider resolves part names through whatever sheet it holds.
 */
#include "GameGL.h"

#include "support/ThrownMessage.h"

#include <game/CompoSpriteSet.h>
#include <game/SpriteProvider.h>
#include <io/IOException.h>
#include <lang/Exception.h>

using game::Anchor;
using game::CompoSprite;
using game::CompoSpriteSet;
using game::SpriteSheet;

namespace {

// Sprites by name from one sheet, as the resources object resolves them.
class SheetProvider : public game::SpriteProvider {
public:
    // With no sheet, every name resolves to nullptr, as after the sheet is released.
    game::Sprite* getSprite(const lang::String& name) override { return sheet ? sheet->getSprite(name) : nullptr; }

    lang::Ptr<SpriteSheet> sheet;
};

// A 10 x 10 red square with its pivot at its centre, and a 20 x 4 blue bar
// pivoted at its top-left corner.
const char SHEET[] = "sheet parts.dat parts.png\n"
                     "sprite square 0 0 10 10 5 5\n"
                     "sprite bar 10 0 20 4 0 0\n";

class CompoSpriteTest : public GameGLTest {
protected:
    CompoSpriteTest() {
        // Fills the image so the square's rectangle is red and the bar's blue, as the sheet's
        // comment gives them.
        writeColumns("parts.png", 30, 10, {RED, BLUE, BLUE});
        m_provider.sheet = new SpriteSheet(m_context, (pack(SHEET) + "/parts.dat").c_str());
    }

    // The square at (0, 0), the bar at (10, -2).
    lang::Ptr<CompoSprite> houseOfTwo() {
        lang::Ptr<CompoSprite> c = new CompoSprite;
        c->addSprite(0, "square", 0, 0, m_provider.getSprite("square"));
        c->addSprite(1, "bar", 10, -2, m_provider.getSprite("bar"));
        return c;
    }

    lang::Ptr<CompoSpriteSet> loadSet(const std::string& manifest) {
        return new CompoSpriteSet((pack(manifest) + "/set.dat").c_str(), &m_provider);
    }

    SheetProvider m_provider;
};

} // namespace

TEST_F(CompoSpriteTest, BoundsArePartsUnionAndOriginWithin) {
    lang::Ptr<CompoSprite> c = new CompoSprite;
    EXPECT_EQ(c->getWidth(), 0);
    EXPECT_EQ(c->getPivotX(), 0);
    c = houseOfTwo();
    // The square spans -5..5 both ways about the origin, and the bar spans 10..30 across and -2..2
    // down. So the union is 35 by 10, and the origin lies 5, 5 inside its top-left.
    EXPECT_EQ(c->getWidth(), 35);
    EXPECT_EQ(c->getHeight(), 10);
    EXPECT_EQ(c->getPivotX(), 5);
    EXPECT_EQ(c->getPivotY(), 5);
    EXPECT_EQ(c->getSpriteCount(), 2);
    EXPECT_STREQ(c->getSpriteEntry(1).name.c_str(), "bar");

    // Inserted first, drawn first.
    c->addSprite(0, "square", -20.9f, 0, m_provider.getSprite("square"));
    EXPECT_STREQ(c->getSpriteEntry(0).name.c_str(), "square");
    EXPECT_EQ(c->getSpriteEntry(0).x, -20.9f);
    // The new square spans -25.9..-15.9, so the union runs -25.9..30: 55.9 wide, read as 55, with
    // the origin 25.9 from its left, read as 25.
    EXPECT_EQ(c->getPivotX(), 25);
    EXPECT_EQ(c->getWidth(), 55);
}

TEST_F(CompoSpriteTest, AnchorPlacesTheUnionOrTheOriginAndPartsDrawInOrder) {
    lang::Ptr<CompoSprite> c = houseOfTwo();
    // Top-left corners of the square and of the bar for an origin (ox, oy):
    // (ox - 5, oy - 5) and (ox + 10, oy - 2).
    const struct {
        const char* name;
        Anchor anchor;
        float ox, oy;
    } rows[] = {
        {"top left", Anchor(0, 0), 105, 105},   {"vcenter hcenter", Anchor(1, 1), 88, 100},
        {"bottom right", Anchor(2, 2), 70, 95}, {"pivots", Anchor(4, 3), 100, 100},
        {"baseline", Anchor(3, 3), 100, 100},
    };
    // Top left puts the union's corner (ox - 5, oy - 5) at 100. Hcenter puts the middle of the
    // 35-wide union, ox + 12.5, at 100, giving 87.5, drawn at 88. Bottom right puts ox + 30 and oy
    // + 5 at 100. Pivots and baseline put the origin at the point.
    for (const auto& row : rows) {
        m_context->draws.clear();
        c->draw(m_context, 100, 100, row.anchor);
        EXPECT_EQ(drawnCorners(), (Corners{{row.ox - 5, row.oy - 5}, {row.ox + 10, row.oy - 2}})) << row.name;
    }

    m_context->clear(CLEAR_GREY, true, true, false);
    // The default anchor puts the union's top-left at (10, 10), so the origin is at (15, 15). The
    // square covers 10..19, and the bar covers 25..44 across and 13..16 down, leaving (45, 16)
    // grey.
    c->draw(m_context, 10, 10, Anchor());
    m_context->present();
    const testsupport::Pixels& f = m_gl->lastFrame();
    EXPECT_EQ(f.at(10, 10), RED);
    EXPECT_EQ(f.at(19, 19), RED);
    EXPECT_EQ(f.at(25, 13), BLUE);
    EXPECT_EQ(f.at(44, 16), BLUE);
    EXPECT_EQ(f.at(45, 16), GREY);
}

TEST_F(CompoSpriteTest, SetReadsEveryCompositeAndTheLaterOfAName) {
    game::CompoFile file;
    // "house" appears twice: the set keeps two composites, and the later house, whose second part
    // is the square at (3, 4).
    file.composites = {
        {"house", {{"square", 0, 0}}}, {"tree", {{"bar", 1, 2}}}, {"house", {{"bar", 0, 0}, {"square", 3, 4}}}};
    const std::string name = m_dir.write("set.dat", datapack::writeComposites(file, {}));
    lang::Ptr<CompoSpriteSet> set = new CompoSpriteSet(name.c_str(), &m_provider);
    EXPECT_EQ(set->getCompoSprites().size(), 2);
    CompoSprite* house = set->getCompoSprites().get("house");
    ASSERT_NE(house, nullptr);
    ASSERT_EQ(house->getSpriteCount(), 2);
    EXPECT_EQ(house->getSpriteEntry(1).x, 3.0f);
    EXPECT_EQ(house->getSpriteEntry(1).y, 4.0f);
    EXPECT_EQ(house->getSpriteEntry(1).sprite, m_provider.getSprite("square"));
}

TEST_F(CompoSpriteTest, PartOfAnUnknownSpriteFailsTheSet) {
    const std::string manifest = "composites set.dat\n"
                                 "composite house\n"
                                 "part square 0 0\n"
                                 "part house 0 0\n";
    // "house" names a composite, not a sheet sprite, so the provider returns nullptr for that part
    // and loading the set throws, naming the file.
    EXPECT_EQ(thrownMessage([&] { loadSet(manifest); }),
              "Sprite \"house\" not loaded while loading " + m_dir.path() + "/set.dat");
}

TEST_F(CompoSpriteTest, FileWithoutTheMagicIsMalformed) {
    // The chunk body alone would read well.
    const char LEGACY[] = "composites set.dat\ncomposite a\npart bar 0 0\n";
    datapack::WriteOptions older;
    // older writes the same chunks without the magic, and the reader refuses the file as
    // malformed.
    older.older = true;
    EXPECT_EQ(thrownMessage<io::IOException>([&] {
                  lang::Ptr<CompoSpriteSet> set =
                      new CompoSpriteSet((pack(LEGACY, older) + "/set.dat").c_str(), &m_provider);
              }),
              "Malformed VEXO file: " + m_dir.path() + "/set.dat");
}

TEST_F(CompoSpriteTest, SetOutlivesTheSheetItsPartsComeFrom) {
    lang::Ptr<CompoSpriteSet> set = loadSet("composites set.dat\n"
                                            "composite house\n"
                                            "part square 0 0\n"
                                            "part bar 10 -2\n");
    // The resources object releases the sheet; the composite still draws its parts.
    m_provider.sheet = nullptr;
    m_context->clear(CLEAR_GREY, true, true, false);
    // The test expects the parts to draw without the sheet: red inside the square at (12, 12) and
    // blue inside the bar at (40, 14), with the origin at (15, 15) as above.
    set->getCompoSprites().get("house")->draw(m_context, 10, 10, Anchor());
    m_context->present();
    EXPECT_EQ(m_gl->lastFrame().at(12, 12), RED);
    EXPECT_EQ(m_gl->lastFrame().at(40, 14), BLUE);
}

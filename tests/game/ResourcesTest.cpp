/*
 * Checks how Resources loads and looks up files from a packed manifest on the test GL context.
 * Sprite sheets, composite sets, fonts and text sets are stored under their base names, and the
 * sprite names they carry share one table where the carrier loaded last wins. Draws are checked
 * through the context's recorded draws and, for clipping, through the presented frame. Font calls
 * need a font chosen with useFont, and text lookups fall back to their ids.
 */
#include "GameGL.h"

#include "support/RowName.h"
#include "support/ThrownMessage.h"

#include <game/CompoSpriteSet.h>
#include <game/IFont.h>
#include <game/Resources.h>
#include <game/SpriteSheet.h>
#include <game/TextGroupSet.h>
#include <gr/RenderState2D.h>
#include <io/IOException.h>
#include <lang/Exception.h>

#include <cstdio>
#include <functional>

using game::Anchor;
using game::Resources;

namespace {

// A sheet whose sprite "shared" is also a composite of the composite set, a
// bitmap font and a text file of two languages.
const char DATA[] = "sheet images/ui.dat ui.png\n"
                    "sprite button 0 0 32 16 16 8\n"
                    "sprite arrow 32 0 8 8 4 4\n"
                    "sprite shared 0 16 10 10 5 5\n"
                    "composites images/compo.dat\n"
                    "composite shared\n"
                    "part button 0 0\n"
                    "composite ok\n"
                    "part button 0 0\n"
                    "part arrow 10 -1\n"
                    "font fonts/small.dat small.png 11 1 builtin\n"
                    "texts localization/TEXTS.dat\n"
                    "language en_EN\n"
                    "language fi_FI\n"
                    "text TITLE Kivo Kivo\n"
                    "text PLAY Play Pelaa\n";

// Every sprite rectangle of DATA fits the image: arrow ends at x 40 and shared at y 26.
class ResourcesTest : public GameGLTest {
protected:
    ResourcesTest() : m_res(m_context) {
        writeColumns("images/ui.png", 40, 26, {RED, BLUE});
        m_res.setPath(pack(DATA).c_str());
    }

    Resources m_res;
};

} // namespace

TEST_F(ResourcesTest, KeysAreFileBaseNamesAndReadOnceWithoutReload) {
    const std::string manifest = "sheet a/b/ui.v2.dat ui.png\nsprite one 0 0 4 4 0 0\n"
                                 "sheet c/ui.v2.dat ui.png\nsprite two 0 0 4 4 0 0\n";
    writeColumns("a/b/ui.png", 4, 4, {RED});
    writeColumns("c/ui.png", 4, 4, {RED});
    pack(manifest);

    // Backslashes and ".." are normalised, and the key is the file name without its last
    // extension, ui.v2, so the full file name finds nothing.
    game::SpriteSheet* sheet = m_res.createSpriteSheet("a\\b\\..\\b\\ui.v2.dat", false);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(m_res.getSpriteSheet("ui.v2"), sheet);
    EXPECT_EQ(m_res.getSpriteSheet("ui.v2.dat"), nullptr);
    // Same base name in another folder: the stored one without reading.
    EXPECT_EQ(m_res.createSpriteSheet("/c/ui.v2.dat", false), sheet);
    // The sheet in c was never read, so sprite two is unknown. Even after its file is deleted, the
    // sheet in a/b is returned from the store without touching disk.
    EXPECT_NE(m_res.getSprite("one"), nullptr);
    EXPECT_EQ(m_res.getSprite("two"), nullptr);
    std::remove(m_dir.file("a/b/ui.v2.dat").c_str());
    EXPECT_EQ(m_res.createSpriteSheet("a/b/ui.v2.dat", false), sheet);

    // Passing true rereads c/ui.v2.dat under the same key, so the names switch from one to two.
    game::SpriteSheet* other = m_res.createSpriteSheet("c/ui.v2.dat", true);
    EXPECT_NE(other, sheet);
    EXPECT_EQ(m_res.getSprite("one"), nullptr);
    EXPECT_NE(m_res.getSprite("two"), nullptr);

    // A bare key loses its last dot part, so only the file name finds it.
    m_res.releaseSpriteSheet("ui.v2");
    EXPECT_EQ(m_res.getSpriteSheet("ui.v2"), other);
    // The folder of the released path is ignored: x/ui.v2.dat drops the sheet read from c, and its
    // sprite names with it.
    m_res.releaseSpriteSheet("x/ui.v2.dat");
    EXPECT_EQ(m_res.getSpriteSheet("ui.v2"), nullptr);
    EXPECT_EQ(m_res.getSprite("two"), nullptr);
}

TEST_F(ResourcesTest, TheCarrierLoadedLastWinsANameAndReleasingEitherDropsIt) {
    m_res.createSpriteSheet("images/ui.dat", false);
    EXPECT_NE(m_res.getSprite("shared"), nullptr);
    EXPECT_EQ(m_res.getSpriteWidth("shared"), 10);

    m_res.createCompoSpriteSet("images/compo.dat", false);
    // The composite set takes over the name shared, so the plain lookup misses. The width becomes
    // 32, the width of its button part.
    EXPECT_EQ(m_res.getSprite("shared"), nullptr);
    ASSERT_NE(m_res.getCompoSprite("shared"), nullptr);
    EXPECT_EQ(m_res.getSpriteWidth("shared"), 32);
    // Only composites live in the composite table; button stays a plain sprite.
    EXPECT_EQ(m_res.getCompoSprite("button"), nullptr);

    // The sheet still holds its sprite, but the name is gone.
    m_res.releaseCompoSpriteSet("compo");
    EXPECT_EQ(m_res.getSprite("shared"), nullptr);
    EXPECT_EQ(m_res.getCompoSprite("shared"), nullptr);
    EXPECT_NE(m_res.getSpriteSheet("ui")->getSprite("shared"), nullptr);

    m_res.createCompoSpriteSet("images/compo.dat", false);
    // Reloading the sheet after the set gives the name back to the sheet's sprite.
    m_res.createSpriteSheet("images/ui.dat", true);
    EXPECT_NE(m_res.getSprite("shared"), nullptr);
    EXPECT_EQ(m_res.getCompoSprite("shared"), nullptr);
    // Releasing by path works like releasing by key, and shared now has no carrier at all.
    m_res.releaseSpriteSheet("images/ui.dat");
    EXPECT_EQ(m_res.getSprite("shared"), nullptr);
    EXPECT_EQ(m_res.getCompoSprite("shared"), nullptr);
    // Composite sprites keep the sheet they were built from.
    ASSERT_NE(m_res.getCompoSprite("ok"), nullptr);
    // Composite ok has two parts, button and arrow, so it records two draws even though its sheet
    // was released.
    m_res.drawSprite("ok", 50, 30, Anchor());
    EXPECT_EQ(m_context->draws.size(), 2u);
}

TEST_F(ResourcesTest, AReloadReplacesTheNamesAndAFailedOneKeepsTheOld) {
    m_res.createSpriteSheet("images/ui.dat", false);
    game::Sprite* button = m_res.getSprite("button");

    std::remove(m_dir.file("images/ui.dat").c_str());
    // The reload throws because the file is gone, and the same sprite objects stay registered,
    // arrow included.
    thrownMessage<io::IOException>([&] { m_res.createSpriteSheet("images/ui.dat", true); });
    EXPECT_EQ(m_res.getSprite("button"), button);
    EXPECT_NE(m_res.getSprite("arrow"), nullptr);

    // The new manifest holds only a 20-wide button, so the successful reload changes the width and
    // drops arrow.
    pack("sheet images/ui.dat ui.png\nsprite button 0 0 20 16 16 8\n");
    m_res.createSpriteSheet("images/ui.dat", true);
    EXPECT_EQ(m_res.getSpriteWidth("button"), 20);
    EXPECT_EQ(m_res.getSprite("arrow"), nullptr);
}

TEST_F(ResourcesTest, AFolderIsNoFileOfAnyKind) {
    // The resource path itself, and a folder below it.
    EXPECT_EQ(m_dir.path() + "/ is a folder, not a file",
              thrownMessage<io::IOException>([&] { m_res.createBitmapFont("", false); }));
    // An empty path names the resource folder itself, reported with a trailing slash; a subfolder
    // is refused the same way, and nothing is stored under its name.
    EXPECT_EQ(m_dir.file("images") + " is a folder, not a file",
              thrownMessage<io::IOException>([&] { m_res.createSpriteSheet("images", false); }));
    EXPECT_EQ(m_res.getSpriteSheet("images"), nullptr);
}

TEST_F(ResourcesTest, ACompositeSetNeedsPlainSpritesAndChangesNothingWhenItFails) {
    // The part ok is a composite, not a sheet sprite, so loading the set throws with the file's
    // path, nested stays unknown and the earlier set keeps ok.
    pack("composites images/bad.dat\ncomposite nested\npart ok 0 0\n");
    m_res.createSpriteSheet("images/ui.dat", false);
    m_res.createCompoSpriteSet("images/compo.dat", false);
    EXPECT_EQ(thrownMessage([&] { m_res.createCompoSpriteSet("images/bad.dat", false); }),
              "Sprite \"ok\" not loaded while loading " + m_dir.file("images/bad.dat"));
    EXPECT_EQ(m_res.getCompoSprite("nested"), nullptr);
    EXPECT_NE(m_res.getCompoSprite("ok"), nullptr);
}

TEST_F(ResourcesTest, UnknownNamesAnswerZeroAndDrawNothing) {
    m_res.createSpriteSheet("images/ui.dat", false);
    EXPECT_EQ(m_res.getSprite("none"), nullptr);
    EXPECT_EQ(m_res.getCompoSprite("none"), nullptr);
    // Size and pivot queries for an unknown name return 0, and both draw forms record nothing.
    EXPECT_EQ(m_res.getSpriteWidth("none"), 0);
    EXPECT_EQ(m_res.getSpriteHeight("none"), 0);
    EXPECT_EQ(m_res.getSpritePivotX("none"), 0);
    EXPECT_EQ(m_res.getSpritePivotY("none"), 0);
    EXPECT_EQ(m_res.getSpriteSheet("none"), nullptr);
    m_res.drawSprite("none", 1, 2, Anchor());
    m_res.drawSprite("none", 1, 2, 3, 4, Anchor());
    EXPECT_TRUE(m_context->draws.empty());
    // Releasing what is not loaded is silent.
    m_res.releaseSpriteSheet("none");
    m_res.releaseCompoSpriteSet("none");
    m_res.releaseFont("none");
    m_res.releaseTextGroupSet("none");
    // Asking for a system font from the bitmap font's file returns null.
    EXPECT_EQ(m_res.createSystemFont("fonts/small.dat", false), nullptr);
}

TEST_F(ResourcesTest, SpritesDrawByNameAndACompositeIgnoresASize) {
    m_res.createSpriteSheet("images/ui.dat", false);
    m_res.createCompoSpriteSet("images/compo.dat", false);
    // With the pivot anchor, the button's pivot 16,8 goes to 100,100, so both draws start at
    // 84,92. The sized draw only changes the width and height to 64 by 8.
    const Anchor pivot(Anchor::VERTICAL_VPIVOT, Anchor::HORIZONTAL_HPIVOT);
    m_res.drawSprite("button", 100, 100, pivot);
    m_res.drawSprite("button", 100, 100, 64, 8, pivot);
    ASSERT_EQ(m_context->draws.size(), 2u);
    EXPECT_EQ(drawnCorners(), (Corners{{84, 92}, {84, 92}}));
    EXPECT_EQ(m_context->draws[1].width, 64);
    EXPECT_EQ(m_context->draws[1].height, 8);

    m_context->draws.clear();
    m_res.drawSprite("ok", 50, 30, pivot);
    const Corners unsized = drawnCorners();
    m_context->draws.clear();
    m_res.drawSprite("ok", 50, 30, 200, 200, pivot);
    // A composite drawn with a size lands exactly as without one, and its first part keeps the
    // button's width of 32.
    EXPECT_EQ(drawnCorners(), unsized);
    EXPECT_EQ(m_context->draws[0].width, 32);
}

namespace {

// One row of the font table: the row name, the exact message, which must match character for
// character, and the call that needs a current font.
struct FontCall {
    const char* name;
    const char* message;
    std::function<void(Resources&)> call;
};

class NoFont : public ResourcesTest, public ::testing::WithParamInterface<FontCall> {};

} // namespace

TEST_P(NoFont, EachFontOperationSaysWhatItTried) {
    EXPECT_EQ(thrownMessage([&] { GetParam().call(m_res); }), GetParam().message);
    // A font that is loaded but not chosen changes nothing; nor does a name
    // that is not loaded.
    m_res.createBitmapFont("fonts/small.dat", false);
    // useFont takes the key, not the path, so the path leaves no font set.
    m_res.useFont("fonts/small.dat");
    EXPECT_EQ(thrownMessage([&] { GetParam().call(m_res); }), GetParam().message);
    m_res.useFont("small");
    // With small chosen, the call succeeds; releasing the chosen font unsets it again.
    GetParam().call(m_res);
    m_res.releaseFont("small");
    EXPECT_EQ(thrownMessage([&] { GetParam().call(m_res); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Resources, NoFont,
    ::testing::Values(FontCall{"drawString", "No font is set while trying to draw string",
                               [](Resources& r) { r.drawString("TEXTS", "TITLE", 0, 0, Anchor()); }},
                      FontCall{"getStringWidth", "No font is set while trying to get string width",
                               [](Resources& r) { r.getStringWidth("A", 0, 1); }},
                      FontCall{"getFontMaxAscending", "No font is set while trying to get font max ascending",
                               [](Resources& r) { r.getFontMaxAscending(); }},
                      FontCall{"getFontMaxDescending", "No font is set while trying to get font max descending",
                               [](Resources& r) { r.getFontMaxDescending(); }},
                      FontCall{"getFontHeight", "No font is set while trying to get font height!",
                               [](Resources& r) { r.getFontHeight(); }},
                      FontCall{"getFontLeading", "No font is set while trying to get font leading",
                               [](Resources& r) { r.getFontLeading(); }},
                      FontCall{"getFontTracking", "No font is set while trying to get font tracking",
                               [](Resources& r) { r.getFontTracking(); }}),
    testsupport::RowName());

TEST_F(ResourcesTest, TheCurrentFontMeasuresAndAReloadOfItClearsIt) {
    game::IFont* font = m_res.createBitmapFont("fonts/small.dat", false);
    m_res.useFont("small");
    // A name that is not loaded leaves the current font in place.
    m_res.useFont("nothing");
    // Leading 11 and tracking 1 come from the manifest's font line.
    EXPECT_EQ(m_res.getFontHeight(), m_res.getFontMaxAscending() + m_res.getFontMaxDescending());
    EXPECT_EQ(m_res.getFontLeading(), 11);
    EXPECT_EQ(m_res.getFontTracking(), 1);
    // A count of 2147483647 measures the same as 2, the length of the string.
    EXPECT_EQ(m_res.getStringWidth("AB", 0, 2147483647), font->getStringWidth("AB", 0, 2));
    EXPECT_EQ(m_res.createBitmapFont("fonts/small.dat", false), font);

    // A reload returns a new font object, and the current font is cleared even though it had the
    // same key.
    EXPECT_NE(m_res.createBitmapFont("fonts/small.dat", true), font);
    EXPECT_EQ(thrownMessage([&] { m_res.getFontLeading(); }), "No font is set while trying to get font leading");
}

TEST_F(ResourcesTest, TextsFallBackToTheirIds) {
    m_res.createBitmapFont("fonts/small.dat", false);
    m_res.useFont("small");
    // With no text set, getString returns the id itself, and drawString draws its three characters
    // as three draws.
    EXPECT_STREQ(m_res.getString("TEXTS", "TITLE").c_str(), "TITLE");
    m_res.drawString("TEXTS", "ABC", 0, 0, Anchor());
    EXPECT_EQ(m_context->draws.size(), 3u);

    m_res.createTextGroupSet("localization/TEXTS.dat", false);
    // Once the set and en_EN are loaded, ids resolve to that language's text.
    m_res.loadLocale("TEXTS", "en_EN");
    EXPECT_STREQ(m_res.getString("TEXTS", "PLAY").c_str(), "Play");
    // A copy: later lookups that store missing ids leave it alone.
    const lang::String missing = m_res.getString("TEXTS", "MISSING");
    for (int i = 0; i < 100; ++i)
        m_res.getString("TEXTS", lang::String(std::to_string(i).c_str()));
    EXPECT_STREQ(missing.c_str(), "MISSING");
}

TEST_F(ResourcesTest, LoadingALocaleLeavesOneLanguageLoaded) {
    // Before the set exists, loadLocale has no visible effect.
    m_res.loadLocale("TEXTS", "fi_FI");
    game::TextGroupSet* set = m_res.createTextGroupSet("localization/TEXTS.dat", false);
    ASSERT_NE(set, nullptr);
    set->loadTextGroup("ALL");
    // After every group is loaded, loading fi_FI unloads the others. The current locale stays
    // en_EN, so the next lookup throws until useLocale switches it.
    m_res.loadLocale("TEXTS", "fi_FI");
    EXPECT_STREQ(m_res.getLocale().c_str(), "en_EN");
    EXPECT_EQ(thrownMessage([&] { m_res.getString("TEXTS", "PLAY"); }),
              "Trying to get TextGroup for language which is not loaded. Language: \"en_EN\"");
    m_res.useLocale("fi_FI");
    EXPECT_STREQ(m_res.getString("TEXTS", "PLAY").c_str(), "Pelaa");

    // A language absent from the data file is refused.
    EXPECT_EQ(thrownMessage([&] { m_res.loadLocale("TEXTS", "de_DE"); }),
              "Trying to load TextGroup for language not present in data file. Language: \"de_DE\"");
    // Releasing by file name with its extension drops the set, so lookups return ids again.
    m_res.releaseTextGroupSet("TEXTS.dat");
    EXPECT_STREQ(m_res.getString("TEXTS", "PLAY").c_str(), "PLAY");
}

TEST_F(ResourcesTest, ATextSetIsStoredOnlyOnceItsCodesWereRead) {
    const std::string message = "Failed to open " + m_dir.file("localization/NONE.dat");
    // The second attempt fails the same way as the first, so nothing was stored under NONE, and
    // its lookups fall back to the id.
    EXPECT_EQ(thrownMessage<io::IOException>([&] { m_res.createTextGroupSet("localization/NONE.dat", false); }),
              message);
    EXPECT_EQ(thrownMessage<io::IOException>([&] { m_res.createTextGroupSet("localization/NONE.dat", false); }),
              message);
    EXPECT_STREQ(m_res.getString("NONE", "PLAY").c_str(), "PLAY");

    // A failed reload keeps the set that was there.
    game::TextGroupSet* set = m_res.createTextGroupSet("localization/TEXTS.dat", false);
    std::remove(m_dir.file("localization/TEXTS.dat").c_str());
    // The reload throws because the file is gone, and the set already stored is still returned
    // without reading.
    thrownMessage<io::IOException>([&] { m_res.createTextGroupSet("localization/TEXTS.dat", true); });
    EXPECT_EQ(m_res.createTextGroupSet("localization/TEXTS.dat", false), set);
}

TEST_F(ResourcesTest, TheClipRectLimitsLaterDrawsButNotTheNextFramesClear) {
    // The rect's last two numbers are the exclusive right and bottom edges: x 10 to 49 and y 20 to
    // 39 turn red, while x 50 and y 40 stay grey.
    m_context->clear(CLEAR_GREY, true, false, false);
    m_res.setClipRect(gr::Rect(10, 20, 50, 40));
    EXPECT_TRUE(m_context->getRenderState2D().clipRect == gr::Rect(10, 20, 50, 40));
    m_context->fillRect2D(0xFFFF0000, 0, 0, WIDTH, HEIGHT);
    m_context->present();
    const testsupport::Pixels& frame = m_gl->lastFrame();
    EXPECT_EQ(frame.at(10, 20), RED);
    EXPECT_EQ(frame.at(49, 39), RED);
    EXPECT_EQ(frame.at(9, 20), GREY);
    EXPECT_EQ(frame.at(50, 39), GREY);
    EXPECT_EQ(frame.at(10, 40), GREY);
    EXPECT_EQ(frame.at(0, 0), GREY);

    // The next clear ignores the clip rect, so the whole frame turns green, including corners
    // outside it.
    m_context->clear(0xFF00FF00, true, false, false);
    m_context->present();
    EXPECT_EQ(m_gl->lastFrame().at(0, 0), GREEN);
    EXPECT_EQ(m_gl->lastFrame().at(WIDTH - 1, HEIGHT - 1), GREEN);
    EXPECT_EQ(m_gl->lastFrame().at(20, 30), GREEN);
}

// The script object "res" driven by short scripts under tests/data/game, as
// game scripts call it; sound on OpenAL Soft's null device.
#include "ResScriptTest.h"

#include "support/AudioFiles.h"
#include "support/FakeXdgOpen.h"
#include "support/LuaFixture.h"
#include "support/RowName.h"
#include "support/WaitUntil.h"

#include <audio/AudioOutput.h>
#include <game/IFont.h>
#include <gr/RenderState2D.h>
#include <lua/LuaException.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

using lua::LuaTable;
using testsupport::messageOf;

namespace {

// What scripts call, in the order it is published.
const char* const NAMES[] = {"setPath",
                             "createSpriteSheet",
                             "createCompoSpriteSet",
                             "createBitmapFont",
                             "createSystemFont",
                             "createTextGroupSet",
                             "createAudioOutput",
                             "createAudioInput",
                             "createAudio",
                             "releaseSpriteSheet",
                             "releaseCompoSpriteSet",
                             "releaseFont",
                             "releaseTextGroupSet",
                             "loadLocale",
                             "useLocale",
                             "useFont",
                             "drawSprite",
                             "drawCompoSprite",
                             "drawString",
                             "setClipRect",
                             "getString",
                             "playAudio",
                             "stopAudio",
                             "stopAllAudio",
                             "isAudioPlaying",
                             "getSpriteBounds",
                             "getSpritePivot",
                             "getCompoSpriteBounds",
                             "getCompoSpriteData",
                             "getStringWidth",
                             "getFontMaxAscending",
                             "getFontMaxDescending",
                             "getFontLeading",
                             "getFontTracking",
                             "getFontHeight",
                             "getLocale",
                             "startAudioOutput",
                             "stopAudioOutput",
                             "startAudioInput",
                             "stopAudioInput",
                             "setMasterVolume",
                             "setTrackVolume",
                             "getTrackVolume",
                             "openURL"};

using LuaResourcesTest = ResScriptTest;

} // namespace

// NAMES must match SCRIPT_METHODS entry by entry; the script then counts the function values in
// res and checks that res.this is res itself.
TEST_F(LuaResourcesTest, PublishesItsNamesOnceInOrder) {
    const int count = static_cast<int>(std::size(NAMES));
    ASSERT_EQ(game::LuaResources::SCRIPT_METHOD_COUNT, count);
    for (int i = 0; i < count; ++i)
        EXPECT_STREQ(game::LuaResources::SCRIPT_METHODS[i].name, NAMES[i]);
    // run executes Lua text in the fixture's state; number and boolean read back the globals it
    // set.
    run("functions = 0\n"
        "for name, value in pairs(res) do\n"
        "    if type(value) == 'function' then functions = functions + 1 end\n"
        "end\n"
        "isThis = res == res.this");
    // pairs sees each key once, so two entries under one name would leave functions below count.
    EXPECT_EQ(number("functions"), count);
    EXPECT_TRUE(boolean("isThis"));
    // Besides the methods: the object at key 0, "_G" and "this".
    EXPECT_EQ(m_res->size(), count + 3);
}

TEST_F(LuaResourcesTest, DrawSpriteTakesDotAndColonCallsAnchorWordsAndSizes) {
    // The script's draws are checked in call order: eleven top-left corners, then the eleven
    // matching sizes.
    runScript("res-draw.lua");
    EXPECT_EQ(drawnCorners(), (Corners{{-6, 12},
                                       {-6, 12},
                                       {-6, 20},
                                       {10, 20},
                                       {-22, 4},
                                       {-22, 4},
                                       {1, 2},
                                       {34, 22},
                                       {56, 25},
                                       {50, 30},
                                       {72, 33}}));
    // The sizes reuse the Corners pair type, with width first.
    std::vector<std::pair<float, float>> sizes;
    for (const ImageDraw& d : m_context->draws)
        sizes.emplace_back(d.width, d.height);
    EXPECT_EQ(
        sizes,
        (Corners{
            {32, 16}, {32, 16}, {32, 16}, {32, 16}, {64, 8}, {64, 8}, {8, 8}, {32, 16}, {8, 8}, {32, 16}, {8, 8}}));
}

TEST_F(LuaResourcesTest, SpriteQueriesGiveSizesPivotsBoundsAndParts) {
    runScript("res-queries.lua");
    EXPECT_EQ(numbers("bounds"), (std::vector<float>{32, 16}));
    EXPECT_EQ(numbers("colonBounds"), (std::vector<float>{32, 16}));
    EXPECT_EQ(numbers("extraBounds"), (std::vector<float>{32, 16}));
    EXPECT_EQ(numbers("pivot"), (std::vector<float>{4, 4}));
    // The composite's bounds come as four numbers, the first two negative here, while noneBounds
    // reads back as 0, 0.
    EXPECT_EQ(numbers("compoBounds"), (std::vector<float>{-10, -4, 20, 16}));
    EXPECT_EQ(numbers("noneBounds"), (std::vector<float>{0, 0}));

    // parts is a Lua sequence indexed from 1; each part is itself a three-item sequence of sprite
    // name, x and y.
    LuaTable parts = state()->globals().getTable("parts");
    EXPECT_EQ(parts.size(), 2);
    const struct {
        const char* sprite;
        float x, y;
    } expected[] = {{"button", 0, 0}, {"arrow", 10, -1}};
    for (int i = 0; i < 2; ++i) {
        LuaTable part = parts.getTable(i + 1);
        EXPECT_EQ(part.size(), 3);
        EXPECT_STREQ(part.getString(1).c_str(), expected[i].sprite);
        EXPECT_EQ(part.getNumber(2), expected[i].x);
        EXPECT_EQ(part.getNumber(3), expected[i].y);
    }
    EXPECT_EQ(state()->globals().getTable("plainParts").size(), 0);
    EXPECT_EQ(state()->globals().getTable("unknownParts").size(), 0);
}

TEST_F(LuaResourcesTest, TextsFontsAndTheClipRect) {
    runScript("res-texts.lua");
    EXPECT_EQ(text("locale"), "en_EN");
    EXPECT_EQ(text("play"), "Pelaa");
    EXPECT_EQ(text("missing"), "MISSING");
    // The font is fetched through the same resources object the script used, so the script's
    // measures are compared with the font's own; "AB" is measured from index 0 over 2 characters.
    const game::IFont* font = m_res->getResources().createBitmapFont("fonts/small.dat", false);
    EXPECT_EQ(number("width"), font->getStringWidth("AB", 0, 2));
    EXPECT_EQ(number("ascent"), font->getMaxAscending());
    EXPECT_EQ(number("descent"), font->getMaxDescending());
    EXPECT_EQ(number("height"), number("ascent") + number("descent"));
    EXPECT_EQ(number("leading"), 11);
    EXPECT_EQ(number("tracking"), 1);
    EXPECT_EQ(m_context->draws.size(), 5u);
    EXPECT_EQ(m_context->draws[0].x, 5);
    // Sums in float, then each value cut.
    EXPECT_TRUE(m_context->getRenderState2D().clipRect == gr::Rect(1, 2, 12, 13));
}

TEST_F(LuaResourcesTest, SoundPlaysWithDefaultsAndIsFollowedByIdAndByKey) {
    // The two clips are 2205 frames and 22050 frames long, so the short one is a tenth of the long
    // one's length.
    const auto wav = [](int frames) {
        return testsupport::WavBuilder().fmt(2, 16, 22050).data(testsupport::tonePcm16(frames, 2, 22050, 440)).bytes();
    };
    m_dir.write("sounds/short.wav", wav(2205));
    m_dir.write("sounds/long.wav", wav(22050));
    runScript("res-sound.lua");
    // Left to its default, a clip streams: its file stays open while it lives.
    const auto openCount = [](const std::string& path) {
        int count = 0;
        // Counts the descriptors of this process under /proc/self/fd whose link target is the
        // path, which works only on Linux; the error_code overload keeps a descriptor that closes
        // mid-scan from throwing.
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            count += std::filesystem::read_symlink(fd.path(), error) == path;
        }
        return count;
    };
    EXPECT_EQ(1, openCount(m_dir.file("sounds/long.wav")));
    EXPECT_EQ(0, openCount(m_dir.file("sounds/short.wav")));
    EXPECT_EQ(number("trackBefore"), 0);
    EXPECT_EQ(number("first"), 0);
    EXPECT_EQ(numbers("looping"), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(number("trackVolume"), 0.25f);
    EXPECT_TRUE(boolean("byId"));
    EXPECT_FALSE(boolean("byNextId"));
    EXPECT_TRUE(boolean("byKey"));
    EXPECT_FALSE(boolean("byNil"));
    EXPECT_EQ(number("missing"), -1);

    // The short clip ends by itself: it does not loop.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        run("playing = res.isAudioPlaying(first)");
        return !boolean("playing");
    }));

    // On track 0 unless told otherwise.
    m_res->getResources().getAudioOutput()->setClipCountLimit(0, 0);
    run("onZero = res.playAudio('long') onFour = res.playAudio('long', 1, false, 4)");
    EXPECT_EQ(number("onZero"), -1);
    EXPECT_GE(number("onFour"), 0);

    // Set from C++, the master volume reads back unchanged as 0.5.
    m_res->setMasterVolume(0.5f);
    EXPECT_EQ(m_res->getMasterVolume(), 0.5f);
    // stopAllAudio also stops the looping clip, which is then queried by its key 'long'.
    run("res.stopAllAudio() stillLooping = res.isAudioPlaying('long')");
    EXPECT_FALSE(boolean("stillLooping"));
}

TEST_F(LuaResourcesTest, CreateTakesOnlyABooleanAsReloadFlag) {
    // The first call loads the sheet; the file is then deleted, so only a call that really reloads
    // can fail.
    run("res.setPath(DATA) res.createSpriteSheet('images/ui.dat')");
    std::remove(m_dir.file("images/ui.dat").c_str());
    // 1 and 'true' are not the boolean true, so these calls keep the loaded sheet and do not touch
    // the missing file.
    run("res.createSpriteSheet('images/ui.dat', 1) res.createSpriteSheet('images/ui.dat', 'true')");
    // Only true reloads, and it throws because the file is gone; the failed reload leaves the
    // loaded sprites in place, as the width of 32 below shows.
    EXPECT_THROW(run("res.createSpriteSheet('images/ui.dat', true)"), lang::Throwable);
    run("w = res.getSpriteBounds('button')");
    EXPECT_EQ(number("w"), 32);
}

TEST_F(LuaResourcesTest, OpenURLHandsOnlyAWebAddressToTheSystemAsItsOneArgument) {
    testsupport::FakeXdgOpen xdgOpen;
    // The web address carries & and $(...) that a shell would act on; the file: address is refused
    // and returns false.
    run("web = res.openURL('https://example.com/news?a=1&b=$(id)') file = res.openURL('file:///etc/passwd')");
    EXPECT_TRUE(boolean("web"));
    EXPECT_FALSE(boolean("file"));
    // FakeXdgOpen records each run's arguments: there is a single run, and the whole address is
    // its single argument.
    EXPECT_EQ(xdgOpen.runs(1), (std::vector<std::vector<std::string>>{{"https://example.com/news?a=1&b=$(id)"}}));
}

TEST_F(LuaResourcesTest, CallsAfterTheObjectIsGoneDoNothing) {
    run("saved = res");
    // Destroys the object behind res while the script still holds it in saved.
    m_res.reset();
    // res becomes nil; calls through saved return no values, draw nothing and raise no error.
    run("gone = res == nil\n"
        "locale = saved.getLocale()\n"
        "results = select('#', saved.getSpriteBounds('button'))\n"
        "saved.drawSprite('button', 1, 2)\n"
        "saved.playAudio('x')");
    // The global res is gone, but saved still refers to the table.
    EXPECT_TRUE(boolean("gone"));
    EXPECT_FALSE(state()->globals().isTable("res"));
    EXPECT_EQ(number("results"), 0);
    EXPECT_TRUE(m_context->draws.empty());
}

namespace {

// One failing call: the Lua chunk to run and the exact message it must throw.
struct ErrorRow {
    const char* name;
    const char* call;
    const char* message;
    // Raised by the binding's type check, with the call stack after the message.
    bool typeCheck;
};

// Combines the resource script fixture with a parameter, so each ErrorRow runs in a fresh fixture.
class LuaResourcesErrorTest : public LuaResourcesTest, public ::testing::WithParamInterface<ErrorRow> {};

} // namespace

TEST_P(LuaResourcesErrorTest, ReachesTheCallerWithItsMessage) {
    const ErrorRow& row = GetParam();
    std::string message = "nothing thrown";
    bool typeCheck = false;
    try {
        // The chunk runs under the name game, which is why type-check messages end with game(1) in
        // the call stack.
        run(row.call, nullptr, "game");
    } catch (const lua::LuaException& e) {
        message = messageOf(e);
        typeCheck = true;
    } catch (const lang::Throwable& e) {
        message = messageOf(e);
    }
    // Type-check rows carry the call stack after the message; the other rows must match the bare
    // message.
    EXPECT_EQ(message, std::string(row.message) + (row.typeCheck ? "\nCall stack:\ngame(1)\n(end)\n" : ""));
    EXPECT_EQ(typeCheck, row.typeCheck);
    // A failed call must not have drawn anything before failing.
    EXPECT_TRUE(m_context->draws.empty());
}

// Colon calls pass res as position 1, so a string is expected there and a TABLE is found; the
// other rows count positions from the first argument.
INSTANTIATE_TEST_SUITE_P(
    Rows, LuaResourcesErrorTest,
    ::testing::Values(ErrorRow{"ColonCallOfANumericName", "res:drawSprite('42', 1, 2)",
                               "Excepted type STRING at stack position 1 but found TABLE", true},
                      ErrorRow{"NilAnchorWord", "res.drawSprite('button', 1, 2, nil, 'LEFT')",
                               "Excepted type STRING at stack position 4 but found NIL", true},
                      ErrorRow{"StringVolume", "res.playAudio('x', 'loud')",
                               "Excepted type NUMBER at stack position 2 but found STRING", true},
                      ErrorRow{"NilLoopBeforeATrack", "res.playAudio('x', 1, nil, 2)",
                               "Excepted type BOOLEAN at stack position 3 but found NIL", true},
                      ErrorRow{"NumericClipName", "res.isAudioPlaying('7')",
                               "Excepted type NUMBER at stack position 1 but found STRING", true},
                      ErrorRow{"StreamedFlagNotBoolean", "res.createAudio('a.wav', 'a', 1)",
                               "Excepted type BOOLEAN at stack position 3 but found NUMBER", true},
                      ErrorRow{"ColonCallOfATypedMethod", "res:getString('TEXTS', 'PLAY')",
                               "Excepted type STRING at stack position 1 but found TABLE", true},
                      ErrorRow{"NumberForAString", "res.useFont(1)",
                               "Excepted type STRING at stack position 1 but found NUMBER", true},
                      ErrorRow{"InvalidAnchorWord", "res.drawSprite('button', 1, 2, 'vcenter')",
                               "Invalid anchor: vcenter", false},
                      ErrorRow{"NoFont", "res.drawString('TEXTS', 'PLAY', 0, 0)",
                               "No font is set while trying to draw string", false},
                      ErrorRow{"NoAudioOutput", "res.playAudio('x')",
                               "Trying to play audio clip but no audio output has been created", false},
                      ErrorRow{"UnsupportedLayout", "res.createAudioOutput(2, 16, 22051.5)",
                               "Unsupported samples per second while creating AudioOutput", false}),
    testsupport::RowName());

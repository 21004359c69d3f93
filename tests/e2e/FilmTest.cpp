#include "GameRun.h"

#include "support/Pixels.h"
#include "support/TempDir.h"

#include <io/FileInputStream.h>
#include <pf/Movie.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using e2etest::GameRun;

namespace {

constexpr float FILM_BUTTON_X = 320;
constexpr float FILM_BUTTON_Y = 720;
// The 16:9 film on the 4:3 landscape screen: 1024 x 576 between two bars of 96.
constexpr int BAR = 96;
// Frames into the film that are looked at; the tap's own frames come first.
constexpr int LOOK = 20;
// Three seconds of 30 a second, as many as the game's frames.
constexpr int INTRO_PICTURES = 90;

// The mean difference per channel between the frame's film area and the
// film's current picture, on a grid of points.
double difference(const testsupport::Pixels& frame, const pf::Movie& film) {
    const int height = frame.height - 2 * BAR;
    double sum = 0;
    int n = 0;
    for (int y = 8; y < height; y += 16)
        for (int x = 8; x < frame.width; x += 16) {
            const std::uint32_t shown = frame.at(x, BAR + y);
            const unsigned char* p =
                film.picture() + ((y * film.height() / height) * film.width() + x * film.width() / frame.width) * 4;
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int((shown >> (24 - 8 * c)) & 0xFF) - int(p[c]));
            n += 3;
        }
    return sum / n;
}

TEST(FilmTest, TheFilmButtonShowsTheIntroFilmFullScreenThenTheMenuAgain) {
    e2etest::Home home;
    GameRun run(home);
    const std::string out = testsupport::testOutputDir() + "/e2e";
    std::filesystem::create_directories(out);
    run.launch("");
    ASSERT_TRUE(run.runUntil(100, [&] { return run.value("state.screen") == "menu"; }));
    run.runTo(run.updates() + 10);
    const std::string during = out + "/film.png";
    run.dumpFrame(run.frames() + LOOK, during);
    const int updates = run.updates();
    const int frames = run.frames();
    run.tap(FILM_BUTTON_X, FILM_BUTTON_Y);
    // The film's frames came while the game's loop was held, one for each of its pictures.
    EXPECT_EQ(updates + 4, run.updates());
    EXPECT_EQ(frames + 4 + INTRO_PICTURES, run.frames());

    const testsupport::Pixels frame = testsupport::readPng(during);
    ASSERT_EQ(1024, frame.width);
    ASSERT_EQ(768, frame.height);
    for (int x : {0, 512, 1023})
        for (int y : {0, BAR - 1, frame.height - BAR, frame.height - 1})
            EXPECT_EQ(0x000000FFu, frame.at(x, y)) << x << "," << y;
    // The frame is one of the film's pictures near that time.
    lang::Ptr<pf::Movie> film =
        new pf::Movie(new io::FileInputStream((home.dataPath() + "/data_ipad/video/intro.webm").c_str()));
    film->dropSound();
    double best = 1e9;
    for (std::int64_t at = 0; film->advanceTo(at) && at < 2000000; at += 1000000 / 30)
        best = std::min(best, difference(frame, *film));
    EXPECT_LT(best, 6.0);
    while (film->advanceTo(INT64_MAX / 2)) {
    }
    EXPECT_EQ(INTRO_PICTURES - 1, film->pictureNumber());

    // Then the menu, its bars gone.
    EXPECT_EQ("menu", run.value("state.screen"));
    const std::string after = out + "/after-film.png";
    run.dumpFrame(run.frames(), after);
    ASSERT_TRUE(run.runTo(run.updates() + 1));
    EXPECT_NE(0x000000FFu, testsupport::readPng(after).at(512, BAR / 2));
}

} // namespace

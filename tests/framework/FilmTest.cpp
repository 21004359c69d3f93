#include "ShellFixture.h"

#include "support/AudioFiles.h"
#include "support/FilmFiles.h"
#include "support/Pixels.h"
#include "support/TempDir.h"

#include <framework/FrameImage.h>
#include <framework/InputScript.h>
#include <framework/RunLoop.h>
#include <pf/VideoPlayer.h>
#include <pf/VideoPlayerObserver.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace frameworktest {

namespace {

using framework::Shell;

constexpr std::int64_t FRAME = 1000000 / 30;
// A picture is due from half a frame period before its time.
constexpr std::int64_t LEAD = FRAME / 2;
// The film starts at this reading of the clock.
constexpr std::int64_t START = 5000000;
// VP8 and the scaling keep solid colours within a few steps.
constexpr int TOLERANCE = 16;
const std::vector<std::uint32_t> COLOURS = {0xE02020, 0x20C040, 0x3050E0, 0xF0F0F0, 0xE0C020, 0x20C0C0};

struct Observer final : pf::VideoPlayerObserver {
    int ends = 0;
    void videoPlayEnded() override { ++ends; }
};

bool near(std::uint32_t rgba, std::uint32_t rgb) {
    for (int shift : {8, 16, 24})
        if (std::abs(int((rgba >> shift) & 0xFF) - int((rgb >> (shift - 8)) & 0xFF)) > TOLERANCE)
            return false;
    return true;
}

class FilmTest : public ShellTest {
protected:
    // The game's frame rate.
    FilmTest() {
        m_clock.now = START;
        g_configure = [](framework::App::Configuration& config, framework::OSInterface&) { config.framerate = 30; };
    }

    std::string film(const std::string& name, const testsupport::FilmSpec& spec) {
        const std::string path = m_dir.file(name);
        EXPECT_TRUE(testsupport::makeFilm(path, spec)) << "ffmpeg could not make " << path;
        return path;
    }

    // Plays the film with the loop stopped, as the game does.
    void play(const std::string& path) {
        ASSERT_TRUE(m_player->playFullscreen(path.c_str(), &m_observer));
        m_shell->stopUpdate();
    }

    // One frame period, micros after the film's start.
    void period(std::int64_t micros) {
        m_clock.now = START + micros;
        ticks(Shell::frameInterval(m_shell->config().framerate));
    }

    // What the screen shows now, upright; also left in the test output folder.
    testsupport::Pixels shown(const std::string& name) {
        framework::FrameImage frame;
        m_screen.present(m_shell->context()->orientation(), &frame);
        testsupport::Pixels pixels;
        pixels.width = frame.width;
        pixels.height = frame.height;
        pixels.rgba = frame.rgba;
        testsupport::writePng(pixels, testsupport::testOutputDir() + "/FilmTest-" + name + ".png");
        return pixels;
    }

    Observer m_observer;
    lang::Ptr<pf::VideoPlayer> m_player = new pf::VideoPlayer;
};

TEST_F(FilmTest, EachPictureShowsAtItsTimeLetterboxedFullScreenAsAFrameOfItsOwn) {
    start();
    testsupport::FilmSpec spec;
    spec.colours = COLOURS;
    play(film("colours.mkv", spec));
    // The 16:9 film on the 4:3 screen in landscape: 1024 x 576, bars of 96
    // above and below. Matroska's stamps are whole milliseconds.
    const struct {
        std::int64_t at;
        int picture;
    } steps[] = {
        {0, 0}, {33000 - LEAD - 1, 0}, {33000 - LEAD, 1}, {67000 - LEAD, 2}, {133000 - LEAD, 4}, {167000 - LEAD, 5}};
    int last = -1;
    const std::string dump = m_dir.file("dump.png");
    for (const auto& step : steps) {
        SCOPED_TRACE(step.at);
        const int frames = m_shell->frames();
        if (step.picture == 2)
            m_shell->addFrameDump(frames, dump.c_str());
        period(step.at);
        EXPECT_EQ(frames + (step.picture != last ? 1 : 0), m_shell->frames());
        last = step.picture;
        const testsupport::Pixels screen = shown(std::to_string(step.at));
        ASSERT_EQ(1024, screen.width);
        ASSERT_EQ(768, screen.height);
        const std::uint32_t colour = COLOURS[step.picture];
        // A texel in from the film's edges, where the scaling blends it with the bars.
        for (int x : {20, 512, 1003})
            for (int y : {112, 384, 655})
                EXPECT_TRUE(near(screen.at(x, y), colour)) << x << "," << y;
        for (int y : {0, 95, 672, 767})
            EXPECT_EQ(0x000000FFu, screen.at(512, y)) << y;
        EXPECT_EQ(0, m_observer.ends);
    }
    EXPECT_TRUE(near(testsupport::readPng(dump).at(512, 384), COLOURS[2]));

    const int frames = m_shell->frames();
    period(210000);
    EXPECT_EQ(1, m_observer.ends);
    EXPECT_EQ(frames, m_shell->frames());
    period(240000);
    EXPECT_EQ(1, m_observer.ends);
}

TEST_F(FilmTest, AGameFrameBetweenTwoPicturesIsClearedAwayByTheSecond) {
    start();
    testsupport::FilmSpec spec;
    spec.colours = {COLOURS[0], COLOURS[1]};
    // The game's loop goes on: after each picture, a frame of its own with its corner markers.
    ASSERT_TRUE(m_player->playFullscreen(film("two.mkv", spec).c_str(), &m_observer));
    period(0);
    const std::string dump = m_dir.file("second.png");
    m_shell->addFrameDump(m_shell->frames(), dump.c_str());
    period(FRAME);
    const testsupport::Pixels second = testsupport::readPng(dump);
    EXPECT_TRUE(near(second.at(512, 384), COLOURS[1]));
    for (int x : {4, 1019})
        EXPECT_EQ(0x000000FFu, second.at(x, 4)) << x;
}

TEST_F(FilmTest, AFilmThatCannotBePlayedEndsAtTheNextFramePeriodAfterOneLine) {
    testsupport::FilmSpec spec;
    spec.colours = COLOURS;
    const std::string damaged = film("damaged.mkv", spec);
    ASSERT_TRUE(testsupport::breakKeyFrames(damaged));
    const std::string text = m_dir.write("text.mkv", "no film");
    const std::string missing = m_dir.file("missing.mkv");
    const struct {
        const char* name;
        std::string path;
        std::string line;
    } rows[] = {
        {"missing", missing, "kivo: Failed to open " + missing + "\n"},
        {"no film", text, "kivo: Cannot play the film " + text + ": Invalid data found when processing input\n"},
        {"damaged pictures", damaged,
         "kivo: Cannot play the film " + damaged + ": Invalid data found when processing input\n"},
    };
    start();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_observer.ends = 0;
        const int frames = m_shell->frames();
        testing::internal::CaptureStderr();
        play(row.path);
        period(0);
        EXPECT_EQ(row.line, testing::internal::GetCapturedStderr());
        EXPECT_EQ(1, m_observer.ends);
        EXPECT_EQ(frames, m_shell->frames());
        period(FRAME);
        EXPECT_EQ(1, m_observer.ends);
    }
}

TEST_F(FilmTest, APictureStampedHoursLaterShowsThirtySecondsAfterThePictureBefore) {
    start();
    testsupport::FilmSpec spec;
    spec.colours = {COLOURS[0], COLOURS[1]};
    spec.jumpSeconds = 1000000;
    play(film("jump.mkv", spec));
    const struct {
        std::int64_t at;
        int picture;
    } steps[] = {{0, 0}, {30000000 - LEAD - 1, 0}, {30000000 - LEAD, 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.at);
        period(step.at);
        EXPECT_TRUE(near(shown(std::to_string(step.at)).at(512, 384), COLOURS[step.picture]));
        EXPECT_EQ(0, m_observer.ends);
    }
    period(30000000 + 2 * FRAME);
    EXPECT_EQ(1, m_observer.ends);
}

TEST_F(FilmTest, AFilmOfTheFrameRateShowsEveryPictureOnceAndNoPictureIsHeldPastItsTimeAndAPeriod) {
    // One second of pictures at each rate, played at the game's 30 frames a second.
    const struct {
        int fps;
        int shown;
        // The most frame periods any picture shows for.
        int longestHold;
    } rows[] = {{30, 30, 1}, {25, 25, 2}, {60, 30, 1}};
    std::vector<testsupport::FilmFile> films;
    for (const auto& row : rows) {
        testsupport::FilmSpec spec;
        spec.fps = row.fps;
        spec.colours.assign(static_cast<size_t>(row.fps), 0x3050E0);
        films.push_back({m_dir.file(std::to_string(row.fps) + ".mkv"), spec});
    }
    ASSERT_TRUE(testsupport::makeFilms(films));
    start();
    for (size_t i = 0; i < films.size(); ++i) {
        SCOPED_TRACE(rows[i].fps);
        m_observer.ends = 0;
        play(films[i].path);
        const int first = m_shell->frames();
        int periods = 0;
        int lastShown = 0;
        int longestHold = 0;
        for (; m_observer.ends == 0 && periods < 60; ++periods) {
            const int frames = m_shell->frames();
            period(periods * 1000000 / 30);
            if (m_shell->frames() != frames) {
                longestHold = std::max(longestHold, periods - lastShown);
                lastShown = periods;
            }
        }
        EXPECT_EQ(rows[i].shown, m_shell->frames() - first);
        EXPECT_EQ(rows[i].longestHold, std::max(longestHold, periods - 1 - lastShown));
        // It ended at the period of its second's end.
        EXPECT_EQ(31, periods);
    }
}

TEST_F(FilmTest, AnUnpacedLoopWaitsOutTheTicksWhileOnlyTheFilmsSoundIsLeftInsteadOfSpinning) {
    start();
    testsupport::FilmSpec spec;
    spec.colours = {COLOURS[0]};
    spec.pcm = testsupport::tonePcm16(spec.rate / 2, spec.channels, spec.rate, 440);
    play(film("sound.mkv", spec));
    period(0);
    // The picture has had its time: half a second of sound is left.
    m_clock.now = START + 1000000;
    framework::InputScript script;
    framework::RunLoop loop(*m_shell, m_screen, script, -1, false);
    const long ticks = m_shell->framePeriods() * Shell::frameInterval(30);
    const auto begun = std::chrono::steady_clock::now();
    std::chrono::duration<double> elapsed(0);
    while (m_observer.ends == 0 && elapsed.count() < 30 && loop.turn())
        elapsed = std::chrono::steady_clock::now() - begun;
    EXPECT_EQ(1, m_observer.ends);
    // At most 60 ticks a second of real time, however busy the machine: a
    // loop that spins turns thousands of times a second.
    EXPECT_LE(m_shell->framePeriods() * Shell::frameInterval(30) - ticks,
              static_cast<long>(elapsed.count() * Shell::TICKS_PER_SECOND) + 8);
}

TEST_F(FilmTest, VideoSecondsEndALongerFilmAfterTheirTicks) {
    start();
    testsupport::FilmSpec spec;
    spec.colours.assign(60, 0x20C040);
    m_shell->setVideoSeconds(0.5);
    play(film("long.mkv", spec));
    for (int tick = 0; tick < Shell::TICKS_PER_SECOND / 2; ++tick) {
        m_clock.now += FRAME / 2;
        ticks(1);
    }
    EXPECT_EQ(0, m_observer.ends);
    ticks(1);
    EXPECT_EQ(1, m_observer.ends);
}

} // namespace

} // namespace frameworktest

#include "ShellFixture.h"

#include "support/AudioFiles.h"
#include "support/FilmFiles.h"

#include <pf/VideoPlayer.h>
#include <pf/VideoPlayerObserver.h>

#include <string>
#include <vector>

namespace frameworktest {

namespace {

using framework::Shell;

constexpr int RATE = 8000;
constexpr int FRAMES_PER_SECOND = 30;

struct Observer final : pf::VideoPlayerObserver {
    int ends = 0;
    void videoPlayEnded() override { ++ends; }
};

// A film played as the game plays it, each frame period at its time on a
// clock that moves on by the periods.
class SilentFilmTest : public ShellTest {
protected:
    SilentFilmTest() {
        g_configure = [](framework::App::Configuration& config, framework::OSInterface&) {
            config.framerate = FRAMES_PER_SECOND;
        };
    }

    // The picture each period presented, or -1, up to the period that ended the film.
    std::vector<int> play(const testsupport::FilmSpec& spec, int mostPeriods) {
        const std::string path = m_dir.file("film.mkv");
        EXPECT_TRUE(testsupport::makeFilm(path, spec)) << "ffmpeg could not make " << path;
        start();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(m_player->playFullscreen(path.c_str(), &m_observer));
        m_shell->stopUpdate();
        std::vector<int> presented;
        for (int period = 0; period < mostPeriods && m_observer.ends == 0; ++period) {
            takeTrace();
            m_clock.now = std::int64_t{period} * 1000000 / FRAMES_PER_SECOND;
            ticks(Shell::frameInterval(FRAMES_PER_SECOND));
            const std::vector<std::string> pictures = traceLines("shell film picture ");
            presented.push_back(pictures.empty() ? -1 : std::stoi(pictures.back().substr(19)));
        }
        m_said = testing::internal::GetCapturedStderr();
        return presented;
    }

    Observer m_observer;
    lang::Ptr<pf::VideoPlayer> m_player = new pf::VideoPlayer;
    std::string m_said;
};

TEST_F(SilentFilmTest, PicturesAfterAMinuteOfSoundAloneShowAtTheirTimesAndTheFilmEndsAtItsEnd) {
    // One picture, then 59 s of sound alone, then three seconds of pictures, each shown once.
    testsupport::FilmSpec spec;
    spec.colours.assign(91, 0x3050E0);
    spec.jumpSeconds = 59;
    spec.channels = 1;
    spec.rate = RATE;
    spec.pcm = testsupport::tonePcm16(62 * RATE, 1, RATE, 440);
    const std::vector<int> presented = play(spec, 70 * FRAMES_PER_SECOND);
    EXPECT_EQ(1, m_observer.ends);
    EXPECT_EQ(std::string::npos, m_said.find("Cannot play")) << m_said;
    // Each picture after the gap shows at the period of its time; the last
    // one's time ends a period after it.
    const int gap = 59 * FRAMES_PER_SECOND;
    std::vector<int> expected(static_cast<size_t>(gap + 92), -1);
    expected[0] = 0;
    for (int k = 1; k <= 90; ++k)
        expected[static_cast<size_t>(gap + k)] = k;
    EXPECT_EQ(expected, presented);
}

TEST_F(SilentFilmTest, AStillPictureOverMusicLastsAsLongAsTheMusic) {
    testsupport::FilmSpec spec;
    spec.colours = {0x3050E0};
    spec.channels = 1;
    spec.rate = RATE;
    spec.pcm = testsupport::tonePcm16(90 * RATE, 1, RATE, 440);
    const std::vector<int> presented = play(spec, 100 * FRAMES_PER_SECOND);
    EXPECT_EQ(1, m_observer.ends);
    EXPECT_EQ(std::string::npos, m_said.find("Cannot play")) << m_said;
    // It ends at the period of the music's end.
    std::vector<int> expected(static_cast<size_t>(90 * FRAMES_PER_SECOND + 1), -1);
    expected[0] = 0;
    EXPECT_EQ(expected, presented);
}

} // namespace

} // namespace frameworktest

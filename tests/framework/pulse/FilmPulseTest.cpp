#include "PulseServer.h"
#include "ShellFixture.h"

#include "support/AudioFiles.h"
#include "support/FilmFiles.h"
#include "support/RowName.h"

#include <audio/AudioClip.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioOutput.h>
#include <framework/InputScript.h>
#include <framework/RunLoop.h>
#include <pf/VideoPlayer.h>
#include <pf/VideoPlayerObserver.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace frameworktest {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SECONDS = 5;
constexpr int FPS = 30;

struct Observer final : pf::VideoPlayerObserver {
    int ends = 0;
    void videoPlayEnded() override { ++ends; }
};

struct PulseRow {
    const char* name;
    // What happens to the server before the film, and at each turn after
    // its first picture (seconds since then).
    std::function<void(PulseServer&)> before;
    std::function<void(PulseServer&, double)> during;
    // Where the game's sound is heard after the film.
    const char* gameSink;
};

// Once, at the time.
std::function<void(PulseServer&, double)> at(double seconds, std::function<void(PulseServer&)> act) {
    auto done = std::make_shared<bool>(false);
    return [=](PulseServer& server, double now) {
        if (now >= seconds && !*done) {
            *done = true;
            act(server);
        }
    };
}

const PulseRow PULSE_ROWS[] = {
    {"SuspendedBeforeAndResumedTwoSecondsIn", [](PulseServer& s) { s.suspend("film", true); },
     at(2, [](PulseServer& s) { s.suspend("film", false); }), "film"},
    {"SuspendedThreeSecondsInAndResumedASecondLater", nullptr,
     [](PulseServer& s, double now) {
         static bool suspended = false;
         static bool resumed = false;
         if (now >= 3 && !suspended)
             s.suspend("film", suspended = true);
         if (now >= 4 && !resumed)
             s.suspend("film", !(resumed = true));
     },
     "film"},
    {"UnloadedTwoAndAHalfSecondsIn", nullptr, at(2.5, [](PulseServer& s) { s.unload("film"); }), "spare"},
};

class FilmPulseTest : public ShellTest, public testing::WithParamInterface<PulseRow> {};

// A film played as the game plays it, on the real clock, its sound and the
// game's through OpenAL Soft's PulseAudio back end to a server of the
// test's own, whose sink stops or goes meanwhile.
TEST_P(FilmPulseTest, TheFilmKeepsItsPaceAndEndsAndTheGamesSoundIsHeardAfterIt) {
    const PulseRow& row = GetParam();
    PulseServer server;
    ASSERT_EQ("", server.failure());
    testsupport::FilmSpec spec;
    for (int i = 0; i < SECONDS * FPS; ++i)
        spec.colours.push_back(i % FPS == 0 ? 0xFFFFFF : 0x202020);
    spec.pcm = testsupport::tonePcm16(SECONDS * spec.rate, spec.channels, spec.rate, 440);
    const std::string path = m_dir.file("film.mkv");
    ASSERT_TRUE(testsupport::makeFilm(path, spec));

    const std::unique_ptr<framework::Clock> real = framework::Clock::monotonic();
    m_shell.reset();
    m_shell = std::make_unique<framework::Shell>(m_screen, *real, m_dir.file("data").c_str(), m_dir.path().c_str());
    g_configure = [](framework::App::Configuration& config, framework::OSInterface&) { config.framerate = FPS; };
    start();
    // The game's output, open on the server's default sink before the film, stopped while it plays.
    audio::AudioOutput game(audio::AudioConfiguration(2, 16, 22050));
    game.startOutput();
    if (row.before)
        row.before(server);
    Observer observer;
    lang::Ptr<pf::VideoPlayer> player = new pf::VideoPlayer;
    ASSERT_TRUE(player->playFullscreen(path.c_str(), &observer));
    m_shell->stopUpdate();
    game.stopOutput();
    takeTrace();

    framework::InputScript script;
    framework::RunLoop loop(*m_shell, m_screen, script, -1, true);
    const Clock::time_point begun = Clock::now();
    Clock::time_point first;
    Clock::time_point lastShownAt;
    int last = -1;
    int passedOver = 0;
    const std::string prefix = "shell film picture ";
    while (observer.ends == 0 && Clock::now() - begun < std::chrono::seconds(3 * SECONDS)) {
        const Clock::time_point turn = Clock::now();
        ASSERT_TRUE(loop.turn());
        const std::vector<std::string> shown = traceLines(prefix);
        if (shown.empty())
            continue;
        const int number = std::stoi(shown.back().substr(prefix.size()));
        if (last < 0)
            first = turn;
        // Pictures passed over count where the loop read the film's clock on
        // time: a busy machine's late turns, or the first picture's (when
        // llvmpipe makes the film's drawing), are not the film's.
        if (number != last && last >= 0 && turn - lastShownAt < std::chrono::milliseconds(100))
            passedOver = std::max(passedOver, number - last - 1);
        if (number != last)
            lastShownAt = turn;
        last = number;
        if (row.during)
            row.during(server, std::chrono::duration<double>(Clock::now() - first).count());
    }
    ASSERT_EQ(1, observer.ends) << "the film did not end";
    EXPECT_LE(std::chrono::duration<double>(Clock::now() - first).count(), 1.2 * SECONDS);
    EXPECT_LE(passedOver, 2);
    // Its end counts as a picture: no more than two passed over before it.
    EXPECT_GE(last, SECONDS * FPS - 3);

    // The game's sound again, where the server plays it now.
    game.startOutput();
    // Louder than the film's: over half of full scale.
    const std::string tone = testsupport::tonePcm16(22050, 2, 22050, 1000);
    lang::Ptr<audio::AudioClip> clip = new audio::AudioClip(nullptr, tone.data(), static_cast<int>(tone.size()),
                                                            audio::AudioConfiguration(2, 16, 22050));
    const int id = game.playClip(clip, 2.5f, true, 0);
    ASSERT_GE(id, 0);
    EXPECT_TRUE(server.heardLoud(row.gameSink)) << "the game's sound is not heard on " << row.gameSink;
    game.stopOutput();
}

INSTANTIATE_TEST_SUITE_P(Rows, FilmPulseTest, testing::ValuesIn(PULSE_ROWS), testsupport::RowName());

} // namespace

} // namespace frameworktest

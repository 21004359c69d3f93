#include "ShellFixture.h"

#include "support/AudioFiles.h"
#include "support/FilmFiles.h"
#include "support/OpenALCapture.h"
#include "support/WaitUntil.h"

#include <pf/VideoPlayer.h>
#include <pf/VideoPlayerObserver.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace frameworktest {

namespace {

constexpr int RATE = 22050;
constexpr std::int64_t FRAME = 1000000 / 30;

struct Observer final : pf::VideoPlayerObserver {
    int ends = 0;
    void videoPlayEnded() override { ++ends; }
};

TEST_F(ShellTest, AFilmsSoundIsHeardSampleForSampleAndTheFilmEndsOnceItHasBeen) {
    testsupport::OpenALCapture capture(2, RATE);
    testsupport::FilmSpec spec;
    spec.colours.assign(6, 0x3050E0);
    // Half a second of sound, longer than the pictures: the film lasts as long.
    spec.pcm = testsupport::rampPcm16(RATE / 2, 2, 5);
    const std::string path = m_dir.file("sound.mkv");
    ASSERT_TRUE(testsupport::makeFilm(path, spec));
    start();
    Observer observer;
    lang::Ptr<pf::VideoPlayer> player = new pf::VideoPlayer;
    ASSERT_TRUE(player->playFullscreen(path.c_str(), &observer));
    m_shell->stopUpdate();
    // The clock runs on by frame periods; the sound plays in real time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(testsupport::HANG_SECONDS);
    while (observer.ends == 0 && std::chrono::steady_clock::now() < deadline) {
        m_clock.now += FRAME;
        ticks(1);
    }
    ASSERT_EQ(1, observer.ends);
    ASSERT_TRUE(testsupport::waitUntil([&] { return capture.closed(); }));

    const testsupport::OpenALCapture::Capture heard = capture.read();
    std::ifstream in(capture.file(), std::ios::binary);
    std::ofstream(testsupport::testOutputDir() + "/film-sound.wav", std::ios::binary) << in.rdbuf();
    ASSERT_EQ(2, heard.channels);
    ASSERT_EQ(RATE, heard.rate);
    // Silence before the sound starts, then every sample of the film, then silence.
    size_t first = 0;
    while (first + 1 < heard.samples.size() && heard.samples[first] == 0 && heard.samples[first + 1] == 0)
        first += 2;
    // A busy machine may let the device run dry: silence between samples,
    // never a sample lost, repeated or changed.
    std::vector<std::int16_t> sound(spec.pcm.size() / 2);
    std::memcpy(sound.data(), spec.pcm.data(), sound.size() * 2);
    size_t at = first;
    for (size_t i = 0; i < sound.size(); ++at) {
        ASSERT_LT(at, heard.samples.size()) << "sample " << i << " of the film's sound not heard";
        if (heard.samples[at] == sound[i])
            ++i;
        else
            ASSERT_EQ(0, heard.samples[at]) << "sample " << i << " of the film's sound heard as another";
    }
    for (; at < heard.samples.size(); ++at)
        ASSERT_EQ(0, heard.samples[at]) << "sample " << at;
}

} // namespace

} // namespace frameworktest

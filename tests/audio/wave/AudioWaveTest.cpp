// The output heard through OpenAL Soft's wave-file device, which writes
// exactly what it played.
#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioOutput.h>
#include <lang/Exception.h>
#include <lang/Thread.h>

#include "../AudioTestClips.h"
#include "support/OpenALCapture.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using audio::AudioConfiguration;
using audio::AudioOutput;
using audiotest::rampLeft;
using audiotest::rampRight;

namespace {

const int RATE = 22050;
const AudioConfiguration STEREO16(2, 16, RATE);
// One buffer of the output: 4096 bytes.
const int BLOCK_FRAMES = 1024;
const int FRAME_BYTES = 4;

struct Frame {
    int left;
    int right;
};

// The ramp index a frame carries, or -1 for a frame that is no ramp frame.
long long indexOf(const Frame& f) {
    if (f.left < 1 || f.left > 16384 || f.right > -1)
        return -1;
    return (long long)(f.left - 1) + 16384LL * (-f.right - 1);
}

class WaveOutput : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_capture = new testsupport::OpenALCapture(2, RATE); }
    static void TearDownTestSuite() {
        delete s_capture;
        s_capture = nullptr;
    }

    // The frames heard, from the first sound to the last; the whole capture is
    // kept in the test output folder.
    static std::vector<Frame> heard(const char* name) {
        const testsupport::OpenALCapture::Capture capture = s_capture->read();
        EXPECT_EQ(2, capture.channels);
        EXPECT_EQ(RATE, capture.rate);
        std::ifstream in(s_capture->file(), std::ios::binary);
        std::ofstream(testsupport::testOutputDir() + "/" + name + ".wav", std::ios::binary) << in.rdbuf();
        std::vector<Frame> frames;
        for (size_t i = 0; i + 1 < capture.samples.size(); i += 2)
            frames.push_back({capture.samples[i], capture.samples[i + 1]});
        size_t first = 0;
        while (first < frames.size() && frames[first].left == 0 && frames[first].right == 0)
            ++first;
        size_t end = frames.size();
        while (end > first && frames[end - 1].left == 0 && frames[end - 1].right == 0)
            --end;
        return std::vector<Frame>(frames.begin() + long(first), frames.begin() + long(end));
    }

    static testsupport::OpenALCapture* s_capture;
};

testsupport::OpenALCapture* WaveOutput::s_capture = nullptr;

lang::Ptr<audio::AudioClip> rampClip(int frames) { return audiotest::clip16(2, audiotest::rampFrames(frames), RATE); }

const long NOT_PLAYING = std::numeric_limits<long>::min();

// The frames of the occurrence id the device has played (from the first
// frame of the clip), or NOT_PLAYING while it tells none.
long playedFrames(AudioOutput& output, int id) {
    std::int64_t played = 0;
    return output.playedBytesOf(id, &played) ? long(played / FRAME_BYTES) : NOT_PLAYING;
}

// Waits until the device has played at least frames of the occurrence id:
// the sound comes at the pace of the device's clock, which a busy machine
// slows. False after testsupport::PROMPT_SECONDS.
bool playedAtLeast(AudioOutput& output, int id, long frames) {
    return testsupport::waitUntil([&] { return playedFrames(output, id) >= frames; }, nullptr,
                                  testsupport::PROMPT_SECONDS);
}

TEST_F(WaveOutput, LoopingRampComesOutInOrderWithoutGaps) {
    const int frames = 10000;
    {
        AudioOutput output(STEREO16);
        output.startOutput();
        const int id = output.playClip(rampClip(frames), 1.0f, true, 0);
        ASSERT_EQ(0, id);
        ASSERT_TRUE(playedAtLeast(output, id, RATE + 1));
        output.stopOutput();
    }
    const std::vector<Frame> out = heard("looping-ramp");
    ASSERT_GT(out.size(), size_t(RATE));
    for (size_t k = 0; k < out.size(); ++k) {
        ASSERT_EQ(rampLeft(long(k % frames)), out[k].left) << "frame " << k;
        ASSERT_EQ(rampRight(long(k % frames)), out[k].right) << "frame " << k;
    }
}

TEST_F(WaveOutput, MonoClipGoesToBothChannels) {
    std::vector<int16_t> mono;
    for (int i = 0; i < 3000; ++i)
        mono.push_back(int16_t((i * 37) % 20000 - 9999));
    {
        AudioOutput output(STEREO16);
        output.startOutput();
        const int id = output.playClip(audiotest::clip16(1, mono, RATE), 1.0f, true, 0);
        ASSERT_TRUE(playedAtLeast(output, id, RATE / 5 + 1));
        output.stopOutput();
    }
    const std::vector<Frame> out = heard("mono-on-stereo");
    ASSERT_GT(out.size(), size_t(RATE / 5));
    for (size_t k = 0; k < out.size(); ++k) {
        ASSERT_EQ(mono[k % mono.size()], out[k].left) << "frame " << k;
        ASSERT_EQ(out[k].left, out[k].right) << "frame " << k;
    }
}

TEST_F(WaveOutput, MasterVolumeHalvesTheSamples) {
    {
        AudioOutput output(STEREO16);
        output.startOutput();
        const int id = output.playClip(rampClip(100000), 1.0f, true, 0);
        ASSERT_TRUE(playedAtLeast(output, id, RATE / 10 + 1));
        const long changed = playedFrames(output, id);
        output.setMasterVolume(0.5f);
        // The device mixes on from where it played; a tenth of a second more
        // covers where the change comes in.
        ASSERT_TRUE(playedAtLeast(output, id, changed + 2 * BLOCK_FRAMES + RATE / 5 + 1));
        output.stopOutput();
    }
    const std::vector<Frame> out = heard("master-volume");
    size_t change = 0;
    while (change < out.size() && indexOf(out[change]) == long(change))
        ++change;
    ASSERT_GT(change, size_t(RATE / 10));
    // After a fade of at most two blocks, every frame is its ramp frame halved.
    const size_t faded = change + 2 * BLOCK_FRAMES;
    ASSERT_GT(out.size(), faded + RATE / 10);
    for (size_t k = faded; k < out.size(); ++k) {
        ASSERT_LE(std::abs(2 * out[k].left - rampLeft(long(k))), 2) << "frame " << k;
        ASSERT_LE(std::abs(2 * out[k].right - rampRight(long(k))), 2) << "frame " << k;
    }
}

// The heard frames as stretches of consecutive ramp frames, each ended by
// silence or by a jump in the ramp.
struct Stretch {
    long long first;
    long long last;
    int silenceBefore; // frames
};

std::vector<Stretch> stretchesOf(const std::vector<Frame>& out) {
    std::vector<Stretch> stretches;
    int silence = 0;
    for (const Frame& f : out) {
        const long long i = indexOf(f);
        if (i < 0) {
            EXPECT_TRUE(f.left == 0 && f.right == 0) << "neither ramp nor silence: " << f.left << " " << f.right;
            ++silence;
            continue;
        }
        if (!stretches.empty() && silence == 0 && stretches.back().last + 1 == i)
            stretches.back().last = i;
        else
            stretches.push_back({i, i, silence});
        silence = 0;
    }
    return stretches;
}

TEST_F(WaveOutput, StopThenStartResumesWithoutRepeating) {
    {
        AudioOutput output(STEREO16);
        output.startOutput();
        const int id = output.playClip(rampClip(100000), 1.0f, true, 0);
        ASSERT_TRUE(playedAtLeast(output, id, RATE / 10));
        output.stopOutput();
        lang::Thread::sleep(100);
        output.startOutput();
        // The count may begin anew at a start: what counts is how far it goes on.
        ASSERT_TRUE(testsupport::waitUntil([&] { return playedFrames(output, id) != NOT_PLAYING; }, nullptr,
                                           testsupport::PROMPT_SECONDS));
        ASSERT_TRUE(playedAtLeast(output, id, playedFrames(output, id) + RATE / 10));
        output.stopOutput();
    }
    const std::vector<Stretch> stretches = stretchesOf(heard("stop-start"));
    ASSERT_EQ(2u, stretches.size());
    EXPECT_EQ(0, stretches[0].first);
    // The blocks queued but unheard at the stop are dropped, and nothing is heard twice.
    EXPECT_GT(stretches[1].first, stretches[0].last + 1);
    EXPECT_LE(stretches[1].first, stretches[0].last + 1 + 6 * BLOCK_FRAMES);
}

// A clip whose next read takes a while, as a slow disk would.
class StallingClip : public audio::AudioClip {
public:
    explicit StallingClip(const std::vector<int16_t>& s)
        : audio::AudioClip(nullptr, s.data(), int(s.size() * 2), STEREO16) {}
    int getData(void* dst, int count, audio::AudioClipCursor* cursor) override {
        if (const int ms = stallMs.exchange(0))
            lang::Thread::sleep(unsigned(ms));
        return audio::AudioClip::getData(dst, count, cursor);
    }
    std::atomic<int> stallMs{0};
};

TEST_F(WaveOutput, UnderrunRecoversWhereItStopped) {
    {
        AudioOutput output(STEREO16);
        output.startOutput();
        lang::Ptr<StallingClip> clip = new StallingClip(audiotest::rampFrames(100000));
        const int id = output.playClip(clip, 1.0f, true, 0);
        ASSERT_TRUE(playedAtLeast(output, id, RATE / 10));
        const long stalled = playedFrames(output, id);
        // Longer than the six queued blocks last: the source stretches dry and stops.
        clip->stallMs = 400;
        // Nothing mixed after the stall is heard before the blocks queued
        // ahead of it, six and one being mixed.
        ASSERT_TRUE(playedAtLeast(output, id, stalled + 7 * BLOCK_FRAMES + RATE / 5));
        output.stopOutput();
    }
    const std::vector<Stretch> stretches = stretchesOf(heard("underrun"));
    ASSERT_EQ(2u, stretches.size());
    EXPECT_EQ(0, stretches[0].first);
    // Everything mixed is heard once: after the gap the sound goes on from where it stopped.
    EXPECT_GT(stretches[1].silenceBefore, 0);
    EXPECT_EQ(stretches[0].last + 1, stretches[1].first);
    EXPECT_GT(stretches[1].last - stretches[1].first, RATE / 10);
}

TEST_F(WaveOutput, DeviceThatCannotOpen) {
    s_capture->block(true);
    try {
        AudioOutput output(STEREO16);
        ADD_FAILURE() << "made an output without a device";
    } catch (const lang::Exception& e) {
        EXPECT_EQ("Failed to open audio device", audiotest::messageOf(e));
    }
    s_capture->block(false);
    AudioOutput output(STEREO16);
    EXPECT_TRUE(output.startOutput());
}

} // namespace

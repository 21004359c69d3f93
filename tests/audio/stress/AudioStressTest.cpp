// Races between the main thread's playback calls and the threads that mix
// and pump; meant for the thread-sanitizer build.
#include <audio/AudioBuffer.h>
#include <audio/AudioBufferPump.h>
#include <audio/AudioClip.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioOutput.h>
#include <lang/Thread.h>

#include "../AudioTestClips.h"

#include <gtest/gtest.h>

#include <vector>

using audio::AudioConfiguration;

namespace {

TEST(Stress, MainThreadPlaysStopsAndReleasesWhileTheFeederMixes) {
    audio::AudioOutput output(AudioConfiguration(2, 16, 44100));
    output.startOutput();
    output.setClipCountLimit(1, 3);
    std::vector<lang::Ptr<audio::AudioClip>> clips;
    int played = 0;
    for (int round = 0; round < 300; ++round) {
        // Short clips end on the feeder thread while the main thread asks about them.
        clips.push_back(audiotest::clip16(round % 2 + 1, audiotest::rampFrames(200 + round % 7 * 300)));
        const int id = output.playClip(clips.back(), 0.5f, round % 3 == 0, round % 4);
        // A negative id means playClip took no clip; played counts only ids of 0 or more, while
        // the calls below still get the id as it is.
        played += id >= 0;
        output.setClipVolume(id, 0.25f);
        output.isClipPlaying(id);
        output.setTrackVolume(float(round % 5) / 4.0f, round % 8);
        // Every fifth round stops an older clip; round / 2 stays inside the vector, e.g. at round
        // 10 it holds 11 clips less the 2 erased at rounds 0 and 7, and index 5 is taken.
        if (round % 5 == 0)
            output.stopClip(clips[size_t(round) / 2]);
        if (round % 7 == 0)
            clips.erase(clips.begin()); // the mixer may hold the last reference now
        // Every fiftieth round the master volume changes while the output is stopped, then output
        // starts again.
        if (round % 50 == 49) {
            output.stopOutput();
            output.setMasterVolume(float(round % 3) / 2.0f);
            output.startOutput();
        }
        // Gives the feeder time to mix between rounds.
        lang::Thread::sleep(5);
    }
    output.stopClips();
    for (const auto& clip : clips)
        EXPECT_FALSE(output.isClipPlaying(clip));
    // Of the 300 rounds, more than 200 must have been given a clip.
    EXPECT_GT(played, 200);
}

TEST(Stress, PumpFillsWhileTheConsumerTakes) {
    lang::Ptr<audio::AudioClip> clip = audiotest::clip16(2, audiotest::rampFrames(400000));
    lang::Ptr<audio::AudioBuffer> buffer = new audio::AudioBuffer(clip, 8192);
    lang::Ptr<audio::AudioBufferPump> pump = new audio::AudioBufferPump;
    pump->addBuffer(buffer);
    pump->start();
    std::vector<char> out(3000);
    std::vector<int16_t> taken;
    // Reads 3000 bytes at a time until getData returns 0 or less.
    for (int n; (n = buffer->getData(out.data(), int(out.size()))) > 0;) {
        const std::vector<int16_t> s = audiotest::toSamples16(std::vector<char>(out.begin(), out.begin() + n));
        taken.insert(taken.end(), s.begin(), s.end());
        // Sleeps a millisecond only when the count taken is a multiple of 7, so the consumer's
        // pace varies against the pump.
        lang::Thread::sleep(taken.size() % 7 == 0 ? 1 : 0);
    }
    pump->stop();
    // Every sample of the 400000 frames comes out once and in order.
    EXPECT_EQ(audiotest::rampFrames(400000), taken);
}

} // namespace

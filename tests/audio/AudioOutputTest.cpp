/*
 * Checks AudioOutputImpl, which checks its configuration and opens a device when built.
 * startOutput sets the gain, queues six blocks and plays, and a feeder thread then refills played
 * buffers with the mixer's next blocks. RecordingAudioDevice logs each device call as a string,
 * and tests mark buffers as played, lose the device or make calls fail, then compare the log.
 * Other tests cover block sizes for each configuration, master volume, the audio session shared
 * across outputs, the silent device, and the AudioOutput facade and AudioDeviceImpl over OpenAL
 * Soft's null output, including closing on another thread.
 */
#include <audio/AudioClip.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioInput.h>
#include <audio/AudioOutput.h>
#include <audio/AudioOutputImpl.h>
#include <audio/AudioSession.h>
#include <audio/SilentAudioDevice.h>
#include <lang/Exception.h>

#include "AudioDeviceImpl.h"
#include "AudioTestClips.h"
#include "RecordingAudioDevice.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using audio::AudioConfiguration;
using audio::AudioOutputImpl;
using audio::AudioSession;
using audiotest::RecordingAudioDevice;

namespace {

// failure is the part of the message naming the check that failed, and bufferSize is the expected
// block size in bytes when the configuration is supported.
struct ConfigRow {
    int channels;
    int bits;
    int rate;
    const char* failure; // what is unsupported, or null
    int bufferSize;
};

class Configurations : public ::testing::TestWithParam<ConfigRow> {};

// The output and the input are each built with the same configuration and must agree on whether it
// is accepted.
TEST_P(Configurations, CheckedInOrderBeforeTheDeviceOpens) {
    const ConfigRow& row = GetParam();
    const AudioConfiguration config(row.channels, row.bits, row.rate);
    lang::Ptr<RecordingAudioDevice> device = new RecordingAudioDevice;
    for (const char* kind : {"AudioOutput", "AudioInput"}) {
        SCOPED_TRACE(kind);
        try {
            if (kind == std::string("AudioOutput")) {
                lang::Ptr<AudioOutputImpl> output = new AudioOutputImpl(config, device);
                EXPECT_EQ(row.bufferSize, output->bufferSize());
            } else {
                audio::AudioInput input(config);
                EXPECT_TRUE(input.startInput());
                input.stopInput();
            }
            EXPECT_EQ(nullptr, row.failure);
        } catch (const lang::Exception& e) {
            ASSERT_NE(nullptr, row.failure);
            // The message names both the failed check and the class being created.
            EXPECT_EQ(std::string("Unsupported ") + row.failure + " while creating " + kind, audiotest::messageOf(e));
        }
    }
    // The recording device sees one call, its open, when the configuration is supported, and none
    // when it fails, so the checks come before the device opens.
    EXPECT_EQ(row.failure ? 0u : 1u, device->calls().size());
}

// The sizes fit a byte rate divided by 40, raised to whole frames and then to a power of two: mono
// 16-bit at 8000 Hz gives 400, then 512, and stereo 16-bit at 44100 Hz gives 4410, then 8192. The
// failing rows show the order of the checks: 3 channels with 24 bits fails on channels, and 24
// bits at 44000 Hz fails on bits.
INSTANTIATE_TEST_SUITE_P(
    Output, Configurations,
    ::testing::Values(ConfigRow{2, 16, 44100, nullptr, 8192}, ConfigRow{1, 16, 22050, nullptr, 2048},
                      ConfigRow{1, 16, 44100, nullptr, 4096}, ConfigRow{1, 8, 8000, nullptr, 256},
                      ConfigRow{2, 16, 96000, nullptr, 16384},
                      // 22050 / 40 = 551 bytes, raised to whole frames (552), then to 1024.
                      ConfigRow{2, 8, 11025, nullptr, 1024}, ConfigRow{1, 8, 48000, nullptr, 2048},
                      ConfigRow{2, 8, 64000, nullptr, 4096}, ConfigRow{1, 16, 12000, nullptr, 1024},
                      ConfigRow{2, 16, 88200, nullptr, 16384}, ConfigRow{3, 24, 44000, "count of channels", 0},
                      ConfigRow{0, 16, 44100, "count of channels", 0}, ConfigRow{2, 24, 44000, "bits per sample", 0},
                      ConfigRow{1, 0, 44100, "bits per sample", 0}, ConfigRow{2, 16, 44000, "samples per second", 0},
                      ConfigRow{1, 8, 0, "samples per second", 0}),
    [](const ::testing::TestParamInfo<ConfigRow>& param) {
        // Builds names such as 2ch_16bit_44100.
        return std::to_string(param.param.channels) + "ch_" + std::to_string(param.param.bits) + "bit_" +
               std::to_string(param.param.rate);
    });

// Mono 16-bit at 8000 Hz: blocks of 512 bytes.
const AudioConfiguration SMALL(1, 16, 8000);

std::vector<std::string> tail(const std::vector<std::string>& v, size_t n) {
    // The last n entries, or the whole log when it is shorter.
    return std::vector<std::string>(v.end() - long(std::min(n, v.size())), v.end());
}

std::vector<std::string> repeat(const std::string& call, int count) {
    return std::vector<std::string>(size_t(count), call);
}

// Each test gets a fresh device and output, and building the output has already logged the
// device's open.
class Feeder : public ::testing::Test {
protected:
    lang::Ptr<RecordingAudioDevice> device = new RecordingAudioDevice;
    lang::Ptr<AudioOutputImpl> output = new AudioOutputImpl(SMALL, device);
};

TEST_F(Feeder, StartQueuesSixBlocksThenPlays) {
    // -1 until the output starts. The second startOutput returns true without repeating any device
    // call.
    EXPECT_EQ(-1.0f, output->getMasterVolume());
    EXPECT_TRUE(output->startOutput());
    EXPECT_TRUE(output->startOutput());
    std::vector<std::string> expected = {"open", "start", "gain 1.000000"};
    for (const std::string& call : repeat("queue", 6))
        expected.push_back(call);
    expected.push_back("play");
    EXPECT_EQ(expected, device->calls());
    EXPECT_EQ(1.0f, output->getMasterVolume());
    // Nothing was playing yet: six blocks of silence.
    EXPECT_EQ(std::vector<std::string>(6, std::string(512, '\0')), device->queued());
    output->stopOutput();
    EXPECT_EQ("stop", device->calls().back());
    EXPECT_FALSE(output->isStarted());
    // A second stop still leaves stop as the last call.
    output->stopOutput();
    EXPECT_EQ("stop", device->calls().back());
}

TEST_F(Feeder, RefillsFromTwoPlayedBuffersWithTheNextBlocks) {
    output->startOutput();
    std::vector<int16_t> ramp;
    for (int i = 0; i < 1000; ++i)
        ramp.push_back(int16_t(i * 3 - 1500));
    ASSERT_EQ(0, output->mixer().playClip(audiotest::clip16(1, ramp), 1.0f, true, 0));

    // One played buffer is not enough: the feeder polls twice without unqueuing, then takes three
    // buffers together once two more are played.
    device->played(1);
    ASSERT_TRUE(device->waitForPolls(2));
    EXPECT_EQ(6u, device->queued().size());
    device->played(2);
    ASSERT_TRUE(device->waitForQueued(9));
    device->played(2);
    ASSERT_TRUE(device->waitForQueued(11));
    output->stopOutput();

    const std::vector<std::string> calls = device->calls();
    EXPECT_EQ(0, std::count(calls.begin(), calls.end(), "unqueue 1"));
    // Together with the line after it, this shows the unqueues were 3, then 2, adding up to the
    // five played buffers and giving 6 + 3 + 2 = 11 queued.
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "unqueue 3"));
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "unqueue 2"));
    // Refills carry the looping clip on without a gap: 256 samples a block.
    std::string refills;
    // The clip started after the six silent blocks were mixed, so the five refills are 1280
    // samples from the ramp's start, wrapping its 1000 samples.
    for (size_t i = 6; i < 11; ++i)
        refills += device->queued()[i];
    const std::vector<int16_t> samples = audiotest::toSamples16(std::vector<char>(refills.begin(), refills.end()));
    for (size_t k = 0; k < samples.size(); ++k)
        ASSERT_EQ(ramp[k % ramp.size()], samples[k]) << k;
}

TEST_F(Feeder, ReplaysTheSourceWhenTheQueueRanDry) {
    output->startOutput();
    device->played(6);
    ASSERT_TRUE(device->waitForQueued(12));
    // The feeder asks once more before it restarts the dry source; the next
    // pass's question comes after the restart.
    ASSERT_TRUE(device->waitForPolls(2));
    // All six buffers played: the feeder takes them off, queues six fresh ones and plays the
    // source again.
    std::vector<std::string> expected = {"unqueue 6"};
    for (const std::string& call : repeat("queue", 6))
        expected.push_back(call);
    expected.push_back("play");
    EXPECT_EQ(expected, tail(device->calls(), 8));
}

TEST_F(Feeder, BuffersHeardWhileMixingAreNotReplayed) {
    output->startOutput();
    // The device reports the source dry just after the first unqueue, as if the other four were
    // heard while the feeder mixed.
    device->runDryAfterUnqueue = true;
    device->played(2);
    ASSERT_TRUE(device->waitForQueued(12));
    ASSERT_TRUE(device->waitForPolls(1));
    // The feeder queues its two, finds four more played, unqueues and replaces them, then plays
    // once: 6 + 2 + 4 = 12 blocks, none queued twice.
    std::vector<std::string> expected = {"unqueue 2", "queue", "queue", "unqueue 4"};
    for (const std::string& call : repeat("queue", 4))
        expected.push_back(call);
    expected.push_back("play");
    EXPECT_EQ(expected, tail(device->calls(), 9));
}

TEST_F(Feeder, ALostDeviceIsFedNothingWhatItPlayedLastHoldsAndTheNextStartCountsAfresh) {
    output->startOutput();
    const int id = output->mixer().playClip(audiotest::clip16(1, audiotest::rampFrames(1000)), 1.0f, true, 0);
    device->played(2);
    ASSERT_TRUE(device->waitForQueued(8));
    std::int64_t before = 0;
    ASSERT_TRUE(output->playedBytesOf(id, &before));
    // Two played blocks of 512 bytes.
    EXPECT_EQ(2 * 512, output->playedBytes());
    // Gone: OpenAL stops the source, and every buffer counts as played.
    device->lost = true;
    device->played(6);
    const int wakeUps = output->feederWakeUps();
    // Three feeder passes after the loss, during which nothing more is queued and no count moves
    // on.
    ASSERT_TRUE(testsupport::waitUntil([&] { return output->feederWakeUps() >= wakeUps + 3; }));
    EXPECT_TRUE(output->isDeviceLost());
    EXPECT_EQ(8u, device->queued().size());
    std::int64_t after = 0;
    ASSERT_TRUE(output->playedBytesOf(id, &after));
    EXPECT_EQ(before, after);
    EXPECT_EQ(2 * 512, output->playedBytes());
    // The clip stays playing in the mixer while the device is lost.
    EXPECT_TRUE(output->mixer().isClipPlaying(id));
    output->stopOutput();
    // A stopped output reports -1 played bytes, and the next start resets the count to 0 and
    // clears the lost state.
    EXPECT_EQ(-1, output->playedBytes());
    // Opened anew.
    device->lost = false;
    output->startOutput();
    EXPECT_FALSE(output->isDeviceLost());
    EXPECT_EQ(0, output->playedBytes());
}

TEST_F(Feeder, MasterVolume) {
    output->setMasterVolume(0.25f);
    EXPECT_EQ(0.25f, output->getMasterVolume());
    // Before start the volume is only stored: the log still holds only the open.
    EXPECT_EQ(std::vector<std::string>({"open"}), device->calls());
    output->startOutput();
    // Applied at start, after open and start.
    EXPECT_EQ("gain 0.250000", device->calls()[2]);
    output->setMasterVolume(3.0f);
    // Sent to the device at once while started, with no clamp to 1 on the default device.
    EXPECT_EQ("gain 3.000000", device->calls().back());
    EXPECT_EQ(3.0f, output->getMasterVolume());

    lang::Ptr<RecordingAudioDevice> loud = new RecordingAudioDevice;
    loud->maxGain = 2.0f;
    lang::Ptr<AudioOutputImpl> other = new AudioOutputImpl(SMALL, loud);
    other->startOutput();
    // This output was given no volume, and once started it reports the device's maxGain of 2.
    EXPECT_EQ(2.0f, other->getMasterVolume());
}

TEST_F(Feeder, SessionStaysActiveUntilTheLastOutputStops) {
    lang::Ptr<AudioOutputImpl> second = new AudioOutputImpl(SMALL, new RecordingAudioDevice);
    EXPECT_FALSE(AudioSession::isActive());
    output->startOutput();
    second->startOutput();
    // The count and the session are static, shared by every output.
    EXPECT_EQ(2, AudioOutputImpl::startedCount());
    EXPECT_TRUE(AudioSession::isActive());
    EXPECT_EQ(AudioSession::CATEGORY_AMBIENT_SOUND, AudioSession::category());
    output->stopOutput();
    EXPECT_TRUE(AudioSession::isActive());
    // Releasing a started output stops it.
    second = nullptr;
    EXPECT_FALSE(AudioSession::isActive());
    EXPECT_EQ(0, AudioOutputImpl::startedCount());
}

TEST_F(Feeder, AFailedStartIsUndone) {
    device->failStart = true;
    // The failed start is undone: not started, no count, no session, and a mixer that still
    // refuses plays.
    EXPECT_THROW(output->startOutput(), lang::Exception);
    EXPECT_FALSE(output->isStarted());
    EXPECT_EQ(0, AudioOutputImpl::startedCount());
    EXPECT_FALSE(AudioSession::isActive());
    EXPECT_EQ(-1, output->mixer().playClip(audiotest::clip16(1, {1}), 1.0f, false, 0));
    device->failStart = false;
    EXPECT_TRUE(output->startOutput());
    EXPECT_TRUE(output->isStarted());
}

TEST(Output, EightBitOutputMixesEightBits) {
    lang::Ptr<RecordingAudioDevice> device = new RecordingAudioDevice;
    lang::Ptr<AudioOutputImpl> output = new AudioOutputImpl(AudioConfiguration(1, 8, 8000), device);
    output->startOutput();
    // 8-bit silence is 128, and mono 8-bit at 8000 Hz makes blocks of 256 bytes.
    EXPECT_EQ(std::vector<std::string>(6, std::string(256, char(128))), device->queued());
}

TEST(Output, DeviceThatFailsToOpen) {
    lang::Ptr<RecordingAudioDevice> device = new RecordingAudioDevice;
    device->failOpen = true;
    try {
        // The failure comes from the constructor, because building the output opens the device.
        lang::Ptr<AudioOutputImpl> output = new AudioOutputImpl(SMALL, device);
        ADD_FAILURE() << "made an output without a device";
    } catch (const lang::Exception& e) {
        EXPECT_EQ("Failed to open audio device", audiotest::messageOf(e));
    }
}

// Without a sound card the feeder sleeps until a clip starts, and a clip that
// starts is mixed to its end at once.
TEST(Output, SilentDeviceFeederSleepsWhileNothingPlays) {
    lang::Ptr<AudioOutputImpl> output =
        new AudioOutputImpl(AudioConfiguration(2, 16, 44100), new audio::SilentAudioDevice);
    output->startOutput();
    // A quarter of a second: a polling feeder wakes five times or more, one
    // waiting a buffer's time (46 ms) about five times.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    // One wake-up at most shows a feeder that waits rather than polls.
    EXPECT_LE(output->feederWakeUps(), 1);

    // A tenth of a second of sound.
    const int id = output->mixer().playClip(audiotest::clip16(2, audiotest::rampFrames(4410)), 1.0f, false, 0);
    // A clip played once of 4410 frames must end without a real device, which needs the feeder to
    // mix it.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !output->mixer().isClipPlaying(id); }));
    EXPECT_GE(output->feederWakeUps(), 1);
    output->stopOutput();
}

TEST(Output, AClipPlayedOnceIsNotHeardAfterTheOutputStopsAndStartsAgainWhileALoopGoesOn) {
    lang::Ptr<AudioOutputImpl> output =
        new AudioOutputImpl(AudioConfiguration(2, 16, 44100), new audio::SilentAudioDevice);
    output->startOutput();
    // Played, as a tap's click is, on the turn that stops the output: a
    // second, longer than the queue the next start fills.
    const int once = output->mixer().playClip(audiotest::clip16(2, audiotest::rampFrames(44100)), 1.0f, false, 0);
    const int loop = output->mixer().playClip(audiotest::clip16(2, audiotest::rampFrames(4410)), 1.0f, true, 0);
    // Stopped right after the two plays, and started again at once.
    output->stopOutput();
    output->startOutput();
    EXPECT_FALSE(output->mixer().isClipPlaying(once));
    EXPECT_TRUE(output->mixer().isClipPlaying(loop));
    output->stopOutput();
}

// OpenAL Soft's null output plays in real time: the source runs dry, as a
// feeder late by more than the queue leaves it, and plays again.
TEST(Output, OpenALsPlayedBytesReachAllThatWasQueuedWhenTheSourceRunsDryAndNeverGoBack) {
    // 512 bytes for SMALL, from the table of sizes above.
    const int buffer = AudioOutputImpl::bufferSizeFor(SMALL);
    // The real device is driven by hand, standing in for the feeder's rounds.
    audio::AudioDeviceImpl device;
    device.open(SMALL);
    device.start();
    const std::vector<char> pcm(static_cast<size_t>(buffer), 1);
    std::int64_t unqueued = 0;
    std::int64_t queued = 0;
    std::int64_t heard = 0;
    const auto played = [&] {
        // Bytes heard so far are the unqueued buffers plus what the device reports for those still
        // queued. This must never fall back, and never pass what was queued.
        const std::int64_t now = unqueued + device.playedBytes();
        EXPECT_GE(now, heard);
        EXPECT_LE(now, queued);
        heard = now;
        return now;
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // A round of the feeder: the played buffers off, new ones on, and the source on again.
        const int processed = device.processed();
        if (processed > 0)
            device.unqueue(processed);
        unqueued += std::int64_t(processed) * buffer;
        // The first round fills every buffer, and later rounds replace all but two.
        for (int i = 0; i < audio::AudioDevice::BUFFER_COUNT - (round == 0 ? 0 : 2); ++i, queued += buffer)
            device.queue(pcm.data(), buffer);
        device.play();
        // Waits until every queued byte counts as played and the source has stopped, meaning it
        // ran dry.
        ASSERT_TRUE(testsupport::waitUntil([&] { return played() == queued && device.isStopped(); }, nullptr,
                                           testsupport::PROMPT_SECONDS));
        // Once dry, every buffer still queued reports as processed.
        EXPECT_EQ(queued - unqueued, std::int64_t(device.processed()) * buffer);
        // Counted again after the dry state, so a count that went back would fail.
        played();
    }
    device.stop();
}

// The facade over OpenAL Soft's null output.
TEST(Output, OverOpenALNullOutput) {
    audio::AudioOutput output(AudioConfiguration(2, 16, 22050));
    auto clip = audiotest::clip16(2, audiotest::rampFrames(100));
    EXPECT_EQ(-1.0f, output.getMasterVolume());
    // Before start the facade has no volume and refuses plays.
    EXPECT_EQ(-1, output.playClip(clip, 1.0f, true, 0));
    EXPECT_TRUE(output.startOutput());
    EXPECT_TRUE(output.startOutput());
    EXPECT_TRUE(output.isStarted());
    EXPECT_EQ(1.0f, output.getMasterVolume());
    output.setClipCountLimit(4, 1);
    output.setTrackVolume(0.5f, 4);
    EXPECT_EQ(0.5f, output.getTrackVolume(4));
    // Track 4's limit of one lets this loop in and refuses the next play.
    EXPECT_EQ(0, output.playClip(clip, 1.0f, true, 4));
    EXPECT_EQ(-1, output.playClip(clip, 1.0f, true, 4));
    EXPECT_TRUE(output.isClipPlaying(0));
    EXPECT_TRUE(output.isClipPlaying(clip));
    output.setClipVolume(0, 0.5f);
    EXPECT_EQ(0.5f, output.getClipVolume(clip));
    output.setMasterVolume(0.5f);
    output.stopOutput();
    output.stopOutput();
    EXPECT_FALSE(output.isStarted());
    // Stopping the output keeps the loop playing.
    EXPECT_TRUE(output.isClipPlaying(0));
    EXPECT_TRUE(output.startOutput());
    output.stopClip(clip);
    EXPECT_FALSE(output.isClipPlaying(clip));
    // Id 1, because the refused play used none.
    EXPECT_EQ(1, output.playClip(clip, 1.0f, false, 0));
    output.stopClips();
    EXPECT_FALSE(output.isClipPlaying(1));
    // Track 8 is out of range for the facade as it is for the mixer.
    EXPECT_THROW(output.getTrackVolume(8), lang::Exception);
}

// A film's output, over OpenAL Soft's null output too, opened or played and
// closed on another thread, as a film's decoder does, while the game's
// output plays: each device keeps to its own context.
TEST(Output, AnotherOutputClosedOnAnotherThreadLeavesTheGamesClipPlaying) {
    // The film output runs at 44100 Hz against the game's 22050 Hz, so the two devices differ.
    const struct {
        const char* name;
        // The other output plays, until the game's starts again, before it closes.
        bool played;
    } rows[] = {{"dropped before it starts", false}, {"closed after the game's started again", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        audio::AudioOutput game(AudioConfiguration(2, 16, 22050));
        lang::Ptr<audio::AudioOutput> film = new audio::AudioOutput(AudioConfiguration(2, 16, 44100));
        if (row.played)
            film->startOutput();
        game.startOutput();
        // A fifth of a second.
        const int id = game.playClip(audiotest::clip16(2, audiotest::rampFrames(4410)), 1.0f, false, 0);
        // The test's reference to the film is dropped on a separate thread, and join waits for
        // that before the game's clip is checked.
        std::thread([&film] { film = nullptr; }).join();
        // The clip must still be mixed to its end after the other output has gone.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !game.isClipPlaying(id); }, nullptr, 30));
    }
}

} // namespace

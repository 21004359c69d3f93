/*
 * Tests AudioBuffer's ring filling and handing out of data, and AudioBufferPump's thread, both
 * alone and through an AudioMixer. LoggingClip records the size of each read it is asked for and
 * can cap reads to scripted allowances. Data checks compare the output against the clip's mod-251
 * byte pattern.
 */
#include <audio/AudioBuffer.h>
#include <audio/AudioBufferPump.h>
#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <audio/AudioClipInstance.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioMixer.h>
#include <lang/Exception.h>

#include "AudioTestClips.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

using audio::AudioBuffer;
using audio::AudioBufferPump;
using audio::AudioClip;
using audio::AudioConfiguration;

namespace {

// An 8-bit clip of the bytes 0, 1, 2, ... (mod 251) that logs every read it is
// asked for and can hold back: each read delivers at most the next allowance.
class LoggingClip : public AudioClip {
public:
    explicit LoggingClip(int size) : AudioClip(nullptr, pattern(size).data(), size, AudioConfiguration(1, 8, 8000)) {}

    // The count is logged before the cap, so requests() shows what was asked for, not what was
    // delivered.
    int getData(void* dst, int count, audio::AudioClipCursor* cursor) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(count);
        if (!m_allowances.empty()) {
            // Each allowance caps one read, in order; once they are used up, reads go uncapped.
            count = std::min(count, m_allowances.front());
            m_allowances.erase(m_allowances.begin());
        }
        return AudioClip::getData(dst, count, cursor);
    }

    void allow(std::vector<int> allowances) { m_allowances = std::move(allowances); }
    // Swapping the log out empties it, so each call returns only the reads since the previous
    // call.
    std::vector<int> requests() {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<int> r;
        r.swap(m_requests);
        return r;
    }

    static std::vector<unsigned char> pattern(int size) {
        std::vector<unsigned char> p(size_t(size > 0 ? size : 0));
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = (unsigned char)(i % 251);
        return p;
    }

private:
    std::mutex m_mutex;
    std::vector<int> m_requests;
    std::vector<int> m_allowances;
};

// Checks the first count bytes of out against the pattern starting at from; from 250 expects 250,
// 0, 1, and so on.
bool isPattern(const std::vector<unsigned char>& out, int from, int count) {
    for (int i = 0; i < count; ++i)
        if (out[size_t(i)] != (from + i) % 251)
            return false;
    return true;
}

TEST(Buffer, WrappingFillReadsToTheEndThenFromTheStart) {
    lang::Ptr<LoggingClip> clip = new LoggingClip(100000);
    lang::Ptr<AudioBuffer> buffer = new AudioBuffer(clip, 4096);
    std::vector<unsigned char> out(4096);
    clip->allow({3096});
    // 3096 stored, then 96 handed out: the write position stands 1000 before the end, 3000 filled.
    EXPECT_EQ(96, buffer->getData(out.data(), 96));
    EXPECT_EQ(std::vector<int>({4096}), clip->requests());
    EXPECT_EQ(3000, buffer->filled());
    buffer->fillBuffer();
    // The refill reads in two pieces, 1000 up to the ring's end and 96 from its start, replacing
    // exactly the 96 handed out.
    EXPECT_EQ(std::vector<int>({1000, 96}), clip->requests());
    EXPECT_EQ(4096, buffer->filled());
    EXPECT_EQ(4096, buffer->getData(out.data(), 4096));
    EXPECT_TRUE(isPattern(out, 96, 4096));
}

TEST(Buffer, ShortFillPausesUntilTheNextGetData) {
    lang::Ptr<LoggingClip> clip = new LoggingClip(100000);
    lang::Ptr<AudioBuffer> buffer = new AudioBuffer(clip, 1096);
    std::vector<unsigned char> out(2000);
    clip->allow({500});
    // The single 1096-byte read is capped to 500, so only 500 of the 800 asked for come back.
    EXPECT_EQ(500, buffer->get(out.data(), 800));
    EXPECT_EQ(std::vector<int>({1096}), clip->requests());
    // End of data holds filling back until getData lets it go on.
    buffer->fillBuffer();
    EXPECT_TRUE(clip->requests().empty());
    EXPECT_EQ(0, buffer->getData(out.data(), 10));
    EXPECT_TRUE(clip->requests().empty());
    // The data go on from pattern position 500, so nothing is lost or repeated across the pause.
    EXPECT_EQ(700, buffer->getData(out.data(), 700));
    EXPECT_TRUE(isPattern(out, 500, 700));
}

TEST(Buffer, GetBeyondTheCapacityHandsOutOneRingful) {
    lang::Ptr<LoggingClip> clip = new LoggingClip(100000);
    lang::Ptr<AudioBuffer> buffer = new AudioBuffer(clip, 128);
    std::vector<unsigned char> out(200);
    // One ring's worth, 128 bytes, from a single read of 128, though 200 were asked for.
    EXPECT_EQ(128, buffer->get(out.data(), 200));
    EXPECT_TRUE(isPattern(out, 0, 128));
    EXPECT_EQ(std::vector<int>({128}), clip->requests());
}

TEST(Buffer, LargeRequestsGoInPiecesOfTheCapacity) {
    lang::Ptr<LoggingClip> clip = new LoggingClip(100000);
    lang::Ptr<AudioBuffer> buffer = new AudioBuffer(clip, 4096);
    std::vector<unsigned char> out(10000);
    // 10000 bytes come through a 4096-byte ring in order, with nothing dropped at the wraps.
    EXPECT_EQ(10000, buffer->getData(out.data(), 10000));
    EXPECT_TRUE(isPattern(out, 0, 10000));

    lang::Ptr<LoggingClip> shortClip = new LoggingClip(5000);
    lang::Ptr<AudioBuffer> shortBuffer = new AudioBuffer(shortClip, 4096);
    EXPECT_EQ(5000, shortBuffer->getData(out.data(), 10000));
    EXPECT_TRUE(isPattern(out, 0, 5000));
    // After the clip's last byte, a further request yields 0.
    EXPECT_EQ(0, shortBuffer->getData(out.data(), 10000));
}

TEST(Buffer, CapacityBelowOneIsRefused) {
    lang::Ptr<LoggingClip> clip = new LoggingClip(10);
    // Both zero and negative capacities throw, and the message quotes the value given.
    for (int capacity : {0, -4}) {
        try {
            AudioBuffer buffer(clip, capacity);
            ADD_FAILURE() << "capacity " << capacity << " accepted";
        } catch (const lang::Exception& e) {
            EXPECT_EQ("Invalid audio buffer capacity " + std::to_string(capacity), audiotest::messageOf(e));
        }
    }
}

TEST(Buffer, InstanceReadsThroughItsBufferOnce) {
    lang::Ptr<LoggingClip> clip = new LoggingClip(300);
    audio::AudioClipInstance instance;
    instance.clip = clip.ptr();
    instance.cursor = new audio::AudioClipCursor;
    instance.buffer = new AudioBuffer(clip, 128);
    instance.loop = true;
    std::vector<unsigned char> out(1000);
    // The buffer reads through its own cursor, so a loop restart finds it empty and ends.
    EXPECT_EQ(300, instance.fetchData(out.data(), 1000));
    EXPECT_TRUE(isPattern(out, 0, 300));
    // The instance ends although loop is set.
    EXPECT_TRUE(instance.ended);
}

TEST(Pump, FillsItsBuffersOnItsThread) {
    lang::Ptr<LoggingClip> clip = new LoggingClip(100000);
    lang::Ptr<AudioBuffer> buffer = new AudioBuffer(clip, 2048);
    lang::Ptr<AudioBufferPump> pump = new AudioBufferPump;
    // Stopping before any start and starting twice must both leave the pump in a sane state,
    // running after the starts.
    pump->stop();
    EXPECT_FALSE(pump->isRunning());
    pump->addBuffer(buffer);
    pump->start();
    pump->start();
    EXPECT_TRUE(pump->isRunning());
    EXPECT_TRUE(testsupport::waitUntil([&] { return buffer->filled() >= 2048; }));
    // Filling stops at the capacity and never goes past it.
    EXPECT_EQ(2048, buffer->filled());
    pump->stop();
    EXPECT_FALSE(pump->isRunning());
    pump->removeBuffer(buffer);
    // After removal the test's Ptr is the only reference left, so the pump has released its own.
    EXPECT_EQ(1, buffer->referenceCount());
}

TEST(Pump, RunsWithItsMixer) {
    lang::Ptr<AudioBufferPump> pump = new AudioBufferPump;
    audio::AudioMixer mixer;
    mixer.setBufferPump(pump);
    EXPECT_FALSE(pump->isRunning());
    mixer.start();
    EXPECT_TRUE(pump->isRunning());
    mixer.stop();
    EXPECT_FALSE(pump->isRunning());
    mixer.start();
    // Detaching the pump from a running mixer stops the pump.
    mixer.setBufferPump(nullptr);
    EXPECT_FALSE(pump->isRunning());
}

} // namespace

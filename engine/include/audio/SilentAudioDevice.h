#pragma once

#include <audio/AudioDevice.h>

#include <chrono>
#include <cstdint>

namespace audio {

// A device that plays its buffers to no one at the pace a sound card would,
// so an output on a machine without sound still mixes, ends its clips and
// answers its queries in real time.
class SilentAudioDevice : public AudioDevice {
public:
    void open(const AudioConfiguration& config) override;
    // The largest gain is 1.
    float start() override;
    void setGain(float) override {}
    void queue(const void* data, int bytes) override;
    int processed() override;
    void unqueue(int count) override;
    int playedBytes() override { return static_cast<int>(heardBytes()); }
    void play() override;
    bool isStopped() override;
    void stop() override;
    bool needsSilence() const override { return false; }

private:
    using Clock = std::chrono::steady_clock;

    int64_t m_bytesPerSecond = 0;
    // Sizes of the queued buffers, head first.
    int m_sizes[BUFFER_COUNT] = {};
    int m_count = 0;
    bool m_playing = false;
    Clock::time_point m_playStart;
    // Bytes taken off the head since play(), which starts at the head.
    int64_t m_unqueued = 0;

    int64_t queuedBytes() const;
    // Bytes of the queue heard: everything while stopped, else what the time
    // since play() covers, at most all.
    int64_t heardBytes() const;
};

} // namespace audio

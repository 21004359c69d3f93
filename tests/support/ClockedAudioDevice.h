#pragma once

#include <audio/AudioDevice.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// A device that plays on a clock of its own, which the test moves on, and
// records every byte it is given and when each was played: films' sound can
// be followed as a listener hears it, however busy the machine. Its queue
// runs dry, as a sound card's does, when the clock moves on further than
// the queue holds.
class ClockedAudioDevice : public audio::AudioDevice {
public:
    void open(const audio::AudioConfiguration& config) override;
    float start() override;
    void setGain(float) override {}
    void queue(const void* data, int bytes) override;
    int processed() override;
    void unqueue(int count) override;
    int playedBytes() override;
    void play() override;
    bool isStopped() override;
    void stop() override;
    bool isLost() override;

    // Moves the clock on, playing what the queue holds meanwhile, unless
    // the device stands still (as a suspended sound server's sink does) or
    // is lost.
    void advance(std::int64_t micros);
    void setStanding(bool standing);
    // The device is gone, as an unplugged one is: the source stops, and
    // nothing queued is played any more.
    void lose();
    std::int64_t nowMicros();
    // Whether the source plays and has played fewer than two buffers, or
    // the device is lost: the output's feeder has nothing to refill.
    bool fed();
    // Every byte given, in the order given (and played).
    std::string given();
    // The bytes given once the device was lost.
    std::int64_t givenWhileLost();
    // When the byte of given() was played on the clock; -1 before.
    std::int64_t playedAt(std::int64_t byte);
    // The longest time the queue stood dry while the source was to play.
    std::int64_t longestDryMicros();

private:
    struct Played {
        std::int64_t at;
        std::int64_t from;
        std::int64_t bytes;
    };

    std::mutex m_mutex;
    std::int64_t m_bytesPerSecond = 0;
    int m_frame = 1;
    std::int64_t m_now = 0;
    std::deque<int> m_queue;
    // Bytes of the queue played, from its head.
    std::int64_t m_offset = 0;
    bool m_playing = false;
    bool m_standing = false;
    bool m_lost = false;
    bool m_dry = false;
    std::int64_t m_dryFrom = 0;
    std::int64_t m_longestDry = 0;
    std::string m_given;
    std::int64_t m_givenWhileLost = 0;
    std::int64_t m_played = 0;
    std::vector<Played> m_playedLog;

    std::int64_t queuedLocked() const;
    int processedLocked() const;
    std::int64_t framesAt(std::int64_t micros) const;
};

} // namespace testsupport

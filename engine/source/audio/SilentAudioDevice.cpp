/*
 * Keeps an output device's timing without making sound. Queued buffer sizes form a first-in,
 * first-out list, and the bytes counted as heard grow with the clock from play() at the configured
 * byte rate. processed() and isStopped() compare that count against the queue, so buffers come
 * back as if they had been played.
 */
#include <audio/SilentAudioDevice.h>

#include <audio/AudioConfiguration.h>

namespace audio {

void SilentAudioDevice::open(const AudioConfiguration& config) {
    // Bytes per second: channels times bytes per sample times rate, for example 2 × 2 × 44100 =
    // 176400.
    m_bytesPerSecond = int64_t(config.channels) * (config.bitsPerSample / 8) * config.samplesPerSec;
}

float SilentAudioDevice::start() {
    m_count = 0;
    m_playing = false;
    return 1.0f;
}

void SilentAudioDevice::queue(const void*, int bytes) {
    // Once BUFFER_COUNT sizes are held, further queues are dropped.
    if (m_count < BUFFER_COUNT)
        m_sizes[m_count++] = bytes;
}

int64_t SilentAudioDevice::queuedBytes() const {
    int64_t total = 0;
    for (int i = 0; i < m_count; ++i)
        total += m_sizes[i];
    return total;
}

int64_t SilentAudioDevice::heardBytes() const {
    const int64_t queued = queuedBytes();
    if (!m_playing)
        return queued;
    const int64_t micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_playStart).count();
    // Bytes already unqueued since play() are taken off, so heard counts from the front of the
    // remaining queue. It is capped at what is queued.
    const int64_t heard = micros * m_bytesPerSecond / 1000000 - m_unqueued;
    return heard < queued ? heard : queued;
}

int SilentAudioDevice::processed() {
    const int64_t heard = heardBytes();
    int count = 0;
    // Counts leading buffers whose running end fits within heard: sizes 4096, 4096 with heard 5000
    // give 1.
    for (int64_t end = 0; count < m_count && (end += m_sizes[count]) <= heard;)
        ++count;
    return count;
}

void SilentAudioDevice::unqueue(int count) {
    if (count > m_count)
        count = m_count;
    for (int i = 0; i < count; ++i)
        m_unqueued += m_sizes[i];
    for (int i = count; i < m_count; ++i)
        m_sizes[i - count] = m_sizes[i];
    m_count -= count;
}

void SilentAudioDevice::play() {
    m_playing = true;
    m_playStart = Clock::now();
    m_unqueued = 0;
}

bool SilentAudioDevice::isStopped() { return !m_playing || heardBytes() >= queuedBytes(); }

void SilentAudioDevice::stop() {
    m_playing = false;
    m_count = 0;
}

} // namespace audio

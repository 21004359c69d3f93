/*
 * Stands in for an OpenAL-like output whose clock moves only when advance is called. Queued
 * buffers are kept as sizes, m_offset being the bytes played into the queue; advance plays bytes
 * at the configured byte rate and stops the device when the queue runs dry, logging when each
 * played byte sounded. Every public method takes m_mutex; the Locked helpers expect it held.
 */
#include "support/ClockedAudioDevice.h"

#include <audio/AudioConfiguration.h>

#include <algorithm>

namespace testsupport {

void ClockedAudioDevice::open(const audio::AudioConfiguration& config) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Bytes per frame, e.g. 2 channels of 16 bits give 4, and 4 * 44100 = 176400 bytes per second.
    m_frame = config.channels * (config.bitsPerSample / 8);
    m_bytesPerSecond = std::int64_t(m_frame) * config.samplesPerSec;
}

float ClockedAudioDevice::start() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
    m_offset = 0;
    m_playing = false;
    return 1.0f;
}

void ClockedAudioDevice::queue(const void* data, int bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(bytes);
    m_given.append(static_cast<const char*>(data), static_cast<size_t>(bytes));
    if (m_lost)
        m_givenWhileLost += bytes;
}

std::int64_t ClockedAudioDevice::queuedLocked() const {
    std::int64_t total = 0;
    for (int bytes : m_queue)
        total += bytes;
    return total;
}

int ClockedAudioDevice::processedLocked() const {
    // As OpenAL counts them: all of them while the source is stopped.
    if (!m_playing)
        return static_cast<int>(m_queue.size());
    // Counts the buffers wholly played, e.g. buffers of 100 and 100 with m_offset 150 give 1.
    int count = 0;
    std::int64_t end = 0;
    for (int bytes : m_queue) {
        end += bytes;
        if (end > m_offset)
            break;
        ++count;
    }
    return count;
}

int ClockedAudioDevice::processed() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return processedLocked();
}

void ClockedAudioDevice::unqueue(int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < count && !m_queue.empty(); ++i) {
        // Keeps m_offset measured from the new front buffer, never below 0.
        m_offset = std::max<std::int64_t>(0, m_offset - m_queue.front());
        m_queue.pop_front();
    }
}

int ClockedAudioDevice::playedBytes() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Once stopped, every queued byte counts as played, as processedLocked counts every buffer.
    return static_cast<int>(m_playing ? m_offset : queuedLocked());
}

void ClockedAudioDevice::play() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_playing = !m_queue.empty() && !m_lost;
    // Playback starts again from the front buffer; it does not start while lost or with nothing
    // queued.
    m_offset = 0;
    if (m_dry && m_playing) {
        m_dry = false;
        m_longestDry = std::max(m_longestDry, m_now - m_dryFrom);
    }
}

bool ClockedAudioDevice::isStopped() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_playing;
}

void ClockedAudioDevice::stop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
    m_offset = 0;
    m_playing = false;
    m_dry = false;
}

std::int64_t ClockedAudioDevice::framesAt(std::int64_t micros) const {
    // Frames due by a time since zero. advance differences two of these, so rounding does not
    // build up: at 44100 Hz steps of 10 µs each give 0 frames alone, yet 1 s of them gives 44100.
    return m_frame > 0 ? micros * (m_bytesPerSecond / m_frame) / 1000000 : 0;
}

bool ClockedAudioDevice::isLost() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lost;
}

void ClockedAudioDevice::setStanding(bool standing) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_standing = standing;
}

void ClockedAudioDevice::lose() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lost = true;
    m_playing = false;
}

void ClockedAudioDevice::advance(std::int64_t micros) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::int64_t end = m_now + micros;
    if (m_playing && !m_standing) {
        const std::int64_t due = (framesAt(end) - framesAt(m_now)) * m_frame;
        const std::int64_t bytes = std::min(due, queuedLocked() - m_offset);
        m_playedLog.push_back(Played{m_now, m_played, bytes});
        m_offset += bytes;
        m_played += bytes;
        // Running short or reaching the queue's end stops the device, dry from the time the last
        // byte ended, e.g. 100 bytes at 176400 B/s give 566 µs after m_now.
        if (bytes < due || m_offset == queuedLocked()) {
            m_playing = false;
            m_dry = true;
            m_dryFrom = m_now + bytes * 1000000 / m_bytesPerSecond;
        }
    }
    m_now = end;
}

std::int64_t ClockedAudioDevice::nowMicros() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_now;
}

bool ClockedAudioDevice::fed() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lost || (m_playing && processedLocked() < 2);
}

std::string ClockedAudioDevice::given() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_given;
}

std::int64_t ClockedAudioDevice::givenWhileLost() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_givenWhileLost;
}

// byte is a position in all bytes ever played; returns the time it sounded, or -1 when no advance
// played it.
std::int64_t ClockedAudioDevice::playedAt(std::int64_t byte) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Played& p : m_playedLog)
        if (byte >= p.from && byte < p.from + p.bytes)
            return p.at + (byte - p.from) * 1000000 / m_bytesPerSecond;
    return -1;
}

std::int64_t ClockedAudioDevice::longestDryMicros() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_longestDry;
}

} // namespace testsupport

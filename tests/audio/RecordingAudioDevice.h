#pragma once

#include <audio/AudioConfiguration.h>
#include <audio/AudioDevice.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include "support/WaitUntil.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace audiotest {

// A device that plays nothing and records what the output asks of it, so the
// feeder's logic can be followed call by call. The test plays the part of
// the sound hardware: it marks buffers as played and lets the queue run dry.
class RecordingAudioDevice : public audio::AudioDevice {
public:
    bool failOpen = false;
    bool failStart = false;
    float maxGain = 1.0f;
    // The next unqueue is followed at once by the rest of the queue playing out.
    bool runDryAfterUnqueue = false;
    // The device is gone, as an unplugged one is.
    std::atomic<bool> lost{false};

    void open(const audio::AudioConfiguration&) override {
        record("open");
        if (failOpen)
            lang::throwError(lang::Exception(lang::Format("Failed to open audio device")));
    }
    float start() override {
        record("start");
        if (failStart)
            lang::throwError(lang::Exception(lang::Format("no source")));
        return maxGain;
    }
    void setGain(float gain) override { record("gain " + std::to_string(gain)); }
    void queue(const void* data, int bytes) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back("queue");
        m_queued.emplace_back(static_cast<const char*>(data), size_t(bytes));
        ++m_length;
        // As OpenAL counts them on a stopped source.
        if (m_stopped)
            ++m_processed;
        m_changed.notify_all();
    }
    int processed() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_polls;
        m_changed.notify_all();
        return m_processed;
    }
    void unqueue(int count) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back("unqueue " + std::to_string(count));
        m_processed -= count;
        m_length -= count;
        if (runDryAfterUnqueue) {
            runDryAfterUnqueue = false;
            m_processed = m_length;
            m_stopped = true;
        }
    }
    int playedBytes() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        int bytes = 0;
        for (size_t i = m_queued.size() - size_t(m_length); i < m_queued.size() - size_t(m_length - m_processed); ++i)
            bytes += int(m_queued[i].size());
        return bytes;
    }
    void play() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back("play");
        m_stopped = false;
        m_processed = 0;
    }
    bool isStopped() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stopped;
    }
    void stop() override {
        record("stop");
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        m_processed = 0;
        m_length = 0;
    }

    bool isLost() override { return lost; }

    // The source has played count more buffers.
    void played(int count) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_processed += count;
        if (m_processed == m_length)
            m_stopped = true;
    }

    // Waits until the feeder has polled polls more times; false when it hangs.
    bool waitForPolls(int polls) {
        std::unique_lock<std::mutex> lock(m_mutex);
        const int target = m_polls + polls;
        return m_changed.wait_for(lock, std::chrono::seconds(testsupport::HANG_SECONDS),
                                  [&] { return m_polls >= target; });
    }

    // Waits until count buffers have been queued in all; false when it hangs.
    bool waitForQueued(size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(testsupport::HANG_SECONDS),
                                  [&] { return m_queued.size() >= count; });
    }

    std::vector<std::string> calls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    std::vector<std::string> queued() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queued;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_calls;
    std::vector<std::string> m_queued;
    int m_processed = 0;
    int m_length = 0; // buffers in the queue
    int m_polls = 0;
    bool m_stopped = true;

    void record(const std::string& call) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
    }
};

} // namespace audiotest

#pragma once

#include <audio/AudioConfiguration.h>
#include <audio/AudioDevice.h>
#include <audio/AudioMixer.h>
#include <lang/Array.h>
#include <lang/Mutex.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace audio {

// Plays the mixer's output through a device: while started, six buffers of
// mixed PCM queue on the device's source and a feeder thread refills them as
// they are played. The mutex serialises start, stop and destruction; the
// feeder never takes it. The device's calls, the mixing with them, are
// serialised by a mutex of their own, so that the main thread may ask what
// has been played while the feeder runs.
class AudioOutputImpl : public lang::Object {
public:
    // Checks the layout (throwing lang::Exception "Unsupported count of
    // channels while creating AudioOutput", "... bits per sample ..." or
    // "... samples per second ...", in that order), then opens the device,
    // whose exception passes.
    AudioOutputImpl(const AudioConfiguration& config, AudioDevice* device);
    ~AudioOutputImpl() override;

    AudioOutputImpl(const AudioOutputImpl&) = delete;
    AudioOutputImpl& operator=(const AudioOutputImpl&) = delete;

    // Always true. A failure on the way is undone before it passes.
    bool startOutput();
    void stopOutput();
    bool isStarted() const { return m_started; }
    const AudioConfiguration& configuration() const { return m_config; }

    // Applied to the source at once while started, else at the next start.
    void setMasterVolume(float volume);
    // -1 until set or until the first start sets the source's largest gain.
    float getMasterVolume() const { return m_masterVolume; }

    AudioMixer& mixer() { return m_mixer; }
    // AudioOutput::playedBytesOf, playedBytes and isDeviceLost. Main thread.
    bool playedBytesOf(int id, std::int64_t* played);
    std::int64_t playedBytes();
    bool isDeviceLost() const { return m_lost; }
    // The times the feeder has woken since the output was made.
    int feederWakeUps() const { return m_wakeUps; }
    // Bytes of one buffer: a fortieth of a second, whole frames, raised to a
    // power of two.
    int bufferSize() const { return m_bufferSize; }

    // Outputs started in this process.
    static int startedCount() { return s_outputStartedCount; }

    // The feeder's loop; runs until the output stops. It waits a buffer's
    // playing time between refills, and while nothing plays on a device that
    // needs no silence, until a clip starts.
    void threadFunc();

    // Bytes per buffer for a supported layout.
    static int bufferSizeFor(const AudioConfiguration& config);

private:
    AudioConfiguration m_config;
    AudioMixer m_mixer;
    lang::Ptr<lang::Thread> m_feeder;
    lang::Mutex m_mutex;
    lang::Ptr<AudioDevice> m_device;
    float m_masterVolume;
    float m_maxGain;
    int m_bufferSize;
    lang::Array<unsigned char> m_mixBuffer;
    std::atomic<bool> m_started;
    std::mutex m_deviceMutex;
    // Bytes of the buffers taken off the device's queue since the start: all played.
    std::int64_t m_unqueuedBytes = 0;
    // What the device had played when last asked, which holds once it is lost.
    std::int64_t m_heardBytes = 0;
    std::atomic<bool> m_lost{false};
    // Wakes the feeder early: for a stop, or for a clip started while it idles.
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_playStarted = false;
    std::atomic<int> m_wakeUps{0};

    // Outputs close off the main thread too.
    static std::atomic<int> s_outputStartedCount;

    // With the device's mutex held.
    void mixAndQueue();
    // Bytes the device has played since the start, as last known before it was lost.
    std::int64_t heardBytes();
    void stopLocked();
    // Refills the played buffers once two or more have been played.
    void refill();
    void wake(bool playStarted);
};

} // namespace audio

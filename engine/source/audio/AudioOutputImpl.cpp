/*
 * Drives an AudioDevice from an AudioMixer. startOutput primes the device with
 * AudioDevice::BUFFER_COUNT mixed buffers and starts a feeder thread. The feeder sleeps on m_wake,
 * with no end while the mixer is silent and otherwise for one buffer's duration; refill then takes
 * finished buffers off the device, mixes new ones and queues them. m_deviceMutex keeps the device
 * and the played-byte counts consistent between the feeder and the playedBytes queries.
 * s_outputStartedCount spans all outputs, so the audio session goes inactive only when the last
 * one stops.
 */
#include <audio/AudioOutputImpl.h>

#include <audio/AudioSession.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Functor.h>
#include <lang/throwError.h>

#include <chrono>
#include <cstdint>
#include <mutex>

namespace audio {

std::atomic<int> AudioOutputImpl::s_outputStartedCount{0};

AudioOutputImpl::AudioOutputImpl(const AudioConfiguration& config, AudioDevice* device)
    : m_config(config), m_device(device), m_masterVolume(-1.0f), m_maxGain(1.0f), m_bufferSize(0), m_started(false) {
    static const char* const messages[] = {nullptr, "Unsupported count of channels while creating AudioOutput",
                                           "Unsupported bits per sample while creating AudioOutput",
                                           "Unsupported samples per second while creating AudioOutput"};
    if (const AudioConfiguration::Field field = config.unsupportedField())
        lang::throwError(lang::Exception(lang::Format(messages[field])));
    m_device->open(config);
    m_bufferSize = bufferSizeFor(config);
    m_mixBuffer.resize(m_bufferSize, 0);
    // Each play wakes the feeder, which may be waiting with no end while everything was silent.
    m_mixer.setPlayListener([this] { wake(true); });
}

void AudioOutputImpl::wake(bool playStarted) {
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    // The flag stays set until the feeder consumes it, so a wake sent while the feeder is busy is
    // not lost.
    m_playStarted = m_playStarted || playStarted;
    m_wake.notify_all();
}

AudioOutputImpl::~AudioOutputImpl() {
    std::lock_guard<lang::Mutex> lock(m_mutex);
    if (m_started)
        stopLocked();
}

// About 1/40 s of frames, rounded up to whole frames and then to a power of two: stereo 16-bit at
// 44100 gives 4 × 44100 / 40 = 4410, then 4412, then 8192.
int AudioOutputImpl::bufferSizeFor(const AudioConfiguration& config) {
    const int frame = config.channels * (config.bitsPerSample / 8);
    int size = frame * config.samplesPerSec / 40;
    if (size % frame != 0)
        size += frame - size % frame;
    int power = 1;
    while (power < size)
        power *= 2;
    return power;
}

void AudioOutputImpl::mixAndQueue() {
    if (m_config.bitsPerSample == 8)
        m_mixer.mixUnlimited8(m_config, m_mixBuffer.begin(), m_bufferSize);
    else
        m_mixer.mixUnlimited16(m_config, m_mixBuffer.begin(), m_bufferSize);
    m_device->queue(m_mixBuffer.begin(), m_bufferSize);
}

bool AudioOutputImpl::startOutput() {
    std::lock_guard<lang::Mutex> lock(m_mutex);
    if (m_started)
        return true;
    m_started = true;
    // Counted before the rollback exists, since stopLocked decrements it.
    ++s_outputStartedCount;
    // Undoes a start that fails half-way, so that isStarted() never lies.
    struct Rollback {
        AudioOutputImpl* output;
        ~Rollback() {
            if (output)
                output->stopLocked();
        }
    } rollback{this};
    m_mixer.start();

    AudioSession::setCategory(AudioSession::CATEGORY_AMBIENT_SOUND);
    AudioSession::setActive(true);

    {
        std::lock_guard<std::mutex> device(m_deviceMutex);
        m_unqueuedBytes = 0;
        m_heardBytes = 0;
        m_lost = false;
        m_maxGain = m_device->start();
        if (m_masterVolume == -1.0f)
            m_masterVolume = m_maxGain;
        m_device->setGain(m_masterVolume);
        for (int i = 0; i < AudioDevice::BUFFER_COUNT; ++i)
            mixAndQueue();
        m_device->play();
    }

    lang::Functor func(
        new lang::Func1<void, void (AudioOutputImpl::*)(), AudioOutputImpl*>(&AudioOutputImpl::threadFunc, this));
    m_feeder = new lang::Thread(func, true);
    m_feeder->setPriority(m_feeder->priority() + 5);
    // On success the rollback is disarmed.
    rollback.output = nullptr;
    return true;
}

void AudioOutputImpl::stopOutput() {
    std::lock_guard<lang::Mutex> lock(m_mutex);
    if (m_started)
        stopLocked();
}

void AudioOutputImpl::stopLocked() {
    m_started = false;
    // The last running output turns the session off.
    const bool last = --s_outputStartedCount == 0;
    wake(false);
    // Joins the feeder, so nothing refills the buffers deleted below.
    m_feeder = nullptr;
    {
        std::lock_guard<std::mutex> device(m_deviceMutex);
        m_device->stop();
    }
    m_mixer.stop();
    if (last)
        AudioSession::setActive(false);
}

void AudioOutputImpl::setMasterVolume(float volume) {
    // Before start the volume is only stored, and startOutput applies it.
    if (m_started)
        m_device->setGain(volume);
    m_masterVolume = volume;
}

void AudioOutputImpl::threadFunc() {
    const int frame = m_config.channels * (m_config.bitsPerSample / 8);
    // 8192 bytes of 4-byte frames at 44100 make 2048 frames, or 46439 microseconds.
    const std::chrono::microseconds period(int64_t(m_bufferSize / frame) * 1000000 / m_config.samplesPerSec);
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    while (m_started) {
        if (!m_device->needsSilence() && m_mixer.isSilent())
            m_wake.wait(lock, [this] { return !m_started || m_playStarted; });
        else
            m_wake.wait_for(lock, period, [this] { return !m_started; });
        m_playStarted = false;
        ++m_wakeUps;
        if (!m_started)
            break;
        // The wake mutex is released while refilling, so wake() does not wait for a mix.
        lock.unlock();
        refill();
        lock.lock();
    }
}

// The caller holds m_deviceMutex. Once the device is lost, the count stays at the last reading
// taken before the loss.
std::int64_t AudioOutputImpl::heardBytes() {
    const std::int64_t heard = m_unqueuedBytes + m_device->playedBytes();
    // A device that is gone counts its whole queue as played: asked after the reading, that reading is none.
    if (m_lost || m_device->isLost())
        m_lost = true;
    else
        m_heardBytes = heard;
    return m_heardBytes;
}

bool AudioOutputImpl::playedBytesOf(int id, std::int64_t* played) {
    std::lock_guard<std::mutex> device(m_deviceMutex);
    if (!m_started)
        return false;
    const std::int64_t start = m_mixer.startOf(id);
    if (start < 0)
        return false;
    *played = heardBytes() - start;
    return true;
}

std::int64_t AudioOutputImpl::playedBytes() {
    std::lock_guard<std::mutex> device(m_deviceMutex);
    return m_started ? heardBytes() : -1;
}

void AudioOutputImpl::refill() {
    // Held throughout, so that what has been played is never read half way.
    std::lock_guard<std::mutex> device(m_deviceMutex);
    // A device that is gone plays nothing: what is mixed for it would be lost
    // at once, the clips rushed through.
    if (m_lost || m_device->isLost()) {
        m_lost = true;
        return;
    }
    const int processed = m_device->processed();
    // With fewer than two finished buffers, the queue is left as it is until the next wake.
    if (processed < 2)
        return;
    m_device->unqueue(processed);
    // heardBytes adds these to the device's playedBytes.
    m_unqueuedBytes += std::int64_t(processed) * m_bufferSize;
    for (int i = 0; i < processed; ++i)
        mixAndQueue();
    if (m_device->isStopped()) {
        // The queue ran dry while the feeder was late. A stopped source
        // plays again from the head of its queue, where the buffers heard
        // while we mixed still wait: take them off and refill them too.
        const int heard = m_device->processed() - processed;
        if (heard > 0) {
            m_device->unqueue(heard);
            m_unqueuedBytes += std::int64_t(heard) * m_bufferSize;
            for (int i = 0; i < heard; ++i)
                mixAndQueue();
        }
        m_device->play();
    }
}

} // namespace audio

#pragma once

#include <audio/AudioDevice.h>

#include <AL/al.h>
#include <AL/alc.h>

namespace audio {

// The default OpenAL device with one context, one source and six buffers.
// OpenAL's own errors are not checked: every queried value starts at a safe
// default, so a failed query reads as nothing processed and a stopped source.
class AudioDeviceImpl : public AudioDevice {
public:
    AudioDeviceImpl();
    // Destroys the context and closes the device.
    ~AudioDeviceImpl() override;

    AudioDeviceImpl(const AudioDeviceImpl&) = delete;
    AudioDeviceImpl& operator=(const AudioDeviceImpl&) = delete;

    // Throws lang::Exception "Failed to open audio device" or "Failed to
    // create audio context".
    void open(const AudioConfiguration& config) override;
    // Opens the default device anew when this one is lost: the sound goes
    // where the system sends it now.
    float start() override;
    void setGain(float gain) override;
    void queue(const void* data, int bytes) override;
    int processed() override;
    void unqueue(int count) override;
    int playedBytes() override;
    void play() override;
    bool isStopped() override;
    void stop() override;
    // Where OpenAL can tell (ALC_EXT_disconnect), whether the device was disconnected.
    bool isLost() override;

private:
    ALCdevice* m_device;
    ALCcontext* m_context;
    ALenum m_format;
    ALsizei m_rate;
    ALuint m_buffers[BUFFER_COUNT];
    ALuint m_source;
    // Buffers ready to be filled, in the order the source gave them back.
    ALuint m_free[BUFFER_COUNT];
    int m_freeCount;
    int m_nextFree;
    int m_queuedBytes;
    bool m_tellsLost;

    ALint sourceState();
    // The default device and a context on it in place of these, when it has one.
    void reopen();
    void closeDevice();
};

} // namespace audio

#include "AudioDeviceImpl.h"

#include <audio/AudioConfiguration.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Thread.h>
#include <lang/throwError.h>

namespace audio {

namespace {

// OpenAL Soft stops a source at once; this only bounds the wait on others.
const int STOP_POLLS = 100;

} // namespace

AudioDeviceImpl::AudioDeviceImpl()
    : m_device(nullptr), m_context(nullptr), m_format(AL_FORMAT_STEREO16), m_rate(0), m_buffers(), m_source(0),
      m_free(), m_freeCount(0), m_nextFree(0) {}

AudioDeviceImpl::~AudioDeviceImpl() {
    if (m_context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
    }
    if (m_device)
        alcCloseDevice(m_device);
}

void AudioDeviceImpl::open(const AudioConfiguration& config) {
    m_device = alcOpenDevice(nullptr);
    if (!m_device)
        lang::throwError(lang::Exception(lang::Format("Failed to open audio device")));
    m_context = alcCreateContext(m_device, nullptr);
    if (!m_context)
        lang::throwError(lang::Exception(lang::Format("Failed to create audio context")));
    if (config.channels == 1)
        m_format = config.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    else
        m_format = config.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
    m_rate = config.samplesPerSec;
}

float AudioDeviceImpl::start() {
    alcMakeContextCurrent(m_context);
    alcProcessContext(m_context);
    alGenBuffers(BUFFER_COUNT, m_buffers);
    alGenSources(1, &m_source);
    for (int i = 0; i < BUFFER_COUNT; ++i)
        m_free[i] = m_buffers[i];
    m_freeCount = BUFFER_COUNT;
    m_nextFree = 0;

    ALfloat maxGain = 1.0f;
    alGetSourcef(m_source, AL_MAX_GAIN, &maxGain);
    const ALfloat zero[3] = {0.0f, 0.0f, 0.0f};
    alSourcefv(m_source, AL_POSITION, zero);
    alSourcefv(m_source, AL_VELOCITY, zero);
    alSourcefv(m_source, AL_DIRECTION, zero);
    alSourcef(m_source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
    return maxGain;
}

void AudioDeviceImpl::setGain(float gain) { alSourcef(m_source, AL_GAIN, gain); }

void AudioDeviceImpl::queue(const void* data, int bytes) {
    if (m_nextFree >= m_freeCount)
        return;
    const ALuint buffer = m_free[m_nextFree++];
    alBufferData(buffer, m_format, data, bytes, m_rate);
    alSourceQueueBuffers(m_source, 1, &buffer);
}

int AudioDeviceImpl::processed() {
    ALint count = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &count);
    if (count < 0)
        return 0;
    return count > BUFFER_COUNT ? BUFFER_COUNT : count;
}

void AudioDeviceImpl::unqueue(int count) {
    ALuint buffers[BUFFER_COUNT] = {};
    alSourceUnqueueBuffers(m_source, count, buffers);
    for (int i = 0; i < count; ++i)
        m_free[i] = buffers[i];
    m_freeCount = count;
    m_nextFree = 0;
}

void AudioDeviceImpl::play() { alSourcePlay(m_source); }

ALint AudioDeviceImpl::sourceState() {
    ALint state = AL_STOPPED;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    return state;
}

bool AudioDeviceImpl::isStopped() { return sourceState() == AL_STOPPED; }

void AudioDeviceImpl::stop() {
    alSourceStop(m_source);
    for (int i = 0; i < STOP_POLLS && sourceState() == AL_PLAYING; ++i)
        lang::Thread::sleep(1);
    alSourcei(m_source, AL_BUFFER, 0);
    alDeleteSources(1, &m_source);
    alDeleteBuffers(BUFFER_COUNT, m_buffers);
    m_source = 0;
    m_freeCount = 0;
    m_nextFree = 0;
    alcMakeContextCurrent(nullptr);
    alcSuspendContext(m_context);
}

} // namespace audio

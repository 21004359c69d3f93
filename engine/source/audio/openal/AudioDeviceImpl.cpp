#include "AudioDeviceImpl.h"

#include <AL/alext.h>

#include <audio/AudioConfiguration.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Thread.h>
#include <lang/throwError.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>

namespace audio {

namespace {

// OpenAL Soft stops a source at once; this only bounds the wait on others.
const int STOP_POLLS = 100;

// libasound's error handler type: file, line, function, error number, printf format.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);

void alsaErrorToDiagnostics(const char* file, int line, const char* function, int, const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    lang::Debug::printf("ALSA lib %s:%d:(%s) %s\n", file, line, function, text);
}

// OpenAL Soft tries its back ends in turn, and on a machine without a sound
// card both it and libasound (which it loads) print their failures on
// standard error before we can say in one line that sound is off. Their
// lines go to the diagnostics instead. libasound is loaded here, not linked,
// so the handler is set on the copy OpenAL Soft will use, and a system
// without it loses nothing.
void quietSoundLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Read by OpenAL Soft when it first initialises; a level the user set stays.
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL)) {
            using SetHandler = int (*)(AlsaErrorHandler);
            if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
                set(alsaErrorToDiagnostics);
        }
    });
}

// Guards the process's current context, which each output's start sets and
// its close, on any thread, clears when it is its own.
std::mutex sg_currentContext;

void clearCurrent(ALCcontext* context) {
    std::lock_guard<std::mutex> lock(sg_currentContext);
    if (alcGetCurrentContext() == context)
        alcMakeContextCurrent(nullptr);
}

using SetThreadContext = ALCboolean(ALC_APIENTRY*)(ALCcontext*);

// OpenAL Soft's context of the calling thread alone, which calls on it reach
// before the process's: null where the library lacks it.
SetThreadContext threadContextSetter() {
    static const SetThreadContext set =
        alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context")
            ? reinterpret_cast<SetThreadContext>(alcGetProcAddress(nullptr, "alcSetThreadContext"))
            : nullptr;
    return set;
}

} // namespace

AudioDeviceImpl::AudioDeviceImpl()
    : m_device(nullptr), m_context(nullptr), m_format(AL_FORMAT_STEREO16), m_rate(0), m_buffers(), m_source(0),
      m_free(), m_freeCount(0), m_nextFree(0), m_queuedBytes(0), m_tellsLost(false) {}

AudioDeviceImpl::~AudioDeviceImpl() { closeDevice(); }

void AudioDeviceImpl::closeDevice() {
    if (m_context) {
        // The current context is the process's: a device closed on another
        // thread must not take it from one that plays.
        clearCurrent(m_context);
        alcDestroyContext(m_context);
        m_context = nullptr;
    }
    if (m_device)
        alcCloseDevice(m_device);
    m_device = nullptr;
}

void AudioDeviceImpl::reopen() {
    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
    // Without another device the lost one stays: the output plays nothing.
    if (!context) {
        if (device)
            alcCloseDevice(device);
        return;
    }
    closeDevice();
    m_device = device;
    m_context = context;
    m_tellsLost = alcIsExtensionPresent(m_device, "ALC_EXT_disconnect") == ALC_TRUE;
}

bool AudioDeviceImpl::isLost() {
    ALCint connected = ALC_TRUE;
    if (m_device && m_tellsLost)
        alcGetIntegerv(m_device, ALC_CONNECTED, 1, &connected);
    return connected == ALC_FALSE;
}

void AudioDeviceImpl::open(const AudioConfiguration& config) {
    quietSoundLibraries();
    m_device = alcOpenDevice(nullptr);
    if (!m_device)
        lang::throwError(lang::Exception(lang::Format("Failed to open audio device")));
    m_tellsLost = alcIsExtensionPresent(m_device, "ALC_EXT_disconnect") == ALC_TRUE;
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
    if (isLost())
        reopen();
    {
        std::lock_guard<std::mutex> lock(sg_currentContext);
        alcMakeContextCurrent(m_context);
    }
    alcProcessContext(m_context);
    alGenBuffers(BUFFER_COUNT, m_buffers);
    alGenSources(1, &m_source);
    for (int i = 0; i < BUFFER_COUNT; ++i)
        m_free[i] = m_buffers[i];
    m_freeCount = BUFFER_COUNT;
    m_nextFree = 0;
    m_queuedBytes = 0;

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
    m_queuedBytes += bytes;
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
    for (int i = 0; i < count; ++i) {
        ALint size = 0;
        alGetBufferi(buffers[i], AL_SIZE, &size);
        m_queuedBytes -= size;
        m_free[i] = buffers[i];
    }
    m_freeCount = count;
    m_nextFree = 0;
}

int AudioDeviceImpl::playedBytes() {
    const ALint state = sourceState();
    if (state == AL_STOPPED)
        return m_queuedBytes;
    ALint offset = 0;
    if (state == AL_PLAYING)
        alGetSourcei(m_source, AL_BYTE_OFFSET, &offset);
    return offset < 0 ? 0 : offset > m_queuedBytes ? m_queuedBytes : offset;
}

void AudioDeviceImpl::play() { alSourcePlay(m_source); }

ALint AudioDeviceImpl::sourceState() {
    ALint state = AL_STOPPED;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    return state;
}

bool AudioDeviceImpl::isStopped() { return sourceState() == AL_STOPPED; }

void AudioDeviceImpl::stop() {
    // A film's output closes off the main thread, maybe after the game's has
    // started again and made its own context current: this thread works in
    // this device's.
    const SetThreadContext setThreadContext = threadContextSetter();
    if (setThreadContext)
        setThreadContext(m_context);
    alSourceStop(m_source);
    for (int i = 0; i < STOP_POLLS && sourceState() == AL_PLAYING; ++i)
        lang::Thread::sleep(1);
    alSourcei(m_source, AL_BUFFER, 0);
    alDeleteSources(1, &m_source);
    alDeleteBuffers(BUFFER_COUNT, m_buffers);
    m_source = 0;
    m_freeCount = 0;
    m_nextFree = 0;
    m_queuedBytes = 0;
    if (setThreadContext)
        setThreadContext(nullptr);
    clearCurrent(m_context);
    alcSuspendContext(m_context);
}

} // namespace audio

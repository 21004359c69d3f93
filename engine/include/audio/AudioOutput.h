#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>

#include <cstdint>

namespace audio {

class AudioClip;
class AudioDevice;
class AudioOutputImpl;
struct AudioConfiguration;

// The engine's sound output: clips mixed in software in the given layout and
// played through the platform's device, fed by a thread of its own while
// started. Main thread only, but for its making (the opening of its device)
// and its end while it has not started, which any one thread may do before
// handing it over. The clip operations are the mixer's, with its
// results and exceptions.
class AudioOutput : public lang::Object {
public:
    // Throws lang::Exception for a layout it can't play (channels first, then
    // bits, then rate), "Failed to open audio device" when there is none and
    // "Failed to create audio context" when it takes no context.
    explicit AudioOutput(const AudioConfiguration& config);
    // The same on another device, which the output keeps.
    AudioOutput(const AudioConfiguration& config, AudioDevice* device);
    ~AudioOutput() override;

    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Always true; nothing when already started.
    bool startOutput();
    void stopOutput();
    bool isStarted() const;
    // The layout the output mixes and plays.
    const AudioConfiguration& getConfiguration() const;

    // -1 when the output is stopped or the track is full.
    int playClip(AudioClip* clip, float volume, bool loop, int track);
    void stopClip(AudioClip* clip);
    void stopClips();
    bool isClipPlaying(int id);
    bool isClipPlaying(AudioClip* clip);
    void setClipVolume(int id, float volume);
    // Stores at played the bytes of the occurrence id that the device has
    // played from the first: a clip is heard the output's queue (six
    // buffers) after it is mixed, and until then the count is negative.
    // False before it is first mixed, once it has ended, and while the
    // output is stopped.
    bool playedBytesOf(int id, std::int64_t* played);
    // Bytes the device has played since the output started, silence
    // included; -1 while the output is stopped.
    std::int64_t playedBytes();
    // The device is gone (unplugged, its sound server's sink removed): the
    // output mixes nothing more until it is started again, which opens the
    // device anew, and what the device said it played last holds.
    bool isDeviceLost() const;
    float getClipVolume(AudioClip* clip);
    void setClipCountLimit(int track, int limit);
    void setTrackVolume(float volume, int track);
    float getTrackVolume(int track) const;

    // The source's gain, not clamped.
    void setMasterVolume(float volume);
    // -1 until set or until the first start.
    float getMasterVolume() const;

private:
    lang::Ptr<AudioOutputImpl> m_impl;
};

} // namespace audio

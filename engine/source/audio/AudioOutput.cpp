/*
 * A thin front for AudioOutputImpl. Playback control goes to the implementation, and clip and
 * track calls go straight to its mixer. The constructor opens the device through the
 * implementation and throws for a configuration it cannot play.
 */
#include <audio/AudioOutput.h>

#include <audio/AudioOutputImpl.h>

namespace audio {

AudioOutput::AudioOutput(const AudioConfiguration& config, AudioDevice* device)
    : m_impl(new AudioOutputImpl(config, device)) {}

AudioOutput::~AudioOutput() {}

bool AudioOutput::startOutput() { return m_impl->startOutput(); }
void AudioOutput::stopOutput() { m_impl->stopOutput(); }
bool AudioOutput::isStarted() const { return m_impl->isStarted(); }
const AudioConfiguration& AudioOutput::getConfiguration() const { return m_impl->configuration(); }

// Returns the clip's id, or -1 when output is stopped or the track is at its clip limit.
int AudioOutput::playClip(AudioClip* clip, float volume, bool loop, int track) {
    return m_impl->mixer().playClip(clip, volume, loop, track);
}

void AudioOutput::stopClip(AudioClip* clip) { m_impl->mixer().stopClip(clip); }
void AudioOutput::stopClips() { m_impl->mixer().stopClips(); }
bool AudioOutput::isClipPlaying(int id) { return m_impl->mixer().isClipPlaying(id); }
bool AudioOutput::isClipPlaying(AudioClip* clip) { return m_impl->mixer().isClipPlaying(clip); }
void AudioOutput::setClipVolume(int id, float volume) { m_impl->mixer().setClipVolume(id, volume); }
// False unless output is started and the id names a live instance that has already been mixed.
bool AudioOutput::playedBytesOf(int id, std::int64_t* played) { return m_impl->playedBytesOf(id, played); }
std::int64_t AudioOutput::playedBytes() { return m_impl->playedBytes(); }
bool AudioOutput::isDeviceLost() const { return m_impl->isDeviceLost(); }
// Gives -1 when the clip has no live instance.
float AudioOutput::getClipVolume(AudioClip* clip) { return m_impl->mixer().getClipVolume(clip); }
// A limit of -1 lifts the limit.
void AudioOutput::setClipCountLimit(int track, int limit) { m_impl->mixer().setClipCountLimit(track, limit); }
void AudioOutput::setTrackVolume(float volume, int track) { m_impl->mixer().setTrackVolume(volume, track); }
float AudioOutput::getTrackVolume(int track) const { return m_impl->mixer().getTrackVolume(track); }
void AudioOutput::setMasterVolume(float volume) { m_impl->setMasterVolume(volume); }
float AudioOutput::getMasterVolume() const { return m_impl->getMasterVolume(); }

} // namespace audio

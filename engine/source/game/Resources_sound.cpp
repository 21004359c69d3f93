/*
 * Creates the audio output and input kept in Resources, loads WAV and MP3 files into clips stored
 * by key, and plays, stops and queries those clips. Every clip operation goes through the output,
 * so createAudioOutput must run before createAudio, playAudio, stopAudio, stopAllAudio or
 * startAudioOutput; without an output these throw through outputOr. Without an output,
 * stopAudioOutput and the volume methods do nothing or answer 0, and isAudioPlaying answers false.
 * A WAV loaded unstreamed is decoded into memory here, and every other clip reads from its file.
 */
#include <game/Resources.h>

#include <audio/AudioClip.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioInput.h>
#include <audio/AudioMixer.h>
#include <audio/AudioOutput.h>
#include <audio/AudioReader.h>
#include <audio/SilentAudioDevice.h>
#include <io/FileFormat.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <lang/Array.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/throwError.h>

namespace game {

namespace {

// Describes a layout in words for the mismatch error in createAudio.
lang::String layoutText(const audio::AudioConfiguration& config) {
    return lang::Format("{0,#} channels, {1,#} bits, {2,#} samples per second", config.channels, config.bitsPerSample,
                        config.samplesPerSec)
        .format();
}

// A WAV file's samples read into a clip in memory.
lang::Ptr<audio::AudioClip> decodedClip(audio::AudioOutput* output, const lang::String& path) {
    io::FileInputStream in(path);
    audio::AudioReader reader(&in, io::FILEFORMAT_WAV);
    lang::Array<unsigned char> pcm;
    pcm.resize(reader.dataSize());
    int size = 0;
    // Reads until the buffer is full or the reader returns nothing, and the clip gets only the
    // bytes read. With dataSize 1000 and reads of 600 then 0, the clip holds 600 bytes.
    while (size < pcm.size()) {
        const int got = reader.readData(pcm.begin() + size, size, pcm.size() - size);
        if (got <= 0)
            break;
        size += got;
    }
    return new audio::AudioClip(
        output, pcm.begin(), size,
        audio::AudioConfiguration(reader.channels(), reader.bitsPerSample(), reader.sampleRate()));
}

} // namespace

audio::AudioOutput* Resources::createAudioOutput(const audio::AudioConfiguration& config) {
    // Cleared first so that, when the failure is rethrown, no output remains and later calls fail
    // in outputOr.
    m_audioOutput = nullptr;
    try {
        m_audioOutput = new audio::AudioOutput(config);
    } catch (const lang::Exception& e) {
        // A layout that no output plays is the caller's error; a machine
        // without a sound device still runs the game, silently.
        if (config.unsupportedField() != audio::AudioConfiguration::FIELD_NONE)
            throw;
        lang::Debug::report("Warning: %s; sound plays on a silent device.\n", e.getMessage().format().c_str());
        m_audioOutput = new audio::AudioOutput(config, new audio::SilentAudioDevice);
    }
    return m_audioOutput;
}

audio::AudioInput* Resources::createAudioInput(const audio::AudioConfiguration& config) {
    m_audioInput = nullptr;
    m_audioInput = new audio::AudioInput(config);
    return m_audioInput;
}

// Returns the output, or throws an exception carrying message; the methods that cannot work
// without an output share it.
audio::AudioOutput* Resources::outputOr(const char* message) const {
    if (!m_audioOutput)
        lang::throwError(lang::Exception(lang::Format(message)));
    return m_audioOutput;
}

void Resources::startAudioOutput() {
    outputOr("Trying to start audio output but no audio output has been created")->startOutput();
}

void Resources::stopAudioOutput() {
    if (m_audioOutput)
        m_audioOutput->stopOutput();
}

void Resources::startAudioInput() {
    if (!m_audioInput)
        lang::throwError(
            lang::Exception(lang::Format("Trying to start audio input but no audio input has been created")));
    m_audioInput->startInput();
}

void Resources::stopAudioInput() {
    if (m_audioInput)
        m_audioInput->stopInput();
}

void Resources::setMasterVolume(float volume) {
    if (m_audioOutput)
        m_audioOutput->setMasterVolume(volume);
}

float Resources::getMasterVolume() const { return m_audioOutput ? m_audioOutput->getMasterVolume() : 0.0f; }

// Throws when there is no output, when the format guessed from the name is neither WAV nor MP3, or
// when the clip's layout cannot be played. All of these happen before the map is touched, so a
// failed load leaves the clip already under key in place.
audio::AudioClip* Resources::createAudio(const lang::String& file, const lang::String& key, bool streamed) {
    audio::AudioOutput* output = outputOr("Trying to create audio but no audio output has been created");
    const lang::String path = fileOf(file);
    // The clip would take any other file for samples without a header.
    const io::FileFormat format = io::guessFileFormat(file);
    if (format != io::FILEFORMAT_WAV && format != io::FILEFORMAT_MP3)
        lang::throwError(io::IOException(lang::Format("Unsupported audio file format while reading {0}", path)));
    lang::Ptr<audio::AudioClip> clip;
    // MP3 is always streamed from its file; only an unstreamed WAV is decoded into memory.
    if (streamed || format == io::FILEFORMAT_MP3)
        clip = new audio::AudioClip(output, path);
    else
        clip = decodedClip(output, path);
    // The mixer neither resamples nor converts.
    const audio::AudioConfiguration layout(clip->channels(), clip->bitsPerSample(), clip->sampleRate());
    if (!audio::AudioMixer::plays(output->getConfiguration(), layout))
        lang::throwError(
            lang::Exception(lang::Format("Cannot play {0} as it is: the clip has {1}, the audio output {2}", path,
                                         layoutText(layout), layoutText(output->getConfiguration()))));
    // A clip already under key is stopped before the map drops it, so it does not keep playing
    // after being replaced.
    if (audio::AudioClip* old = m_audioClips.get(key))
        output->stopClip(old);
    m_audioClips[key] = clip;
    return clip;
}

int Resources::playAudio(const lang::String& key, float volume, bool loop, int track) const {
    audio::AudioOutput* output = outputOr("Trying to play audio clip but no audio output has been created");
    audio::AudioClip* clip = m_audioClips.get(key);
    // -1 for an unknown key, otherwise the id from playClip that isAudioPlaying(int) takes.
    return clip ? output->playClip(clip, volume, loop, track) : -1;
}

void Resources::stopAudio(const lang::String& key) const {
    audio::AudioOutput* output = outputOr("Trying to stop audio clip but no audio output has been created");
    if (audio::AudioClip* clip = m_audioClips.get(key))
        output->stopClip(clip);
}

void Resources::stopAllAudio() const {
    outputOr("Trying to stop all audio clips but no audio output has been created")->stopClips();
}

bool Resources::isAudioPlaying(int id) const { return m_audioOutput && m_audioOutput->isClipPlaying(id); }

bool Resources::isAudioPlaying(const lang::String& key) const {
    audio::AudioClip* clip = m_audioClips.get(key);
    return m_audioOutput && clip && m_audioOutput->isClipPlaying(clip);
}

} // namespace game

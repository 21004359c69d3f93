/*
 * Checks an input configuration and keeps it. Starting input always reports success, and stopping
 * does nothing.
 */
#include <audio/AudioInput.h>

#include "AudioInputImpl.h"

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

namespace audio {

AudioInputImpl::AudioInputImpl(const AudioConfiguration& config) : m_config(config) {
    // Indexed by the field that unsupportedField returns; a zero result means every field is
    // supported, so entry 0 is never used.
    static const char* const messages[] = {nullptr, "Unsupported count of channels while creating AudioInput",
                                           "Unsupported bits per sample while creating AudioInput",
                                           "Unsupported samples per second while creating AudioInput"};
    if (const AudioConfiguration::Field field = config.unsupportedField())
        lang::throwError(lang::Exception(lang::Format(messages[field])));
}

AudioInput::AudioInput(const AudioConfiguration& config) : m_impl(new AudioInputImpl(config)) {}

AudioInput::~AudioInput() {}

bool AudioInput::startInput() { return true; }

void AudioInput::stopInput() {}

} // namespace audio

#include <audio/AudioInput.h>

#include "AudioInputImpl.h"

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

namespace audio {

namespace {

[[noreturn]] void throwUnsupported(const char* message)
{
    lang::throwError(lang::Exception(lang::Format(message)));
}

} // namespace

AudioInputImpl::AudioInputImpl(const AudioConfiguration& config) : m_config(config)
{
    if (config.channels != 1 && config.channels != 2)
        throwUnsupported("Unsupported count of channels while creating AudioInput");
    if (config.bitsPerSample != 8 && config.bitsPerSample != 16)
        throwUnsupported("Unsupported bits per sample while creating AudioInput");
    if (!AudioConfiguration::isSupportedRate(config.samplesPerSec))
        throwUnsupported("Unsupported samples per second while creating AudioInput");
}

AudioInput::AudioInput(const AudioConfiguration& config) : m_impl(new AudioInputImpl(config)) {}

AudioInput::~AudioInput() {}

bool AudioInput::startInput()
{
    return true;
}

void AudioInput::stopInput() {}

} // namespace audio

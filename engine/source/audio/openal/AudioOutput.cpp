/*
 * The constructor taking only a configuration gives AudioOutput a new OpenAL AudioDeviceImpl.
 */
#include <audio/AudioOutput.h>

#include "AudioDeviceImpl.h"

namespace audio {

AudioOutput::AudioOutput(const AudioConfiguration& config) : AudioOutput(config, new AudioDeviceImpl) {}

} // namespace audio

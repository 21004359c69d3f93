#pragma once

#include <audio/AudioConfiguration.h>
#include <lang/Object.h>

namespace audio {

// Keeps the input's layout; there is no capture device to drive.
class AudioInputImpl : public lang::Object {
public:
    // Throws lang::Exception for a layout an input can't take.
    explicit AudioInputImpl(const AudioConfiguration& config);

    const AudioConfiguration& configuration() const { return m_config; }

private:
    AudioConfiguration m_config;
};

} // namespace audio

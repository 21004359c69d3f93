#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>

namespace audio {

class AudioInputImpl;
struct AudioConfiguration;

// The sound input. This platform records nothing: the input only checks its
// layout, and starting and stopping do nothing.
class AudioInput : public lang::Object {
public:
    // Throws lang::Exception "Unsupported count of channels while creating
    // AudioInput", "... bits per sample ..." or "... samples per second ...",
    // tested in that order.
    explicit AudioInput(const AudioConfiguration& config);
    ~AudioInput() override;

    AudioInput(const AudioInput&) = delete;
    AudioInput& operator=(const AudioInput&) = delete;

    // Always true; no data ever follows.
    bool startInput();
    void stopInput();

private:
    lang::Ptr<AudioInputImpl> m_impl;
};

} // namespace audio

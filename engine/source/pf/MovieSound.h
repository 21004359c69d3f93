#pragma once

#include <audio/AudioClip.h>

#include <memory>

namespace audio {
struct AudioConfiguration;
}

namespace pf {

class MovieQueue;

// A movie's sound as a clip to play once: 16-bit PCM taken from the movie's
// queue while the output's feeder mixes. It ends after the sound and its
// tail of silence, or when the movie is gone.
class MovieSound : public audio::AudioClip {
public:
    MovieSound(std::shared_ptr<MovieQueue> queue, const audio::AudioConfiguration& config);

    int getData(void* dst, int count, audio::AudioClipCursor* cursor) override;

private:
    std::shared_ptr<MovieQueue> m_queue;
};

} // namespace pf

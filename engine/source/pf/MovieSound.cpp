#include "MovieSound.h"

#include "MovieQueue.h"

namespace pf {

MovieSound::MovieSound(std::shared_ptr<MovieQueue> queue, const audio::AudioConfiguration& config)
    : audio::AudioClip(nullptr, nullptr, 0, config), m_queue(std::move(queue)) {}

// The queue keeps the place: the cursor, an int of bytes, would run over in
// a film of some hours.
int MovieSound::getData(void* dst, int count, audio::AudioClipCursor*) { return m_queue->takeSound(dst, count); }

} // namespace pf

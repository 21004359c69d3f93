/*
 * Holds the audio session's category and active flag in atomics; setting them only stores the
 * value.
 */
#include <audio/AudioSession.h>

namespace audio {

std::atomic<AudioSession::Category> AudioSession::sm_category{AudioSession::CATEGORY_NONE};
std::atomic<bool> AudioSession::sm_active{false};

void AudioSession::setCategory(Category category) { sm_category = category; }

void AudioSession::setActive(bool active) { sm_active = active; }

} // namespace audio

#include <audio/AudioSession.h>

namespace audio {

bool AudioSession::sm_initialized = false;
AudioSession::Category AudioSession::sm_category = AudioSession::CATEGORY_NONE;
bool AudioSession::sm_active = false;

void AudioSession::initialize() { sm_initialized = true; }

void AudioSession::setCategory(Category category) { sm_category = category; }

void AudioSession::setActive(bool active) { sm_active = active; }

} // namespace audio

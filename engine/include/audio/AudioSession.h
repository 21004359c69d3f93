#pragma once

#include <atomic>

namespace audio {

// Stands in for the tablet's audio session, which this platform lacks: it
// keeps what the outputs asked of it and nothing more. Any thread: an
// output may close off the main thread.
class AudioSession {
public:
    enum Category {
        CATEGORY_NONE,
        CATEGORY_AMBIENT_SOUND,
    };

    static void setCategory(Category category);
    static void setActive(bool active);

    static Category category() { return sm_category; }
    static bool isActive() { return sm_active; }

private:
    static std::atomic<Category> sm_category;
    static std::atomic<bool> sm_active;
};

} // namespace audio

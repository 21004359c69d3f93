#pragma once

namespace audio {

// Stands in for the tablet's audio session, which this platform lacks: it
// keeps what the outputs asked of it and nothing more. Main thread only.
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
    static Category sm_category;
    static bool sm_active;
};

} // namespace audio

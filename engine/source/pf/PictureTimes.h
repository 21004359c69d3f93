#pragma once

#include <cstdint>

namespace pf {

// The times at which a film's pictures show, in microseconds from the first
// one, worked out from the stamps they carry in the order they are decoded.
// Pictures keep that order, and none shows longer than MAX_GAP past the
// picture before or past the sound decoded before it, whichever is later (a
// still picture over music is no fault): a stamp earlier than the picture
// before shows at once, a stamp further ahead shows at that bound, and the
// pictures after either keep their spacing from it.
class PictureTimes {
public:
    static constexpr std::int64_t MAX_GAP = 30000000;
    // A picture without a stamp follows the one before it after that one's duration.
    static constexpr std::int64_t NO_STAMP = INT64_MIN;

    struct Time {
        std::int64_t start;
        // How long it shows when no picture follows: within [1, MAX_GAP].
        std::int64_t duration;
    };

    // defaultDuration: of a picture that states none (one over the frame
    // rate). origin: the stamp where the film starts, or NO_STAMP for the
    // first picture's; the first picture shows from the start all the same.
    explicit PictureTimes(std::int64_t defaultDuration, std::int64_t origin = NO_STAMP);

    // stamp: microseconds on the film's own clock, or NO_STAMP; duration: 0
    // or less when unknown; soundMicros: how long the sound decoded so far lasts.
    Time next(std::int64_t stamp, std::int64_t duration, std::int64_t soundMicros);
    // Where a stamp of the film's own clock lies on the pictures' time line
    // now: sound placed by it is heard with the pictures of its stamps.
    std::int64_t place(std::int64_t stamp) const;

private:
    const std::int64_t m_defaultDuration;
    bool m_first = true;
    const bool m_fromFirst;
    // Added to every stamp: the origin's is 0, and jumps are taken out.
    std::int64_t m_offset;
    Time m_last = {0, 0};
};

} // namespace pf

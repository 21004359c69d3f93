/*
 * Turns each decoded picture's stamp into a start time on the pictures' own time line. It keeps an
 * offset that maps stamps onto that line and the last time it gave out, and next reads and updates
 * both in decoding order. place reuses the current offset so that sound lines up with the
 * pictures.
 */
#include "PictureTimes.h"

#include <algorithm>

namespace pf {

namespace {

// Adds, pinning to INT64_MAX or INT64_MIN when the sum would not fit; only a positive b can
// overflow upwards.
std::int64_t saturatedAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

// Subtracts with the same pinning; only a negative b can push the difference past INT64_MAX.
std::int64_t saturatedSub(std::int64_t a, std::int64_t b) {
    std::int64_t difference;
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? INT64_MAX : INT64_MIN;
    return difference;
}

} // namespace

PictureTimes::PictureTimes(std::int64_t defaultDuration, std::int64_t origin)
    : m_defaultDuration(std::clamp<std::int64_t>(defaultDuration, 1, MAX_GAP)), m_fromFirst(origin == NO_STAMP),
      m_offset(origin == NO_STAMP ? 0 : saturatedSub(0, origin)) {}

PictureTimes::Time PictureTimes::next(std::int64_t stamp, std::int64_t duration, std::int64_t soundMicros) {
    Time time;
    // A duration of 0 or less takes the default; a stated one is capped at MAX_GAP, and since it
    // is above 0 it stays at least 1.
    time.duration = duration > 0 ? std::min(duration, MAX_GAP) : m_defaultDuration;
    if (m_first) {
        m_first = false;
        time.start = 0;
        // Without an origin the first stamp becomes 0; with one, the offset set by the constructor
        // stays and the first start is the stamp past the origin, kept within [0, MAX_GAP].
        if (stamp != NO_STAMP && m_fromFirst)
            m_offset = saturatedSub(0, stamp);
        else if (stamp != NO_STAMP)
            time.start = std::clamp<std::int64_t>(saturatedAdd(stamp, m_offset), 0, MAX_GAP);
    } else {
        const std::int64_t following = m_last.start + m_last.duration;
        // A picture without a stamp follows on after the last one's duration, e.g. last start
        // 40000 lasting 40000 gives 80000.
        const std::int64_t wanted = stamp == NO_STAMP ? following : saturatedAdd(stamp, m_offset);
        // The starts stay below the sound's length and MAX_GAP times the
        // pictures so far: no sum here overflows.
        time.start = std::clamp(wanted, m_last.start, std::max(m_last.start, soundMicros) + MAX_GAP);
        // Re-basing on the clamped start keeps the spacing after a jump: offset 0, last start
        // 1000000, no sound, stamp 90000000 is pinned to 31000000, the offset becomes -59000000,
        // and the next stamp 90040000 lands at 31040000.
        if (stamp != NO_STAMP)
            m_offset = saturatedSub(time.start, stamp);
    }
    m_last = time;
    return time;
}

// Uses the offset left by the latest next, so it moves with each jump that next takes out.
std::int64_t PictureTimes::place(std::int64_t stamp) const { return saturatedAdd(stamp, m_offset); }

} // namespace pf

/*
 * Checks how PictureTimes turns each picture's stamp, duration and sound into a start and a
 * showing time. Each row's pictures go in order through one PictureTimes, so each answer depends
 * on the ones before it. Times are in microseconds, as HOUR's value shows, and starts count from
 * the first picture.
 */
#include "PictureTimes.h"

#include "support/RowName.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace {

using pf::PictureTimes;

constexpr std::int64_t NONE = PictureTimes::NO_STAMP;
// The frame duration given to PictureTimes; a picture with a zero duration is shown this long.
constexpr std::int64_t FRAME = 33333;
constexpr std::int64_t HOUR = 3600000000;

// One picture's input (stamp, duration, sound) and what next must return for it (start, shown).
struct Stamp {
    std::int64_t stamp;
    std::int64_t duration;
    std::int64_t start;
    std::int64_t shown;
    // How long the sound decoded before the picture lasts.
    std::int64_t sound = 0;
};

struct TimesRow {
    const char* name;
    std::vector<Stamp> pictures;
};

class PictureTimesTest : public testing::TestWithParam<TimesRow> {};

TEST_P(PictureTimesTest, PicturesShowInOrderAtTheirStampsButNoneThirtySecondsPastThePictureAndSoundBefore) {
    PictureTimes times(FRAME);
    for (size_t i = 0; i < GetParam().pictures.size(); ++i) {
        SCOPED_TRACE(i);
        const Stamp& p = GetParam().pictures[i];
        const PictureTimes::Time time = times.next(p.stamp, p.duration, p.sound);
        EXPECT_EQ(p.start, time.start);
        EXPECT_EQ(p.shown, time.duration);
    }
}

// JumpAMillionSecondsAhead is held to 30000000, thirty seconds past the last start. In
// JumpPastTheSound, 59000000 of sound raises that bound to 89000000. A stamp that goes back starts
// at the last start, FRAME, and later stamps count on from there.
INSTANTIATE_TEST_SUITE_P(
    Rows, PictureTimesTest,
    testing::Values(
        TimesRow{"Steady", {{5000, 40000, 0, 40000}, {45000, 40000, 40000, 40000}, {85000, 0, 80000, FRAME}}},
        TimesRow{"Unstamped", {{NONE, 0, 0, FRAME}, {NONE, 10000, FRAME, 10000}, {NONE, 0, FRAME + 10000, FRAME}}},
        TimesRow{"JumpAMillionSecondsAhead",
                 {{0, FRAME, 0, FRAME},
                  {1000000000000, FRAME, 30000000, FRAME},
                  {1000000000000 + FRAME, FRAME, 30000000 + FRAME, FRAME}}},
        TimesRow{"JumpJustWithin", {{0, FRAME, 0, FRAME}, {30000000, FRAME, 30000000, FRAME}}},
        TimesRow{"JumpBackShowsAtOnce",
                 {{HOUR, FRAME, 0, FRAME},
                  {HOUR + FRAME, FRAME, FRAME, FRAME},
                  {0, FRAME, FRAME, FRAME},
                  {FRAME, FRAME, 2 * FRAME, FRAME}}},
        TimesRow{"StampsAtTheEndsOfTheirRange",
                 {{INT64_MIN + 1, FRAME, 0, FRAME},
                  {INT64_MAX, FRAME, 30000000, FRAME},
                  {INT64_MIN + 1, FRAME, 30000000, FRAME},
                  {INT64_MAX, FRAME, 60000000, FRAME}}},
        TimesRow{"LongDurations", {{0, 10 * HOUR, 0, 30000000}, {NONE, 0, 30000000, FRAME}}},
        // A still picture over music: the next one shows at its time.
        TimesRow{"GapUnderSound", {{0, FRAME, 0, FRAME}, {59000000, FRAME, 59000000, FRAME, 58990000}}},
        TimesRow{"JumpPastTheSound", {{0, FRAME, 0, FRAME}, {1000000000000, FRAME, 89000000, FRAME, 59000000}}}),
    testsupport::RowName());

// With a frame duration of 0, a zero duration becomes 1. A frame duration of an hour is cut to the
// thirty-second bound.
TEST(PictureTimesTest, AnUnknownFrameRateGivesPicturesTheirDurationWithinTheBound) {
    EXPECT_EQ(1, PictureTimes(0).next(0, 0, 0).duration);
    EXPECT_EQ(30000000, PictureTimes(HOUR).next(0, 0, 0).duration);
}

} // namespace

/*
 * Checks LANG_ASSERT in both build modes. With NDEBUG defined, the condition's side effect must
 * never run. Otherwise a holding condition runs exactly once, and a failing one kills the process
 * with a message giving the file, the line and the condition's text. The debug branch also hands
 * each container misuse to EXPECT_DEATH as a row: a name, a callable and the expected message
 * pattern.
 */
#include <lang/Array.h>
#include <lang/Assert.h>
#include <lang/String.h>

#include "support/RowName.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

#ifdef NDEBUG

TEST(Assert, ReleaseBuildsNeverEvaluateTheCondition) {
    int evaluations = 0;
    // The pre-increment makes evaluation observable: if the macro expanded its argument,
    // evaluations would become 1.
    LANG_ASSERT(++evaluations == 0);
    EXPECT_EQ(0, evaluations);
}

#else

TEST(Assert, AHoldingConditionIsEvaluatedOnce) {
    int evaluations = 0;
    LANG_ASSERT(++evaluations == 1);
    EXPECT_EQ(1, evaluations);
}

TEST(Assert, AFailingConditionAbortsNamingItsFileLineAndCondition) {
    const int one = 1;
    // EXPECT_DEATH treats the pattern as a regular expression, so the dot is escaped and the line
    // number may be any run of digits.
    EXPECT_DEATH(LANG_ASSERT(one == 2), "AssertTest\\.cpp:[0-9]+: assertion failed: one == 2");
}

// A use out of bounds of one of the containers, and the check that stops it.
struct BoundsRow {
    const char* name;
    std::function<void()> use;
    const char* check;
};

class OutOfBounds : public testing::TestWithParam<BoundsRow> {};

// Each row's check string is matched as a regular expression against what the dying process writes
// to standard error.
TEST_P(OutOfBounds, AbortsInDebugBuilds) { EXPECT_DEATH(GetParam().use(), GetParam().check); }

// Three elements, with room for more.
lang::Array<int> three() {
    lang::Array<int> a;
    // With a size of 3, index 3 is the first bad index for reading and removal, while insertion
    // accepts index == size, so 4 is the first bad insertion index.
    a.resize(3);
    return a;
}

// Reading and removal share this message; insertion checks against <= m_size instead.
const char* const INDEX_IN_USE = "assertion failed: index >= 0 && index < m_size";

// The String check accepts i == m_size, so for "ab" index 2, the terminator, passes and 3 is the
// first to fail.
INSTANTIATE_TEST_SUITE_P(Containers, OutOfBounds,
                         testing::Values(BoundsRow{"ArrayReadAtSize", [] { three()[3]; }, INDEX_IN_USE},
                                         BoundsRow{"ArrayReadBelowZero", [] { three()[-1]; }, INDEX_IN_USE},
                                         BoundsRow{"ConstArrayReadAtSize",
                                                   [] { static_cast<const lang::Array<int>&>(three())[3]; },
                                                   INDEX_IN_USE},
                                         BoundsRow{"ArrayRemoveAtSize", [] { three().remove(3); }, INDEX_IN_USE},
                                         BoundsRow{"ArrayInsertPastTheEnd", [] { three().add(4, 0); },
                                                   "assertion failed: index >= 0 && index <= m_size"},
                                         BoundsRow{"StringReadPastTheTerminator", [] { lang::String("ab")[3]; },
                                                   "assertion failed: i >= 0 && i <= m_size"}),
                         testsupport::RowName());

#endif

} // namespace

/*
 * Checks the number helpers in the lang library: the float limits and PI, the saturating
 * double-to-integer conversions, Float and Integer parsing, the microsecond clock, digit
 * classification, and that Debug::printf writes nothing. Most tests are tables of inputs and
 * expected results run in a loop, with the input streamed or traced so that a failure names its
 * row. The parse tests pass and omit the end and error out-parameters in turn, because the parsers
 * change what they report on bad input depending on which of these pointers is null.
 */
#include <lang/Character.h>
#include <lang/Debug.h>
#include <lang/Float.h>
#include <lang/FormatException.h>
#include <lang/Integer.h>
#include <lang/Math.h>
#include <lang/System.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <ctime>
#include <thread>

namespace {

TEST(Float, Limits) {
    EXPECT_EQ(lang::Float::MAX_VALUE, FLT_MAX);
    EXPECT_EQ(lang::Float::MIN_VALUE, FLT_MIN);
    // PI is compared against a float literal, so it must be exactly the float nearest pi.
    EXPECT_EQ(lang::Math::PI, 3.1415927f);
}

TEST(Math, SaturatedInt) {
    struct Row {
        double value;
        int expected;
    };
    // The rows show the rule: truncate toward zero (1.9 gives 1, -0.5 gives 0), clamp anything
    // past the int range, including infinities, to INT_MAX or INT_MIN, and map NaN to 0.
    const Row rows[] = {
        {0.0, 0},
        {1.9, 1},
        {-1.9, -1},
        {2147483646.0, 2147483646},
        {2147483647.0, INT_MAX},
        {1e20, INT_MAX},
        {HUGE_VAL, INT_MAX},
        {-2147483648.0, INT_MIN},
        {-1e20, INT_MIN},
        {-HUGE_VAL, INT_MIN},
        {NAN, 0},
        {-0.5, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(lang::Math::saturatedInt(r.value), r.expected) << r.value;
    // The float overload truncates the same way: 3.5f gives 3.
    EXPECT_EQ(lang::Math::saturatedInt(3.5f), 3);
}

TEST(Math, SaturatedInt64) {
    struct Row {
        double value;
        long long expected;
    };
    // 9007199254740993.0 cannot be held as a double, so the literal is already 2^53 before the
    // call. 9223372036854774784 is the largest double below 2^63 and converts exactly, while 2^63
    // itself is one past LLONG_MAX and clamps.
    const Row rows[] = {
        {0.0, 0},
        {-1.9, -1},
        {3000000000.9, 3000000000LL},
        {9007199254740993.0, 9007199254740992LL},
        {9223372036854774784.0, 9223372036854774784LL},
        {9223372036854775808.0, LLONG_MAX},
        {1e30, LLONG_MAX},
        {HUGE_VAL, LLONG_MAX},
        {-9223372036854775808.0, LLONG_MIN},
        {-1e30, LLONG_MIN},
        {NAN, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(lang::Math::saturatedInt64(r.value), r.expected) << r.value;
}

TEST(Float, Parse) {
    struct Row {
        const char* text;
        float value;
        int end;
    };
    // For Float, end marks the first character not taken, but never the terminator: in "1.5" it
    // stops on the '5' at offset 2, and in " -0.125 x" on the space at 7. Overflow gives a signed
    // infinity and underflow gives 0; neither counts as an error.
    const Row rows[] = {
        {"1.5", 1.5f, 2},
        {"2.5e-3", 0.0025f, 5},
        {" -0.125 x", -0.125f, 7},
        {"1e40", HUGE_VALF, 3},
        {"-1e40", -HUGE_VALF, 4},
        {"3.4028235e38", FLT_MAX, 11},
        {"3.40282356e38", FLT_MAX, 12},
        {"3.40282358e38", HUGE_VALF, 12},
        {"1e-50", 0.0f, 4},
        {"abc", 0.0f, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const char* end = nullptr;
        EXPECT_EQ(lang::Float::parse(r.text, &end, nullptr), r.value);
        EXPECT_EQ(end - r.text, r.end);
        // err starts at -1, so the check below proves that parse stores 0 on success rather than
        // leaving err alone.
        int err = -1;
        EXPECT_EQ(lang::Float::parse(r.text, nullptr, &err), r.value);
        EXPECT_EQ(err, 0);
    }
}

TEST(Float, MalformedNumbers) {
    struct Row {
        const char* text;
        int err;
        const char* message;
    };
    // Each row pairs a text with the error code parse stores for it and the FormatException
    // message it produces when no err pointer is given.
    const Row rows[] = {
        {".x", 623, "Double::parse(.x) failed"},
        {"  5ex", 648, "Double::parse(  5ex) failed"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        int err = 0;
        EXPECT_EQ(lang::Float::parse(r.text, nullptr, &err), 0.0f);
        EXPECT_EQ(err, r.err);
        // Passing no err pointer turns the failure into a thrown FormatException instead of a
        // stored code.
        try {
            lang::Float::parse(r.text, nullptr, nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const lang::FormatException& e) {
            EXPECT_STREQ(e.getMessage().format().c_str(), r.message);
        }
    }
}

TEST(Integer, Parse) {
    struct Row {
        const char* text;
        int value;
        int end;
    };
    // Unlike Float, Integer's end points one past the last digit even at the terminator ("+7" ends
    // at 2). Out-of-range values clamp to INT_MAX or INT_MIN.
    const Row rows[] = {
        {" -42abc", -42, 4},
        {"abc", 0, 0},
        {"+7", 7, 2},
        {"2147483647", INT_MAX, 10},
        {"99999999999", INT_MAX, 11},
        {"-99999999999", INT_MIN, 12},
        {"123456789012345678901234567890", INT_MAX, 30},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const char* end = nullptr;
        int err = 12345;
        EXPECT_EQ(lang::Integer::parse(r.text, &end, &err), r.value);
        EXPECT_EQ(end - r.text, r.end);
        // err keeps its sentinel value on every row, including the overflow rows, so
        // Integer::parse never writes it here.
        EXPECT_EQ(err, 12345);
        EXPECT_EQ(lang::Integer::parse(r.text, nullptr, nullptr), r.value);
    }
}

TEST(System, ClockCountsMicrosecondsOfTheWallClock) {
    // The clock is the wall clock in microseconds: t1 must fall within two seconds of time()
    // scaled by a million, and a 20 ms sleep must advance it by at least 20000.
    const int64_t before = static_cast<int64_t>(std::time(nullptr)) * 1000000;
    const int64_t t1 = lang::System::currentTimeMicros();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int64_t t2 = lang::System::currentTimeMicros();
    EXPECT_GE(t1, before);
    EXPECT_LT(t1, before + 2000000);
    EXPECT_GE(t2 - t1, 20000);
}

TEST(Character, IsDigit) {
    // The loop also covers -1 and values above 255, which must be rejected rather than used to
    // index a table.
    for (int c = -1; c <= 300; ++c)
        EXPECT_EQ(lang::Character::isDigit(c), c >= '0' && c <= '9') << c;
}

TEST(Debug, PrintsNothing) {
    // Both streams are captured, so output to either one fails the test.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    lang::Debug::printf("Exception from game: %s %d\n", "x", 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace

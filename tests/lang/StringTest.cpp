/*
 * Checks String storage and its operations. Strings up to 15 bytes live in an inline buffer inside
 * the object, and longer ones on the heap. When more room is needed, capacity grows to the larger
 * of the need and one and a half times the old capacity, and it never shrinks on assignment. The
 * remaining tests cover aliasing in assign and append, embedded NULs, the hash, unsigned byte
 * comparison, search, copying out, ASCII upper-casing, and the scanString and scanDouble parsers,
 * including how their end pointers let a caller continue.
 */
#include <lang/String.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using lang::String;

namespace {

// Passed as a count, ALL means to the end of the source.
const unsigned ALL = ~0u;

// Storage is inline exactly when c_str() points inside the String object's own bytes.
bool isInline(const String& s) {
    const char* p = s.c_str();
    const char* self = reinterpret_cast<const char*>(&s);
    return p >= self && p < self + sizeof s;
}

TEST(String, GrowthLeavesInlineAtTwentyTwoAndNeverShrinks) {
    // Traced: 15 fits inline. 16 needs more, and 15*3/2 = 22 wins. 24 needs more than 22, and
    // 22*3/2 = 33 wins. 84 beats 33*3/2 = 49, so 84. The fresh string needs 40, which beats 22.
    String s("123456789012345");
    EXPECT_EQ(s.capacity(), 15);
    EXPECT_TRUE(isInline(s));

    s += "6";
    EXPECT_EQ(s.capacity(), 22);
    EXPECT_FALSE(isInline(s));
    EXPECT_STREQ(s.c_str(), "1234567890123456");

    s += "78901234"; // 24 > 22: one and a half times
    EXPECT_EQ(s.capacity(), 33);
    s += String(std::string(60, 'x').c_str()); // the need beats one and a half
    EXPECT_EQ(s.capacity(), 84);

    s = "short";
    EXPECT_EQ(s.capacity(), 84);
    EXPECT_STREQ(s.c_str(), "short");

    String fresh;
    fresh = std::string(40, 'y').c_str();
    EXPECT_EQ(fresh.capacity(), 40);
    EXPECT_EQ(fresh.length(), 40);
}

// A copy sizes its storage from the source's length, not from the source's capacity: 16 bytes grow
// from 15 to 22 as above, while "tiny" in an 84-byte source gives an inline copy.
TEST(String, CopiesSizeTheirOwnStorage) {
    const String sixteen("1234567890123456");
    EXPECT_EQ(sixteen.capacity(), 22);
    EXPECT_EQ(String(sixteen).capacity(), 22);

    String shortened(std::string(40, 'z').c_str());
    shortened = "tiny";
    const String copy(shortened);
    EXPECT_EQ(copy.capacity(), 15);
    EXPECT_TRUE(isInline(copy));
    EXPECT_EQ(copy, "tiny");
}

TEST(String, AssignFromItselfInlineAndOnTheHeap) {
    // Each case reads from the string's own buffer while writing to it, covering both inline and
    // heap storage.
    for (const char* text : {"abcdefg", "abcdefg and a tail long enough for the heap"}) {
        SCOPED_TRACE(text);
        String a(text);
        a.assign(a, 2, 3);
        EXPECT_STREQ(a.c_str(), "cde");

        String b(text);
        b.assign(b.c_str() + 2, 3);
        EXPECT_STREQ(b.c_str(), "cde");

        String c(text);
        c.assign(c, 4, ALL);
        EXPECT_EQ(std::string(c.c_str()), std::string(text + 4));

        String d(text);
        d = d;
        EXPECT_STREQ(d.c_str(), text);
    }
}

TEST(String, NothingAssignedFromANullPointerEmpties) {
    // An empty file or reply body comes as a null pointer and no bytes.
    for (const char* text : {"abc", "abcdefg and a tail long enough for the heap"}) {
        String s(text);
        s.assign(nullptr, 0);
        EXPECT_EQ(s.length(), 0);
        EXPECT_STREQ(s.c_str(), "");
    }
}

TEST(String, AppendFromItselfReadsTheGrownBlock) {
    String s("123456789012345");
    // Appending itself grows a 15-byte inline string to 30 bytes on the heap, so the source must
    // be read from the right block. Offset 28 then appends "45".
    s += s;
    EXPECT_STREQ(s.c_str(), "123456789012345123456789012345");
    s.append(s, 28, ALL);
    EXPECT_STREQ(s.c_str(), "12345678901234512345678901234545");
    s.append(s, 0, 0);
    EXPECT_EQ(s.length(), 32);
}

TEST(String, HoldsNulBytes) {
    String a;
    // A length-given assign keeps the NUL. Comparison goes past it, so "a\0b" is less than "a\0c"
    // and greater than "a".
    a.assign("a\0b", 3);
    String b;
    b.assign("a\0c", 3);
    EXPECT_EQ(a.length(), 3);
    EXPECT_EQ(a[2], 'b');
    EXPECT_NE(a, b);
    EXPECT_LT(a, b);
    EXPECT_GT(a, String("a"));
}

TEST(String, HashTakesBytesAsSigned) {
    EXPECT_EQ(String("").hashCode(), 0);
    // The hash is h*31 plus each byte as a signed char, wrapping at 32 bits: ((97*31)+98)*31+99 =
    // 96354. Byte 0xC3 counts as -61 and 0xA9 as -87.
    EXPECT_EQ(String("abc").hashCode(), 96354);
    EXPECT_EQ(String("hello world").hashCode(), 1794106052); // wraps past 2^31
    EXPECT_EQ(String("\xC3\xA9").hashCode(), -61 * 31 - 87);

    // Every length against the byte-by-byte definition, high bytes included.
    std::string bytes;
    for (int n = 0; n < 40; ++n) {
        unsigned expected = 0;
        for (char c : bytes)
            expected = expected * 31u + static_cast<unsigned>(static_cast<signed char>(c));
        EXPECT_EQ(String(bytes.c_str()).hashCode(), static_cast<int>(expected)) << n;
        // The loop alternates ASCII letters with bytes at or above 0x80, checking each prefix
        // length from 0 to 39 against the reference loop.
        bytes += static_cast<char>(n % 2 ? 0x80 + n * 3 : 'A' + n);
    }
}

TEST(String, ComparesBytesUnsigned) {
    struct Row {
        const char* a;
        const char* b;
        int order;
    };
    const Row rows[] = {
        {"abc", "abc", 0},    {"ab", "abc", -1}, {"abd", "abc", 1}, {"\xFF", "a", 1},
        {"\x80z", "\x7F", 1}, {"", "", 0},       {"", "a", -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.a) + " vs " + r.b);
        String a(r.a), b(r.b);
        EXPECT_EQ(a == b, r.order == 0);
        EXPECT_EQ(a != b, r.order != 0);
        EXPECT_EQ(a < b, r.order < 0);
        EXPECT_EQ(a > b, r.order > 0);
        EXPECT_EQ(a <= b, r.order <= 0);
        EXPECT_EQ(a >= b, r.order >= 0);
    }
}

TEST(String, Concatenation) {
    String a("left ");
    // operator+ also accepts a const char* on the left and leaves both operands unchanged.
    EXPECT_STREQ((a + "right").c_str(), "left right");
    EXPECT_STREQ(("<" + a + String(">")).c_str(), "<left >");
    EXPECT_STREQ(a.c_str(), "left ");
}

TEST(String, Search) {
    struct Row {
        const char* text;
        const char* what;
        int from;
        bool last;
        int expected;
    };
    // An empty needle gives -1 from indexOf but the clamped start (3) from lastIndexOf. indexOf
    // from past the end gives -1, and lastIndexOf finds a match starting at or before from.
    const Row rows[] = {
        {"abc", "", 0, false, -1},     {"", "a", 0, false, -1},       {"abc", "c", 5, false, -1},
        {"abcabc", "bc", 0, false, 1}, {"abcabc", "bc", 2, false, 4}, {"abcabc", "abcabcd", 0, false, -1},
        {"abc", "", 10, true, 3},      {"abcbc", "bc", 10, true, 3},  {"abcbc", "bc", 2, true, 1},
        {"abcbc", "x", 10, true, -1},  {"ab", "abc", 10, true, -1},   {"abc", "a", 0, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + (r.last ? " last " : " first ") + r.what);
        String text(r.text);
        EXPECT_EQ(r.last ? text.lastIndexOf(r.what, r.from) : text.indexOf(r.what, r.from), r.expected);
    }
}

TEST(String, CopiesOut) {
    String s("abcdef");
    char buf[8];
    std::memset(buf, 'Z', sizeof buf);
    // get writes at most size-1 bytes plus a NUL, and with size 0 writes nothing.
    s.get(buf, 4);
    EXPECT_STREQ(buf, "abc");
    s.get(buf, sizeof buf);
    EXPECT_STREQ(buf, "abcdef");
    s.get(buf, 0);
    EXPECT_STREQ(buf, "abcdef");

    std::memset(buf, 'Z', sizeof buf);
    // getChars copies the range [1,4) with no terminator; an empty range leaves buf untouched.
    s.getChars(1, 4, buf);
    EXPECT_EQ(std::string(buf, 5), "bcdZZ");
    s.getChars(4, 4, buf);
    EXPECT_EQ(buf[0], 'b');
}

TEST(String, UpperCaseTouchesOnlyAscii) {
    // Only ASCII a-z change; UTF-8 multibyte sequences pass through byte for byte.
    EXPECT_STREQ(String("gr\xC3\xB6\xC3\x9F"
                        "e az-Z!")
                     .toUpperCase()
                     .c_str(),
                 "GR\xC3\xB6\xC3\x9F"
                 "E AZ-Z!");
    EXPECT_EQ(String("").toUpperCase().length(), 0);
}

TEST(String, ScanStringCopiesOneWord) {
    const char* text = "  alpha beta";
    const char* end = nullptr;
    char word[16];
    // scanString skips leading white space, copies one word and returns its copied length. end
    // stops on the space after the word, at offset 7.
    EXPECT_EQ(String::scanString(text, word, sizeof word, &end), 5);
    EXPECT_STREQ(word, "alpha");
    EXPECT_EQ(end, text + 7);

    // With size 3 only "be" fits, but end still skips the whole word to the terminator.
    EXPECT_EQ(String::scanString(end, word, 3, &end), 2);
    EXPECT_STREQ(word, "be");
    EXPECT_EQ(*end, '\0');

    EXPECT_EQ(String::scanString(" \t\r\n\v\f", word, sizeof word, nullptr), 0);
    EXPECT_STREQ(word, "");
    // Bytes above 127 are never white space.
    EXPECT_EQ(String::scanString("\xA0x y", word, sizeof word, nullptr), 2);
}

TEST(String, ScanDouble) {
    struct Row {
        const char* text;
        double value;
        int err;
        int end; // offset of *end, -1 when not checked
    };
    // 400 nines exceed the double range, both as a mantissa and as an exponent.
    const std::string manyNines(400, '9');
    const std::string negativeHuge = "-" + manyNines;
    const std::string hugeExponent = "1e" + manyNines;
    const std::string negativeHugeExponent = "-1e" + manyNines;
    // end follows Float's rule: it stops at the first character not taken, or on the last
    // character when the text runs out. 'D' works as an exponent mark like 'e'. Only the ".x",
    // "-.e1", "5ex" and "5e+x" rows set an error code; overflow gives a signed infinity and
    // underflow gives 0 without one.
    const Row rows[] = {
        {"  -12.5e2xyz", -1250, 0, 9},
        {"1e5", 100000, 0, 2},
        {"12", 12, 0, 1},
        {"12 34", 12, 0, 2},
        {"+.5", 0.5, 0, 2},
        {"5.", 5, 0, 1},
        {"5.x", 5, 0, 2},
        {"2D2", 200, 0, 2},
        {"1.5e-3", 0.0015, 0, 5},
        {"-0.25E+1;", -2.5, 0, 8},
        {".x", 0, 623, 1},
        {"-.e1", 0, 623, -1},
        {"5ex", 0, 648, 2},
        {"5e+x", 0, 648, 3},
        {"5e", 0, 0, 1},
        {"5e-", 0, 0, 2},
        {"abc", 0, 0, 0},
        {"", 0, 0, 0},
        {"   ", 0, 0, 2},
        {"-", 0, 0, 0},
        {"- 5", 0, 0, 1},
        {".", 0, 0, 0},
        {"0.0000000000000000000000009", 9e-25, 0, -1},
        {"1e400", HUGE_VAL, 0, -1},
        {"-1e400", -HUGE_VAL, 0, -1},
        {"-2e308", -HUGE_VAL, 0, -1},
        {"1e-400", 0, 0, -1},
        {negativeHuge.c_str(), -HUGE_VAL, 0, -1},
        {hugeExponent.c_str(), HUGE_VAL, 0, -1},
        {negativeHugeExponent.c_str(), -HUGE_VAL, 0, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text).substr(0, 30));
        const char* end = nullptr;
        int err = -1;
        const double v = String::scanDouble(r.text, &end, &err);
        // Infinite rows must compare exactly: an infinite tolerance would subtract infinity from
        // infinity, and the resulting NaN fails EXPECT_NEAR.
        if (std::isinf(r.value))
            EXPECT_EQ(v, r.value);
        else
            EXPECT_NEAR(v, r.value, std::fabs(r.value) * 1e-12);
        EXPECT_EQ(err, r.err);
        if (r.end >= 0) {
            EXPECT_EQ(end - r.text, r.end);
        }
    }
}

TEST(String, ScanDoubleContinuesFromEnd) {
    const char* p = "1.5 -2 3e1";
    double sum = 0;
    for (int i = 0; i < 3; ++i)
        sum += String::scanDouble(p, &p, nullptr);
    EXPECT_DOUBLE_EQ(sum, 29.5);
    EXPECT_DOUBLE_EQ(String::scanDouble("7", nullptr, nullptr), 7);
}

} // namespace

/*
 * Checks lang::Format, which fills {index} and {index,spec} placeholders from stored arguments. A
 * row table covers escapes, stray braces, argument reuse, numeric picture specs, and hex and
 * integer conversions. Other tests cover very large numbers, and output into a fixed buffer that
 * is cut short but still reports the full length. The rest cover texts longer than 511 characters,
 * a NUL inside a String, and the messages thrown for malformed placeholders, which quote the
 * pattern and give a position.
 */
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/FormatException.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using lang::Format;
using lang::String;

namespace {

// Formats into a String and copies it to std::string for comparison.
std::string text(const Format& f) { return f.format().c_str(); }

TEST(Format, Patterns) {
    const String arg("level7.lua");
    struct Row {
        Format format;
        const char* expected;
    };
    // A backslash makes the next character literal, and a lone trailing one is dropped. A brace
    // that opens no valid placeholder stays as text. Arguments may be used in any order and more
    // than once. With two arguments, {12} yields the second, so its index is not read as twelve.
    // For a text argument the spec is ignored, as {1,x} shows.
    const Row rows[] = {
        {Format("Loading {0}: {1}", arg, 42), "Loading level7.lua: 42"},
        {Format(""), ""},
        {Format("a\\{0}b", 1), "a{0}b"},
        {Format("a\\\\{0}", 1), "a\\1"},
        {Format("a{"), "a{"},
        {Format("}x"), "}x"},
        {Format("ends in\\"), "ends in"},
        {Format("{1}{0}{1}", "x", "y"), "yxy"},
        {Format("{12}", "a", 5), "5"},
        {Format("{1,x}", 1, "text"), "text"},
        {Format("{0}{1}{2}{3}", 1, 2, 3, 4), "1234"},
        {Format("{0}", 1234567), "1.23457e+06"},
        {Format("{0,}", 0.5), "0.5"},
        {Format("{0,.}", 0.5), "0.5"},
        {Format("{0,#}", 3.7), "4"},
        {Format("{0,#.##}", 3.14159), "3.14"},
        {Format("{0,.00}", 2.0), "2.00"},
        {Format("{0,00}", 5), "05"},
        {Format("{0,0.000}", 2.5), "2.500"},
        {Format("{0,#,##0}", 1234.5), "1234"},
        {Format("0x{0,x}", 255), "0xff"},
        {Format("{0,X}", 255), "FF"},
        {Format("{0,x}", -1), "ffffffff"},
        {Format("{0,d}", 3.9), "3"},
        {Format("{0,i}", -3.9), "-3"},
        {Format("{0,0d}", 1e20), "2147483647"},
        {Format("{0,d}", -1e20), "-2147483648"},
    };
    // In the numeric rows, an int without a spec prints with six significant digits (1.23457e+06).
    // A zero in the picture forces a digit where # does not, and 3.7 under # rounds to 4. x and X
    // print the 32-bit pattern, so -1 gives ffffffff. d and i truncate toward zero and clamp to
    // the int range, so 1e20 gives 2147483647.
    for (const Row& r : rows)
        EXPECT_EQ(text(r.format), r.expected);
}

TEST(Format, NumbersNeverOverflowTheirScratch) {
    // 1e300 written in full has 301 digits, and no exponent or sign appears; its leading digits
    // are those of the nearest double, not a 1 followed by zeros.
    const std::string whole = text(Format("{0,#}", 1e300));
    EXPECT_EQ(whole.size(), 301u);
    EXPECT_EQ(whole.substr(0, 20), "10000000000000000525");
    EXPECT_EQ(whole.find_first_not_of("0123456789"), std::string::npos);

    // The result of this long spec on -1e300 is pinned at 304 characters.
    EXPECT_EQ(text(Format("{0,-1e300: #.#}", -1e300)).size(), 304u);
    // A spec of 40 zeros pads 5 to 40 digits: 39 zeros, then the 5.
    const std::string zeros(40, '0');
    EXPECT_EQ(text(Format(String("{0,") + zeros.c_str() + "}", 5)), zeros.substr(1) + "5");
}

TEST(Format, CutTextCountsEverything) {
    const Format f("{0}", "abcdefghijklmnopqrst");
    struct Row {
        int size;
        const char* stored;
    };
    const Row rows[] = {{1, ""}, {8, "abcdefg"}, {20, "abcdefghijklmnopqrs"}, {21, "abcdefghijklmnopqrst"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.size);
        // Exactly sized heap buffers, so a write past them is caught.
        std::vector<char> buf(r.size);
        // format(buf, size) returns 21 for this 20-character text whatever the buffer size. It
        // stores at most size - 1 characters and terminates them, so size 1 stores an empty
        // string.
        EXPECT_EQ(f.format(buf.data(), r.size), 21);
        EXPECT_STREQ(buf.data(), r.stored);
    }

    std::vector<char> small(4);
    EXPECT_EQ(Format("{0} and {1,#.##}", 12345, 1.5).format(small.data(), 4), 15);
    EXPECT_STREQ(small.data(), "123");
    // "abcd" has 4 characters, so the return is 5 with the terminator counted, while only "abc"
    // fits in 4 bytes.
    EXPECT_EQ(Format("ab{0}", "cd").format(small.data(), 4), 5);
    EXPECT_STREQ(small.data(), "abc");
}

TEST(Format, LongTextsComeBackWhole) {
    const std::string long600(600, 'q');
    // A 600-character argument and a 511-character plain pattern both come back unchanged, so
    // format() with no buffer cuts nothing.
    EXPECT_EQ(text(Format("{0}", long600.c_str())), long600);
    const std::string exactly511(511, 'r');
    EXPECT_EQ(text(Format(exactly511.c_str())), exactly511);
    EXPECT_EQ(text(Format("x{0}y{1}", long600.c_str(), long600.c_str())), "x" + long600 + "y" + long600);
}

TEST(Format, NulInsideATextArgumentEndsTheText) {
    String withNul;
    // assign with length 5 keeps the bytes after the NUL as well, but the formatted text stops at
    // it.
    withNul.assign("ab\0cd", 5);
    EXPECT_EQ(text(Format("[{0}]", withNul)), "[ab");
}

TEST(Format, MalformedPlaceholdersThrowWithPosition) {
    struct Row {
        Format format;
        const char* message;
    };
    const Row rows[] = {
        {Format("{}"), "Failed to format \"{}\", argument index not found at 1"},
        {Format("{a}"), "Failed to format \"{a}\", digit expected at 1"},
        {Format("{0"), "Failed to format \"{0\", '}' not found after 1"},
        {Format("{3}", 1, 2), "Failed to format \"{3}\", invalid argument index at 1"},
        {Format("xy{5}"), "Failed to format \"xy{5}\", invalid argument index at 3"},
        {Format("ok {0} then {x}", 1), "Failed to format \"ok {0} then {x}\", digit expected at 13"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.message);
        // Building and copying a bad Format is fine; formatting throws.
        const Format copy = r.format;
        char buf[64];
        try {
            // Positions are zero-based offsets into the pattern: in "ok {0} then {x}" the second
            // brace sits at 12 and the x at 13.
            copy.format(buf, sizeof buf);
            ADD_FAILURE() << "no exception";
        } catch (const lang::FormatException& e) {
            EXPECT_EQ(text(e.getMessage()), r.message);
        }
        // format() with no buffer throws the same error, caught here through its Exception base.
        EXPECT_THROW(copy.format(), lang::Exception);
    }
}

} // namespace

/*
 * Checks PropertyParser, which reads "key=value" text into pairs with lower-cased keys and trimmed
 * values, skips "--" comments and looks keys up by exact match. A parser is built from the text
 * and a set name. The set name, and a line number for syntax errors, appear in the IOException
 * messages checked here. The typed getters for integers, floats and booleans throw when a key is
 * missing or its value does not parse.
 */
#include <io/IOException.h>
#include <io/PropertyParser.h>

#include "support/RowName.h"
#include "support/ThrownMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using io::PropertyParser;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The pairs in table order, read back through the lookups.
Pairs pairsOf(const PropertyParser& p, const std::vector<std::string>& keys) {
    Pairs out;
    for (const std::string& k : keys) {
        // Keys the parser lacks are left out, so a missing pair shows as a shorter list.
        if (const char* v = p.getString(k.c_str()))
            out.emplace_back(k, v);
    }
    return out;
}

// Text to parse and the pairs it must yield, in the order they are looked up.
struct TextRow {
    const char* name;
    std::string text;
    Pairs pairs;
};

class PropertyText : public testing::TestWithParam<TextRow> {};

TEST_P(PropertyText, GivesPairs) {
    // "set" is only the set name used in error messages.
    const PropertyParser p(lang::String(GetParam().text.c_str()), "set");
    std::vector<std::string> keys;
    for (const auto& kv : GetParam().pairs)
        keys.push_back(kv.first);
    EXPECT_EQ(GetParam().pairs, pairsOf(p, keys));
}

// The rows show that "--" drops the rest of its line together with the line break, so the text
// after it joins the value: "x=a--b" followed by "y=1" gives "ay=1". An empty value takes the next
// non-blank line. Key and "=" may sit on separate lines. A semicolon ends the value and starts the
// next key. The key is lower-cased, while the value keeps its case.
INSTANTIATE_TEST_SUITE_P(
    Table, PropertyText,
    testing::Values(TextRow{"TwoPairs", "a=1\nb=2\n", {{"a", "1"}, {"b", "2"}}},
                    TextRow{"KeyLowerCasedValueTrimmed", "A = Hello World  \nb=2", {{"a", "Hello World"}, {"b", "2"}}},
                    TextRow{"BlankLinesAndCarriageReturn", "\t\n key1 =  first \r\n", {{"key1", "first"}}},
                    TextRow{"LeadingComment", "-- head\na=1\n", {{"a", "1"}}},
                    TextRow{"CommentAndBlankLineBetween", "a=1\n-- c\n\n  b=2\n", {{"a", "1"}, {"b", "2"}}},
                    TextRow{"CommentAfterAValueJoinsTheNextLine", "a=1 -- note\nb=2\n", {{"a", "1 b=2"}}},
                    TextRow{"CommentMarkerInsideAValue", "x=a--b\ny=1", {{"x", "ay=1"}}},
                    TextRow{"EmptyValueTakesTheNextLine", "a=\n\nb=2\n", {{"a", "b=2"}}},
                    TextRow{"EmptyValueAtTheEnd", "a=", {{"a", ""}}},
                    TextRow{"KeyAndValueOnTwoLines", "a\n=5\n", {{"a", "5"}}}, TextRow{"EmptyKey", "=5", {{"", "5"}}},
                    TextRow{"SecondEqualsSignInTheValue", "a=b=c", {{"a", "b=c"}}},
                    TextRow{"SpacesInsideTheValue", "a = 1 2 3", {{"a", "1 2 3"}}},
                    TextRow{"SemicolonIsNoSeparator", "a=1;b=2", {{"a", "1"}, {";b", "2"}}},
                    TextRow{"ValueKeepsItsCase", "Key=MiXed", {{"key", "MiXed"}}}),
    testsupport::RowName());

TEST(PropertyParser, TextEndsAtAZeroByte) {
    // The String holds seven characters, but parsing stops at the zero byte, so only "a" is read.
    const PropertyParser p(lang::String().assign("a=1\0b=2", 7), "set");
    EXPECT_STREQ("1", p.getString("a"));
    EXPECT_FALSE(p.hasKey("b"));
}

TEST(PropertyParser, EmptyOrCommentOnlyTextHasNoPairs) {
    // Empty text, a lone comment and white space alone give no pairs, not even one with the empty
    // key that "=5" yields.
    for (const char* text : {"", "-- only a comment", " \n\t "}) {
        const PropertyParser p(text, "set");
        EXPECT_FALSE(p.hasKey(""));
        EXPECT_EQ(nullptr, p.getString("a"));
    }
}

// line counts from 1, and stored is the text the message quotes after the set name.
struct MissingRow {
    const char* name;
    std::string text;
    std::string key;
    int line;
    std::string stored;
};

class PropertyMissing : public testing::TestWithParam<MissingRow> {};

TEST_P(PropertyMissing, ReportsKeyLineSetAndText) {
    const MissingRow& r = GetParam();
    // The message names the lower-cased key, the line and the set, then repeats the stored text.
    EXPECT_EQ("Missing \"" + r.key + "=<value>\" on line " + std::to_string(r.line) +
                  " of property set \"fx.prop\":\n" + r.stored,
              thrownMessage<io::IOException>([&] { PropertyParser p(r.text.c_str(), "fx.prop"); }));
}

INSTANTIATE_TEST_SUITE_P(Table, PropertyMissing,
                         testing::Values(MissingRow{"SpaceInsteadOfEquals", "key value\n", "key", 1, "key value\n"},
                                         MissingRow{"CountsBlankLines", "x=1\n\n\ny z\n", "y", 4, "x=1\n\n\ny z\n"},
                                         MissingRow{"KeyOnly", "abc", "abc", 1, "abc"},
                                         MissingRow{"AfterAComment", "-- c\nKEY value", "key", 1, "KEY value"},
                                         MissingRow{"SemicolonInTheKey", "a=1;\nb=2", ";", 2, "a=1;\nb=2"}),
                         testsupport::RowName());

// "w" sorts before every key and "zz" after them all, so the search misses at both ends. An
// upper-case key is not found, because lookup matches the lower-cased stored keys exactly.
TEST(PropertyParser, SortedLookupIsExactAndCaseSensitive) {
    const PropertyParser p("z=1\ny=2\nx=3\nxx=4\n", "set");
    EXPECT_TRUE(p.hasKey("x"));
    EXPECT_FALSE(p.hasKey("X"));
    EXPECT_FALSE(p.hasKey("w"));
    EXPECT_FALSE(p.hasKey("zz"));
    EXPECT_STREQ("4", p.getString("xx"));
    EXPECT_STREQ("1", p.getString("z"));
}

TEST(PropertyParser, RepeatedKeyFindsTheFirstInTheText) {
    // Of two pairs with the same key, the one earlier in the text is found.
    const PropertyParser p("k=1\nk=2\n", "set");
    EXPECT_EQ(1, p.getInt("k"));
}

TEST(PropertyParser, GetCopiesTheValueOrLeavesTheBufferAlone) {
    const PropertyParser p("k=value\n", "set");
    lang::Array<char> out;
    // get copies the value with its terminating zero, so five letters give size 6. A missing key
    // returns false and leaves out as it was.
    EXPECT_TRUE(p.get("k", out));
    EXPECT_EQ(6, out.size());
    EXPECT_STREQ("value", out.begin());
    EXPECT_FALSE(p.get("missing", out));
    EXPECT_STREQ("value", out.begin());
}

TEST(PropertyParser, ResetReplacesEverything) {
    PropertyParser p("a=1", "one");
    // reset drops both the old pairs and the old set name, as the message naming "two" shows.
    p.reset("b=2", "two");
    EXPECT_FALSE(p.hasKey("a"));
    EXPECT_EQ("Failed to parse number, no key a in \"two\"", thrownMessage<io::IOException>([&] { p.getInt("a"); }));
}

struct BoolRow {
    const char* name;
    const char* value;
    bool expected;
};

class PropertyBoolean : public testing::TestWithParam<BoolRow> {};

TEST_P(PropertyBoolean, AcceptsTheWordsInAnyCase) {
    // getBoolean accepts these words in any case, while getString still returns them as written.
    const PropertyParser p((std::string("v=") + GetParam().value).c_str(), "set");
    EXPECT_EQ(GetParam().expected, p.getBoolean("v"));
    EXPECT_STREQ(GetParam().value, p.getString("v")) << "the stored value is not lower-cased";
}

// The true words are yes, enabled, 1 and true; the false ones are no, 0, disabled and false.
INSTANTIATE_TEST_SUITE_P(Table, PropertyBoolean,
                         testing::Values(BoolRow{"YesMixedCase", "Yes", true},
                                         BoolRow{"EnabledUpperCase", "ENABLED", true}, BoolRow{"One", "1", true},
                                         BoolRow{"TrueLowerCase", "true", true}, BoolRow{"No", "No", false},
                                         BoolRow{"Zero", "0", false}, BoolRow{"DisabledMixedCase", "Disabled", false},
                                         BoolRow{"FalseUpperCase", "FALSE", false}),
                         testsupport::RowName());

TEST(PropertyParser, NumbersAndTheirFailures) {
    const PropertyParser p("i=12\nneg=-7\nf=3.5\nbig=1e20\nbad=.x\nexp=5ex\nword=on\n", "fx");
    EXPECT_EQ(12, p.getInt("i"));
    EXPECT_EQ(-7, p.getInt("neg"));
    EXPECT_FLOAT_EQ(3.5f, p.getFloat("f"));
    EXPECT_FLOAT_EQ(1e20f, p.getFloat("big"));

    // Each failing call is paired with the exact message it must throw. "number is not integer"
    // covers both a fraction and 1e20, which is beyond int. A value that is no number gets the
    // plain message, a missing key gets the "no key" one, and "on" is not a boolean word.
    const struct {
        std::function<void()> call;
        std::string message;
    } failures[] = {
        {[&] { p.getInt("f"); }, "Failed to parse integer f from \"fx\" (number is not integer)"},
        {[&] { p.getInt("big"); }, "Failed to parse integer big from \"fx\" (number is not integer)"},
        {[&] { p.getInt("bad"); }, "Failed to parse integer bad from \"fx\""},
        {[&] { p.getFloat("exp"); }, "Failed to parse number exp from \"fx\""},
        {[&] { p.getFloat("none"); }, "Failed to parse number, no key none in \"fx\""},
        {[&] { p.getInt("none"); }, "Failed to parse number, no key none in \"fx\""},
        {[&] { p.getBoolean("word"); }, "Failed to parse boolean word from \"fx\""},
        {[&] { p.getBoolean("none"); }, "Failed to parse boolean, no key none in \"fx\""},
    };
    for (const auto& f : failures)
        EXPECT_EQ(f.message, thrownMessage<io::IOException>(f.call));
}

} // namespace

/*
 * Tests TextGroupSet over a texts file written by datapack::writeTexts, in both its current and
 * older layouts. A set first reads the file's locale codes, then loads, gets and releases one
 * TextGroup per language; for load and release, "ALL" stands for every language. Each load rereads
 * the file, a repeated id keeps its last text, and each misuse throws a message naming the
 * language.
 */
#include "support/TempDir.h"
#include "support/ThrownMessage.h"

#include <datapack/VexoWriter.h>
#include <game/TextGroupSet.h>
#include <io/IOException.h>

#include <gtest/gtest.h>

using datapack::TextTable;
using game::TextGroup;
using game::TextGroupSet;

namespace {

// HELLO appears twice, so each language keeps its later text: "Hello" and "Hei".
TextTable twoLanguages() {
    TextTable t;
    t.languages = {"en_EN", "fi_FI"};
    t.ids = {"HELLO", "BYE", "HELLO"};
    t.texts = {{"Hi", "Bye", "Hello"}, {"Moi", "Hei hei", "Hei"}};
    return t;
}

class TextGroupSetTest : public ::testing::Test {
protected:
    // A set over the table written as name, its codes read.
    lang::Ptr<TextGroupSet> open(const TextTable& t, const datapack::WriteOptions& options = {},
                                 const std::string& name = "texts.dat") {
        // Writes the table as name in the temp folder, then reads its locale codes. Without these,
        // the set knows no language, as the "ALL" test shows.
        m_file = m_dir.write(name, datapack::writeTexts(t, options));
        lang::Ptr<TextGroupSet> set = new TextGroupSet(m_file.c_str());
        set->loadLocaleCodes();
        return set;
    }

    testsupport::TempDir m_dir;
    std::string m_file;
};

// Joins the set's locale codes, each followed by ";", for example "en_EN;fi_FI;".
std::string codes(const TextGroupSet& set) {
    std::string s;
    for (int i = 0; i < set.getLocaleCodes().size(); ++i)
        s += std::string(set.getLocaleCodes()[i].c_str()) + ";";
    return s;
}

} // namespace

TEST_F(TextGroupSetTest, BothLayoutsGiveTheSameTextsAndARepeatedIdKeepsTheLast) {
    datapack::WriteOptions older;
    older.older = true;
    // Runs the same checks over the current and the older layout.
    for (const datapack::WriteOptions& options : {datapack::WriteOptions(), older}) {
        lang::Ptr<TextGroupSet> set = open(twoLanguages(), options);
        EXPECT_EQ(codes(*set), "en_EN;fi_FI;");
        TextGroup* fi = set->loadTextGroup("fi_FI");
        ASSERT_NE(fi, nullptr);
        EXPECT_STREQ(fi->get("HELLO").c_str(), "Hei");
        EXPECT_STREQ(fi->get("BYE").c_str(), "Hei hei");
        // There are three ids but only two distinct ones, so the group holds two texts.
        EXPECT_EQ(fi->getTexts().size(), 2);
        // getTextGroup returns the very group that the last load made.
        EXPECT_EQ(set->getTextGroup("fi_FI"), fi);
        EXPECT_STREQ(set->loadTextGroup("en_EN")->get("HELLO").c_str(), "Hello");
    }
}

TEST_F(TextGroupSetTest, AllLoadsAndReleasesEveryLanguage) {
    lang::Ptr<TextGroupSet> unread =
        new TextGroupSet(m_dir.write("t.dat", datapack::writeTexts(twoLanguages(), {})).c_str());
    // Without loadLocaleCodes no language is known, so "ALL" loads nothing and returns nullptr.
    EXPECT_EQ(unread->loadTextGroup("ALL"), nullptr);

    lang::Ptr<TextGroupSet> set = open(twoLanguages());
    TextGroup* first = set->loadTextGroup("ALL");
    // Loading "ALL" loads every listed language and returns the first one's group.
    EXPECT_EQ(first, set->getTextGroup("en_EN"));
    EXPECT_NE(set->getTextGroup("fi_FI"), nullptr);
    // Releasing "ALL" releases every language, so getting one afterwards throws.
    set->releaseTextGroup("ALL");
    EXPECT_EQ(thrownMessage([&] { set->getTextGroup("fi_FI"); }),
              "Trying to get TextGroup for language which is not loaded. Language: \"fi_FI\"");
}

TEST_F(TextGroupSetTest, LanguageRulesAndTheirMessages) {
    lang::Ptr<TextGroupSet> set = open(twoLanguages());
    // Language names are case-sensitive: "all" is not "ALL". "ALL" is special only for load and
    // release, not for get.
    EXPECT_EQ(thrownMessage([&] { set->loadTextGroup("all"); }),
              "Trying to load TextGroup for language not present in data file. Language: \"all\"");
    EXPECT_EQ(thrownMessage([&] { set->releaseTextGroup("de_DE"); }),
              "Trying to release TextGroup for language not present in data file. Language: \"de_DE\"");
    EXPECT_EQ(thrownMessage([&] { set->getTextGroup("ALL"); }),
              "Trying to get TextGroup for language not present in data file. Language: \"ALL\"");
    // A listed language that is not loaded: releasing it does nothing.
    set->releaseTextGroup("fi_FI");

    // Loading a loaded language again makes a new group. before keeps the old group alive for the
    // comparison, and get then returns the new one.
    lang::Ptr<TextGroup> before = set->loadTextGroup("en_EN");
    TextGroup* again = set->loadTextGroup("en_EN");
    EXPECT_NE(again, before.ptr());
    EXPECT_EQ(set->getTextGroup("en_EN"), again);
    set->releaseTextGroup("en_EN");
    EXPECT_EQ(thrownMessage([&] { set->getTextGroup("en_EN"); }),
              "Trying to get TextGroup for language which is not loaded. Language: \"en_EN\"");
}

TEST_F(TextGroupSetTest, MissingIdShowsAsItselfFromThenOn) {
    lang::Ptr<TextGroupSet> set = open(twoLanguages());
    TextGroup* en = set->loadTextGroup("en_EN");
    // A missing id returns the id itself and stores it, so the group grows from two texts to
    // three.
    EXPECT_STREQ(en->get("NO_SUCH_TEXT").c_str(), "NO_SUCH_TEXT");
    EXPECT_TRUE(en->getTexts().containsKey("NO_SUCH_TEXT"));
    EXPECT_EQ(en->getTexts().size(), 3);
}

TEST_F(TextGroupSetTest, LanguageWithoutTextsLoadsAsNothing) {
    TextTable t = twoLanguages();
    t.languages.push_back("sv_SE");
    lang::Ptr<TextGroupSet> set = open(t);
    // A listed language with no texts loads as nullptr and stays unloaded, while "ALL" still loads
    // the others.
    EXPECT_EQ(set->loadTextGroup("sv_SE"), nullptr);
    EXPECT_EQ(thrownMessage([&] { set->getTextGroup("sv_SE"); }),
              "Trying to get TextGroup for language which is not loaded. Language: \"sv_SE\"");
    EXPECT_NE(set->loadTextGroup("ALL"), nullptr);
}

TEST_F(TextGroupSetTest, TextsBeforeAnyIdsFailForEveryLanguage) {
    TextTable t;
    t.languages = {"en_EN", "fi_FI"};
    // Without ids, the file has a text chunk before any ids chunk, so every load fails with the
    // file named.
    t.texts = {{}, {}};
    lang::Ptr<TextGroupSet> set = open(t);
    EXPECT_EQ(thrownMessage<io::IOException>([&] { set->loadTextGroup("fi_FI"); }),
              "Missing LIDS chunk before TXGP chunk in file " + m_file);
}

TEST_F(TextGroupSetTest, EveryCallReadsTheFileAsItIsNow) {
    lang::Ptr<TextGroupSet> set = open(twoLanguages());
    set->loadTextGroup("en_EN");
    TextTable changed = twoLanguages();
    changed.texts[0][2] = "Good day";
    m_dir.write("texts.dat", datapack::writeTexts(changed, {}));
    // The second load sees the file as rewritten after the first, not a cached copy.
    EXPECT_STREQ(set->loadTextGroup("en_EN")->get("HELLO").c_str(), "Good day");
}

TEST_F(TextGroupSetTest, CodesThatFailToReadLeaveTheSetAsItWas) {
    lang::Ptr<TextGroupSet> set = open(twoLanguages());
    set->loadTextGroup("en_EN");
    // Cut inside the second code of the older layout.
    datapack::WriteOptions older;
    older.older = true;
    m_dir.write("texts.dat", datapack::writeTexts(twoLanguages(), older).substr(0, 15));
    EXPECT_EQ(thrownMessage<io::IOException>([&] { set->loadLocaleCodes(); }),
              "Unexpected end of file in " + m_file + ".");
    // After the failed read, the codes and the group loaded before are still there.
    EXPECT_EQ(codes(*set), "en_EN;fi_FI;");
    EXPECT_STREQ(set->getTextGroup("en_EN")->get("BYE").c_str(), "Bye");
}

TEST_F(TextGroupSetTest, LanguageCalledAllDoesNotRecurse) {
    TextTable t = twoLanguages();
    t.languages[1] = "ALL";
    lang::Ptr<TextGroupSet> set = open(t);
    // Even with a language named "ALL", loadTextGroup("ALL") loads every language and returns the
    // first, English "Hello". getTextGroup("ALL") returns the group of the language named ALL,
    // with its "Hei".
    EXPECT_STREQ(set->loadTextGroup("ALL")->get("HELLO").c_str(), "Hello");
    EXPECT_STREQ(set->getTextGroup("ALL")->get("HELLO").c_str(), "Hei");
}

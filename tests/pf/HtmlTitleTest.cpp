/*
 * Runs title cases through pf::htmlTitle, which reads the title from the page text alone and must
 * give what a script reads as document.title. The cases overlap the layout test's title table.
 * Here, though, a named reference such as &copy; stays as written, as do unknown references, a
 * bare ampersand and malformed numeric references.
 */
#include "HtmlTitle.h"

#include "support/RowName.h"

#include <gtest/gtest.h>

namespace {

// The page source and the title expected from it as UTF-8 bytes.
struct TitleRow {
    const char* name;
    std::string page;
    std::string title;
};

class HtmlTitle : public ::testing::TestWithParam<TitleRow> {};

TEST_P(HtmlTitle, IsWhatAScriptReadsAsDocumentTitle) {
    EXPECT_EQ(pf::htmlTitle(GetParam().page).c_str(), GetParam().title);
}

// &#12a; has a non-digit before its semicolon, so it must stay whole rather than be read as 12,
// and the three references that name no character each become the same replacement sequence.
INSTANTIATE_TEST_SUITE_P(
    Pages, HtmlTitle,
    ::testing::Values(
        TitleRow{"Plain", "<html><head><title>Kivo News</title></head></html>", "Kivo News"},
        TitleRow{"CapitalsAndAttributes", "<HEAD><TITLE lang=\"en\">News</TiTlE>", "News"},
        TitleRow{"WhiteSpaceCollapsedAndTrimmed", "<title>\n\t Kivo   \r\n News \f</title>", "Kivo News"},
        TitleRow{"CharacterReferences", "<title>A &amp; B &lt;&gt; &quot;&apos; &#75;&#x69;&#X76;o</title>",
                 "A & B <> \"' Kivo"},
        TitleRow{"NonBreakingSpaceKept", "<title>a&nbsp;b</title>", "a\xc2\xa0" "b"},
        TitleRow{"ReferencesThatAreNoCharacters", "<title>&#0;&#xD800;&#99999999999;</title>",
                 "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        TitleRow{"UnknownReferenceKept", "<title>&copy; &bogus; & &#x; &#12a;</title>", "&copy; &bogus; & &#x; &#12a;"},
        TitleRow{"OnlyTheFirstTitle", "<title>One</title><title>Two</title>", "One"},
        TitleRow{"UnclosedTitleRunsToTheEnd", "<title>Open to the end ", "Open to the end"},
        TitleRow{"LongerTagNamesAreNoTitle", "<titles>No</titles><titlebar>", ""},
        TitleRow{"NoTitle", "<html><body>News</body></html>", ""},
        TitleRow{"TagCutShort", "<title", ""},
        TitleRow{"EmptyPage", "", ""},
        TitleRow{"EmptyTitle", "<title></title>", ""}),
    testsupport::RowName());

} // namespace

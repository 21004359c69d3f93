/*
 * Exercises pf::layoutHtml. It parses an HTML page, lays it out at a panel's width and draws it
 * into a premultiplied RGBA buffer, returned in HtmlPage with the title and link boxes. Tests call
 * it through layout, which fixes the address that relative links and pictures resolve against, and
 * read pixels through pixel. Pictures come from an HtmlImageSource called once with every address;
 * eachPicture adapts a per-address function to that batch. The remaining tests pin the limits on
 * panel and page size, on image count, and on the work budgets that refuse hostile pages with a
 * message.
 */
#include "HtmlPage.h"
#include "litehtml/PageFonts.h"

#include "support/RowName.h"
#include "support/ThrownMessage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

using pf::HtmlImage;
using pf::HtmlPage;

namespace {

// Relative addresses resolve against this: more.html becomes .../news/more.html, while /a/b?c#d
// replaces the whole path under the host.
const char* const PAGE_URL = "http://127.0.0.1:8480/news/page.html";

// Defaults to a 200 by 100 panel with no picture source.
HtmlPage layout(const std::string& html, int width = 200, int height = 100,
                const pf::HtmlImageSource& images = nullptr) {
    return pf::layoutHtml(html, PAGE_URL, width, height, images);
}

// The page's pixel at (x, y) as 0xRRGGBBAA, premultiplied as drawn.
std::uint32_t pixel(const HtmlPage& page, int x, int y) {
    // Row-major, 4 bytes a pixel: (100, 55) on a 200-wide page starts at (55 × 200 + 100) × 4 =
    // 44400; the size_t cast keeps the product from overflowing int on tall pages.
    const std::uint8_t* p = &page.rgba[(static_cast<size_t>(y) * page.width + x) * 4];
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::string repeated(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

// One title case: the page source and the title expected from it as UTF-8 bytes.
struct TitleRow {
    const char* name;
    std::string page;
    std::string title;
};

class HtmlTitle : public ::testing::TestWithParam<TitleRow> {};

TEST_P(HtmlTitle, IsWhatAScriptReadsAsDocumentTitle) {
    EXPECT_EQ(layout(GetParam().page).title.c_str(), GetParam().title);
}

// Named references of HTML are decoded, but unknown ones and a bare & stay as written. The three
// references that name no character each become the same replacement sequence. Tags inside a title
// stay text, a title inside svg is skipped, and the first title counts even in the body. The last
// row's explicit length 25 keeps the NUL and the text after it in the string, so the title must
// stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Pages, HtmlTitle,
    ::testing::Values(TitleRow{"Plain", "<html><head><title>Kivo News</title></head></html>", "Kivo News"},
                      TitleRow{"CapitalsAndAttributes", "<HEAD><TITLE lang=\"en\">News</TiTlE>", "News"},
                      TitleRow{"WhiteSpaceCollapsedAndTrimmed", "<title>\n\t Kivo   \r\n News \f</title>", "Kivo News"},
                      TitleRow{"CharacterReferences",
                               "<title>A &amp; B &lt;&gt; &quot;&apos; &#75;&#x69;&#X76;o</title>",
                               "A & B <> \"' Kivo"},
                      TitleRow{"NamedReferencesOfHtml", "<title>&copy; &auml; &bogus; & &#x;</title>",
                               "\xc2\xa9 \xc3\xa4 &bogus; & &#x;"},
                      TitleRow{"NonBreakingSpaceKept", "<title>a&nbsp;b</title>",
                               "a\xc2\xa0"
                               "b"},
                      TitleRow{"ReferencesThatAreNoCharacters", "<title>&#0;&#xD800;&#99999999999;</title>",
                               "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
                      TitleRow{"TagsInTheTitleAreText", "<title>a <b>b</b></title>", "a <b>b</b>"},
                      TitleRow{"OnlyTheFirstTitle", "<title>One</title><title>Two</title>", "One"},
                      TitleRow{"TitleInTheBodyCounts", "<body><p>x</p><title>Late</title>", "Late"},
                      TitleRow{"TitleOfAPictureIsNone", "<svg><title>Icon</title></svg><title>News</title>", "News"},
                      TitleRow{"UnclosedTitleRunsToTheEnd", "<title>Open to the end ", "Open to the end"},
                      TitleRow{"LongerTagNamesAreNoTitle", "<titles>No</titles><titlebar>", ""},
                      TitleRow{"NoTitle", "<html><body>News</body></html>", ""}, TitleRow{"TagCutShort", "<title", ""},
                      TitleRow{"EmptyPage", "", ""}, TitleRow{"EmptyTitle", "<title></title>", ""},
                      TitleRow{"EndsAtANulByte", std::string("<title>Kivo\0 News</title>", 25), "Kivo"}),
    testsupport::RowName());

// The first div covers x 20 to 179 and y 10 to 39. The second starts after the 10px bottom margin
// and covers y 50 to 59. Half-opaque blue premultiplied gives 255 × 0.5 → 0x7F for both blue and
// alpha. Rows from 60 to 99 belong to the panel but have no box, so they stay transparent.
TEST(HtmlPage, IsDrawnWhereItsBoxesAreAndTransparentElsewhere) {
    const HtmlPage page = layout("<body style='margin:0'>"
                                 "<div style='margin:10px 20px; height:30px; background:#ff0000'></div>"
                                 "<div style='height:10px; background:rgba(0, 0, 255, 0.5)'></div>");
    ASSERT_EQ(page.width, 200);
    // As high as the panel at least.
    ASSERT_EQ(page.height, 100);
    ASSERT_EQ(page.rgba.size(), 200u * 100 * 4);
    EXPECT_EQ(pixel(page, 20, 10), 0xFF0000FFu);
    EXPECT_EQ(pixel(page, 179, 39), 0xFF0000FFu);
    EXPECT_EQ(pixel(page, 19, 10), 0u);
    EXPECT_EQ(pixel(page, 20, 9), 0u);
    // Premultiplied: half of blue at half opacity.
    EXPECT_EQ(pixel(page, 100, 55), 0x00007F7Fu);
    EXPECT_EQ(pixel(page, 100, 99), 0u);
}

TEST(HtmlPage, TheRootsBackgroundFillsThePanelAndALongPageIsCut) {
    // The root's background covers the whole panel, even where no content lies.
    const HtmlPage shortPage = layout("<html style='background:#00ff00'><p>Kivo</p>");
    EXPECT_EQ(pixel(shortPage, 0, 0), 0x00FF00FFu);
    EXPECT_EQ(pixel(shortPage, 199, 99), 0x00FF00FFu);

    // 5000 pixels of content are cut at MAX_HEIGHT.
    const HtmlPage longPage = layout("<div style='height:5000px'></div>");
    EXPECT_EQ(longPage.height, HtmlPage::MAX_HEIGHT);

    // Drawn no further than a smaller budget, even for a taller panel.
    pf::HtmlBudgets budgets;
    // A height budget of 300 caps the drawing both for content taller than it and for a 1000-high
    // panel, so the budget wins over the panel's height.
    budgets.height = 300;
    EXPECT_EQ(pf::layoutHtml("<div style='height:5000px'></div>", PAGE_URL, 200, 100, nullptr, budgets).height, 300);
    EXPECT_EQ(pf::layoutHtml("<p>x</p>", PAGE_URL, 200, 1000, nullptr, budgets).height, 300);
}

TEST(HtmlPage, TextIsDrawnInItsLine) {
    const HtmlPage page = layout("<body style='margin:0'><p style='margin:0; color:#000'>Kivo News</p>");
    // Counts pixels with non-zero alpha: all must lie in the first 20 rows, the single line of
    // text, and more than 50 rule out an empty drawing.
    int inked = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (pixel(page, x, y) & 0xFF) {
                ++inked;
                EXPECT_LT(y, 20) << "below the first line";
            }
    EXPECT_GT(inked, 50);
}

TEST(HtmlPage, LinksAreEveryBoxOfEachLinkWithAnAddressMadeAbsolute) {
    // The block link fills the 200-wide panel and its 30px height. The paragraph is 60px wide, so
    // its link wraps into several boxes, each inside the column with one pixel of leeway. The last
    // link is already absolute, is kept as written, and lies below the wrapped boxes.
    const HtmlPage page = layout("<body style='margin:0'>"
                                 "<a href='more.html' style='display:block; height:30px'>More</a>"
                                 "<a>no address</a>"
                                 "<p style='margin:0; width:60px'><a href='/a/b?c#d'>one two three four</a></p>"
                                 "<a href='http://example.com/x' style='display:block'>Out</a>",
                                 200, 100);
    // At least four: the block link, two or more wrapped boxes and the last link.
    ASSERT_GE(page.links.size(), 4u);
    const HtmlPage::Link& block = page.links.front();
    EXPECT_STREQ(block.url.c_str(), "http://127.0.0.1:8480/news/more.html");
    EXPECT_EQ(block.x, 0);
    EXPECT_EQ(block.y, 0);
    EXPECT_EQ(block.width, 200);
    EXPECT_EQ(block.height, 30);
    // An inline link that wraps has a box on each of its lines, one below the other.
    std::vector<HtmlPage::Link> wrapped;
    for (const HtmlPage::Link& link : page.links)
        if (std::string(link.url.c_str()) == "http://127.0.0.1:8480/a/b?c#d")
            wrapped.push_back(link);
    ASSERT_GE(wrapped.size(), 2u);
    EXPECT_GE(wrapped[0].y, 30);
    EXPECT_GT(wrapped[1].y, wrapped[0].y);
    EXPECT_LE(wrapped[0].x + wrapped[0].width, 61);
    EXPECT_STREQ(page.links.back().url.c_str(), "http://example.com/x");
    EXPECT_GT(page.links.back().y, wrapped.back().y);
}

TEST(HtmlPage, TheBaseElementSetsWhereAddressesStart) {
    // The base href replaces PAGE_URL for resolving today.html.
    const HtmlPage page = layout("<base href='http://example.com/news/'><a href='today.html'>Today</a>");
    ASSERT_FALSE(page.links.empty());
    EXPECT_STREQ(page.links[0].url.c_str(), "http://example.com/news/today.html");
}

// The source of a page's pictures, asked once for all of them: a picture
// for each address, made by picture (false for none).
pf::HtmlImageSource eachPicture(const std::function<bool(const lang::String&, HtmlImage&)>& picture) {
    // A false answer resets the slot to an empty HtmlImage, dropping anything picture wrote before
    // failing, so the result holds one image per address in the same order.
    return [picture](const std::vector<lang::String>& urls) {
        std::vector<HtmlImage> images(urls.size());
        for (size_t i = 0; i < urls.size(); ++i)
            if (!picture(urls[i], images[i]))
                images[i] = HtmlImage();
        return images;
    };
}

TEST(HtmlPage, ImagesComeFromTheSourceOnceEachAndAreDrawnScaled) {
    std::map<std::string, int> asked;
    // The 2 by 1 picture is drawn at 20 by 10, red at x 0 to 9 and blue at x 10 to 19; the second
    // copy covers y 10 to 19. pic.png is used three times yet asked for once. The background keeps
    // the 2 by 1 size along y 30 only: x 0 red, x 3 blue since 3 mod 2 = 1, y 31 transparent.
    const auto source = eachPicture([&asked](const lang::String& url, HtmlImage& image) {
        ++asked[url.c_str()];
        if (std::string(url.c_str()).find("missing") != std::string::npos)
            return false;
        // Red on the left, blue on the right.
        image.width = 2;
        image.height = 1;
        image.rgba = {255, 0, 0, 255, 0, 0, 255, 255};
        return true;
    });
    const HtmlPage page = layout("<body style='margin:0'>"
                                 "<img src='pic.png' width='20' height='10' style='display:block'>"
                                 "<img src='pic.png' width='20' height='10' style='display:block'>"
                                 "<img src='missing.png' width='20' height='10' style='display:block'>"
                                 "<div style='height:10px; background:url(pic.png) repeat-x'></div>",
                                 200, 100, source);
    // Addresses arrive absolute and once each, the refused one included.
    EXPECT_EQ(asked, (std::map<std::string, int>{{"http://127.0.0.1:8480/news/missing.png", 1},
                                                 {"http://127.0.0.1:8480/news/pic.png", 1}}));
    EXPECT_EQ(pixel(page, 2, 5), 0xFF0000FFu);
    EXPECT_EQ(pixel(page, 17, 15), 0x0000FFFFu);
    EXPECT_EQ(pixel(page, 10, 25), 0u) << "a missing image shows nothing";
    // The background's row, repeated across at the image's own size.
    EXPECT_EQ(pixel(page, 0, 30), 0xFF0000FFu);
    EXPECT_EQ(pixel(page, 3, 30), 0x0000FFFFu);
    EXPECT_EQ(pixel(page, 0, 31), 0u);
}

// One img case whose picture is drawn or left out: the box it keeps, and whether anything is inked
// in that box.
struct LeftOutRow {
    const char* name;
    // The img element's attributes beside its address.
    std::string attributes;
    // What the source gives: rows of red, its size only, or nothing.
    enum { SHOWN, SIZE_ONLY, NONE } picture;
    // The right edge no ink may pass.
    int boxWidth;
    // -1: the height of one line of text.
    int boxHeight;
    // Whether any pixel above the bar has alpha.
    bool inked;
};

class LeftOutPicture : public ::testing::TestWithParam<LeftOutRow> {};

// The picture's box, then a blue bar as wide as the page.
TEST_P(LeftOutPicture, KeepsItsBoxAndShowsItsAltText) {
    const LeftOutRow& row = GetParam();
    const HtmlPage page = layout("<body style='margin:0; color:#000'><img src='pic.png' " + row.attributes +
                                     " style='display:block'><div style='height:10px; background:#0000ff'></div>",
                                 200, 100, eachPicture([&row](const lang::String&, HtmlImage& image) {
                                     image.width = 40;
                                     image.height = 20;
                                     if (row.picture == LeftOutRow::SHOWN)
                                         image.rgba = std::vector<std::uint8_t>(40 * 20 * 4, 0xFF);
                                     return row.picture != LeftOutRow::NONE;
                                 }));
    // The image is a block directly above the bar, so the first row whose right-most pixel is
    // opaque blue equals the image box's height; with no box the bar starts at row 0.
    int bar = 0;
    while (bar < page.height && pixel(page, 199, bar) != 0x0000FFFFu)
        ++bar;
    if (row.boxHeight >= 0) {
        EXPECT_EQ(bar, row.boxHeight);
    } else {
        EXPECT_GE(bar, 12) << "a line of text";
        EXPECT_LE(bar, 30);
    }
    int inked = 0;
    int inkedRight = 0;
    // Only rows above the bar are scanned, so inkedRight is the right edge of what the image box
    // drew.
    for (int y = 0; y < bar; ++y)
        for (int x = 0; x < page.width; ++x)
            if (pixel(page, x, y) & 0xFF) {
                ++inked;
                inkedRight = std::max(inkedRight, x + 1);
            }
    EXPECT_EQ(inked > 0, row.inked);
    EXPECT_LE(inkedRight, row.boxWidth) << "drawn outside its box";
}

// SIZE_ONLY answers true with a 40 by 20 size and no pixels, so the box takes that size and the
// alt text shows. Without any size the box spans the 200-wide panel and is one line high. Without
// alt text the box keeps its size and draws nothing; with nothing it has no size at all.
INSTANTIATE_TEST_SUITE_P(
    Pictures, LeftOutPicture,
    ::testing::Values(
        LeftOutRow{"Shown", "width=60 height=30 alt='Kivo News'", LeftOutRow::SHOWN, 60, 30, true},
        LeftOutRow{"SizedByThePage", "width=60 height=30 alt='Kivo News'", LeftOutRow::NONE, 60, 30, true},
        LeftOutRow{"SizedByItsFile", "alt='Kivo News'", LeftOutRow::SIZE_ONLY, 40, 20, true},
        LeftOutRow{"AltTextCutToTheBox", "width=8 height=30 alt='Kivo News'", LeftOutRow::NONE, 8, 30, true},
        LeftOutRow{"WithoutASize", "alt='Kivo News'", LeftOutRow::NONE, 200, -1, true},
        LeftOutRow{"WithoutAltText", "width=60 height=30", LeftOutRow::NONE, 60, 30, false},
        LeftOutRow{"WithoutAnything", "", LeftOutRow::NONE, 0, 0, false}),
    testsupport::RowName());

// Alt text of 60 characters in a column 100 pixels wide: its box is no
// wider than the column, and the text is cut at the box's edge.
TEST(HtmlPage, AltTextWiderThanItsColumnStaysInsideIt) {
    std::string alt;
    for (int i = 0; i < 6; ++i)
        alt += "Kivo News ";
    const HtmlPage page = layout(
        "<body style='margin:0; color:#000'><div style='width:100px'><img src='pic.png' alt='" + alt + "'></div>", 200,
        100, eachPicture([](const lang::String&, HtmlImage&) { return false; }));
    // The right edge of ink between 51 and 100 shows text was drawn and cut at the 100-pixel
    // column.
    int inkedRight = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (pixel(page, x, y) & 0xFF)
                inkedRight = std::max(inkedRight, x + 1);
    EXPECT_GT(inkedRight, 50) << "the text is drawn";
    EXPECT_LE(inkedRight, 100) << "drawn past its column";
}

// Spans past the cap of columns (1000) count whole: 1,500 rows of 2 pixels.
TEST(HtmlPage, ACellSpanningRowsIsAsTallAsTheyAre) {
    // rowspan 1500 on the first cell against 1500 rows of one 2px cell each gives 3000 pixels, and
    // the blue cell must reach the last row, 2999.
    const HtmlPage page = layout("<body style='margin:0'><table style='border-spacing:0'>"
                                 "<tr><td rowspan=1500 style='padding:0; width:10px; background:#0000ff'></td>"
                                 "<td style='padding:0; height:2px'></td>" +
                                     repeated("<tr><td style='padding:0; height:2px'></td>", 1499) + "</table>",
                                 200, 100);
    ASSERT_EQ(page.height, 3000);
    EXPECT_EQ(pixel(page, 5, 0), 0x0000FFFFu);
    EXPECT_EQ(pixel(page, 5, 2999), 0x0000FFFFu);
}

TEST(HtmlPage, OnlySoManyImagesAreAskedFor) {
    int asked = 0;
    std::string html;
    // MAX_IMAGES + 5 distinct addresses; the source is called once per address, so the count shows
    // how many were passed on.
    for (int i = 0; i < HtmlPage::MAX_IMAGES + 5; ++i)
        html += "<img src='" + std::to_string(i) + ".png'>";
    // The comma operator counts the call and answers false, so no image is made.
    layout(html, 200, 100, eachPicture([&asked](const lang::String&, HtmlImage&) { return ++asked, false; }));
    EXPECT_EQ(asked, HtmlPage::MAX_IMAGES);
}

TEST(HtmlPage, LinkBoxesOfAnySizeAreKeptToThePage) {
    // Paddings and borders whose sums pass what an int holds.
    const HtmlPage page =
        layout("<a href='a' style='display:block; padding-right:2000000000px; border-right:"
               "2000000000px solid; padding-bottom:2000000000px; border-bottom:2000000000px solid'>x</a>");
    // Four values of 2e9 sum to 8e9, past the 2147483647 an int holds; every link box must still
    // be non-empty and lie inside the page.
    ASSERT_FALSE(page.links.empty());
    for (const HtmlPage::Link& link : page.links) {
        EXPECT_GE(link.x, 0);
        EXPECT_GE(link.y, 0);
        EXPECT_GT(link.width, 0);
        EXPECT_GT(link.height, 0);
        EXPECT_LE(link.x + link.width, page.width);
        EXPECT_LE(link.y + link.height, page.height);
    }
}

TEST(HtmlPage, PicturesAreAskedForOnceBeforeTheLayoutWithoutItsLock) {
    int calls = 0;
    bool lockFree = false;
    // The img and the background come in one call with both addresses. A successful try_lock shows
    // the layout lock is free during the call, and it is released again at once.
    layout("<img src='a.png'><div style='background:url(b.png)'>x</div>", 200, 100,
           [&](const std::vector<lang::String>& urls) {
               ++calls;
               lockFree = pf::pageLayoutLock().try_lock();
               if (lockFree)
                   pf::pageLayoutLock().unlock();
               EXPECT_EQ(urls.size(), 2u);
               return std::vector<HtmlImage>(urls.size());
           });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(lockFree);
}

TEST(HtmlPage, ThePanelsSizeIsKeptWithinItsLimits) {
    // A zero width is raised to 1 and an over-wide one cut to MAX_WIDTH; a negative height is
    // accepted.
    EXPECT_EQ(layout("<p>x</p>", 0, -5).width, 1);
    EXPECT_EQ(layout("<p>x</p>", 100000, 10).width, HtmlPage::MAX_WIDTH);
}

// One hostile page and the part of the message expected when it is refused.
struct HostileRow {
    const char* name;
    std::string page;
    // Part of the message, or empty for a page that must lay out.
    std::string refusal;
};

class HostilePage : public ::testing::TestWithParam<HostileRow> {};

// Every limit ends the work early: the refused rows come back in a fraction
// of a second, where litehtml, gumbo or Pango alone would take minutes or
// all the memory.
TEST_P(HostilePage, IsRefusedByItsLimitOrLaidOut) {
    // An empty refusal means the page must lay out without throwing; otherwise the thrown message
    // must contain the refusal.
    const HostileRow& row = GetParam();
    if (row.refusal.empty()) {
        EXPECT_NO_THROW(layout(row.page, 300, 200));
        return;
    }
    EXPECT_THAT(thrownMessage([&] { layout(row.page, 300, 200); }), ::testing::HasSubstr(row.refusal));
}

// Distinct formatting elements that the parser opens again in every paragraph.
std::string reopenedFormatting(int kinds, int paragraphs) {
    // Each b has its own id, so the formatting elements stay distinct, and each new paragraph
    // opens all of them again: 100 kinds in 100 paragraphs approach 10000 elements, past 8192.
    std::string html = "<p>";
    for (int i = 0; i < kinds; ++i)
        html += "<b id=" + std::to_string(i) + ">";
    return html + repeated("<p>x", paragraphs);
}

// Text in count faces, one size each.
std::string manyFaces(int count) {
    // Sizes 1 to count pixels, so each span needs a face of its own.
    std::string html;
    for (int i = 1; i <= count; ++i)
        html += "<span style='font-size:" + std::to_string(i) + "px'>x</span>";
    return html;
}

// count selectors of the form .cN p; 600 of them against 4000 paragraphs make 2.4 million selector
// tests.
std::string selectors(int count) {
    std::string css;
    for (int i = 0; i < count; ++i)
        css += ".c" + std::to_string(i) + " p{color:red}";
    return css;
}

// Most limits are hit one step past their value: MAX_BYTES + 1 bytes, or MAX_TEXT_PIECES / 2 + 1
// words, each with a space. 200 layers of 300 × 4096 pixels come to about 246 million pixels to
// draw. Table cells count with their spans, and a span past 1000 counts as 1000. So 262 rows of
// 1000 make 262000, under 262144, and lay out. 263 rows make 263000 and are refused, also when
// written +1000 or set on styled cells. Broken markup, stray bytes, huge sizes and a 200000-byte
// word must lay out.
INSTANTIATE_TEST_SUITE_P(
    Pages, HostilePage,
    ::testing::Values(
        HostileRow{"TooLarge", std::string(HtmlPage::MAX_BYTES + 1, 'a'), "larger than 262144 bytes"},
        HostileRow{"TooManyTags", repeated("<i>", HtmlPage::MAX_TAGS + 1), "more than 8192 tags"},
        HostileRow{"NestedTooDeep", repeated("<div>", HtmlPage::MAX_DEPTH), "nested deeper than 128"},
        HostileRow{"ElementsOpenedAgainAndAgain", reopenedFormatting(100, 100), "more than 8192 elements"},
        HostileRow{"ParserMemoryRunsOut", reopenedFormatting(4000, 4000), "bytes to parse"},
        HostileRow{"TooManyWords", repeated("a ", HtmlPage::MAX_TEXT_PIECES / 2 + 1), "words and spaces"},
        HostileRow{"WhiteSpaceBetweenTags", "<div>" + std::string(HtmlPage::MAX_TEXT_PIECES + 1, ' ') + "</div>",
                   "words and spaces"},
        HostileRow{"TooMuchStyle", "<style>" + std::string(HtmlPage::MAX_STYLE_BYTES + 1, ' ') + "</style>",
                   "bytes of style"},
        HostileRow{"StyleNestedTooDeep", "<style>" + repeated("@media screen{", 40) + "</style>", "braces"},
        HostileRow{"ManyFaces", manyFaces(HtmlPage::MAX_FACES + 1), "more than 32 faces"},
        HostileRow{"TablesInTables", repeated("<table><tr><td>", 20) + "x y", "steps to lay out"},
        HostileRow{"FloatsInFloats", repeated("<div style='float:left'>a b <div style='float:right'>", 25) + "x y",
                   "steps to lay out"},
        HostileRow{"SelectorsTimesElements", "<style>" + selectors(600) + "</style>" + repeated("<p>a", 4000),
                   "selector tests"},
        HostileRow{"PaintedOverAndOver",
                   "<div style='height:4096px'></div>" +
                       repeated("<div style='position:absolute; left:0; top:0; width:300px; height:4096px; "
                                "background:rgba(0, 0, 0, 0.1)'></div>",
                                200),
                   "pixels to draw"},
        HostileRow{"HugeTable", "<table>" + repeated("<tr>" + repeated("<td>a", 60), 60) + "</table>", ""},
        HostileRow{"SpansOfEveryCellAtMost",
                   "<table>" + repeated("<tr>" + repeated("<td colspan=65535 rowspan=65535>x", 20), 20) + "</table>",
                   "more than 262144 table cells"},
        HostileRow{"SpansCountedAsAThousandColumns",
                   "<table>" + repeated("<tr><td colspan=99999999999999999999>x", 262) + "</table>", ""},
        HostileRow{"OneRowPastTheCells", "<table>" + repeated("<tr><td colspan=1000>x", 263) + "</table>",
                   "more than 262144 table cells"},
        HostileRow{"SpansWithTheirSign", "<table>" + repeated("<tr><td colspan=+1000>x", 263) + "</table>",
                   "more than 262144 table cells"},
        HostileRow{
            "CellsOfStyledBoxes",
            repeated("<div style='display:table-row'><div style='display:table-cell' colspan=1000>x</div></div>", 263),
            "more than 262144 table cells"},
        HostileRow{"SpannedRowsPlacedUnderASpan",
                   "<table><tr><td rowspan=65534 colspan=60>x" + repeated("<tr><td>y", 4000) + "</table>",
                   "steps to lay out"},
        HostileRow{"BrokenMarkup", "<p><b><i>x</p></b><table><td><tr><div></table></i><<a href='>x</a", ""},
        HostileRow{"StrayEndTagsAndBytes", repeated("</div></p></table>", 500) + "\xff\xfe\x01\x02<\x80>", ""},
        HostileRow{"HugeFontsAndBoxes",
                   "<p style='font-size:99999px'>x</p><div style='width:99999999px; height:99999999px; "
                   "border:99999px solid red; border-radius:99999999px'></div>",
                   ""},
        HostileRow{"OneLongWord", std::string(200000, 'x'), ""}),
    testsupport::RowName());

} // namespace

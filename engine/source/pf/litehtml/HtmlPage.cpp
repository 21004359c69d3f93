/*
 * Lays an HTML page out at a given size and returns what was drawn, its title and its link areas,
 * or throws lang::Exception when the page runs past a limit. The text is first checked by
 * scanHtml, then parsed by litehtml twice through PageContainer. The first parse, with no size and
 * no pictures, only learns which pictures the page asks for, and those are fetched before the
 * layout lock is taken. The second parse, under pageLayoutLock, styles, renders and draws the page
 * with those pictures. The budgets are checked after each stage, and links are collected last from
 * the laid-out tree.
 */
#include "HtmlPage.h"

#include "HtmlScan.h"
#include "PageContainer.h"
#include "PageFonts.h"

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

namespace pf {

namespace {

// How HTML's elements look before a page styles them.
const char* const BROWSER_STYLE = R"(
html, address, blockquote, body, center, dd, details, div, dl, dt, fieldset, figcaption, figure, footer, form,
h1, h2, h3, h4, h5, h6, header, hr, legend, main, menu, nav, ol, p, pre, section, article, aside, summary, ul {
  display: block;
}
head, link, meta, script, style, title, base, template, noscript, [hidden] { display: none; }
img { display: inline-block; }
li { display: list-item; }
table { display: table; border-spacing: 2px; }
caption { display: table-caption; text-align: center; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; }
col { display: table-column; }
colgroup { display: table-column-group; }
td, th { display: table-cell; padding: 1px; }
th { font-weight: bold; text-align: center; }
body { margin: 8px; }
p, dl, pre { margin: 1em 0; }
blockquote, figure { margin: 1em 40px; }
h1 { font-size: 2em; margin: 0.67em 0; }
h2 { font-size: 1.5em; margin: 0.83em 0; }
h3 { font-size: 1.17em; margin: 1em 0; }
h4 { margin: 1.33em 0; }
h5 { font-size: 0.83em; margin: 1.67em 0; }
h6 { font-size: 0.67em; margin: 2.33em 0; }
h1, h2, h3, h4, h5, h6, b, strong { font-weight: bold; }
i, em, cite, var, dfn, address { font-style: italic; }
u, ins, a[href] { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
a[href] { color: #0000ee; }
ul, ol, menu { margin: 1em 0; padding-left: 40px; }
ul, menu { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; margin: 0; }
dd { margin-left: 40px; }
pre, code, kbd, samp, tt { font-family: monospace; }
pre { white-space: pre; }
small, sub, sup { font-size: smaller; }
big { font-size: larger; }
sub { vertical-align: sub; }
sup { vertical-align: super; }
center { text-align: center; }
hr { border: 1px inset #808080; margin: 0.5em auto; }
)";

// Built on first use and never deleted. The function-local static makes the first call the only
// one that loads the stylesheet, even with threads racing, and both parses of every page share the
// result.
litehtml::context& browserStyle() {
    static litehtml::context* const context = [] {
        litehtml::context* c = new litehtml::context;
        c->load_master_stylesheet(BROWSER_STYLE);
        return c;
    }();
    return *context;
}

// Every box of every link with an address, in document order.
void collectLinks(const litehtml::element::ptr& root, const PageContainer& container, HtmlPage& page) {
    // An explicit stack instead of recursion, so that a deeply nested page cannot exhaust the call
    // stack. Children are pushed last to first, so they pop in document order.
    std::vector<litehtml::element::ptr> stack = {root};
    while (!stack.empty()) {
        const litehtml::element::ptr element = stack.back();
        stack.pop_back();
        const char* href = std::strcmp(element->get_tagName(), "a") == 0 ? element->get_attr("href") : nullptr;
        if (href && *href) {
            litehtml::position::vector boxes;
            litehtml::position origin;
            // Inline boxes are not placed in page coordinates, so the offset of the nearest
            // ancestor that is not inline is added to them. If every ancestor is inline, origin
            // keeps its constructed value.
            if (element->get_display() == litehtml::display_inline) {
                // An inline link's boxes are on the lines of the block it is in.
                element->get_inline_boxes(boxes);
                litehtml::element::ptr block = element->parent();
                while (block && block->get_display() == litehtml::display_inline)
                    block = block->parent();
                if (block)
                    origin = block->get_placement();
            } else {
                // The placement covers only the content box, so padding and border are added on
                // each side to give the border box. Example: with x 100, padding-left 4 and
                // border-left 1, left is 5 and the box starts at 95.
                const litehtml::position placed = element->get_placement();
                const long long left = static_cast<long long>(element->padding_left()) + element->border_left();
                const long long top = static_cast<long long>(element->padding_top()) + element->border_top();
                const long long width = left + placed.width + element->padding_right() + element->border_right();
                const long long height = top + placed.height + element->padding_bottom() + element->border_bottom();
                // The values are clamped so that the casts to int hold, with room left for the
                // origin and width to be added later.
                const long long most = std::numeric_limits<int>::max() / 4;
                const auto bounded = [most](long long v) { return static_cast<int>(std::clamp(v, -most, most)); };
                boxes.push_back(litehtml::position(bounded(placed.x - left), bounded(placed.y - top), bounded(width),
                                                   bounded(height)));
            }
            const lang::String url(container.absolute(href).c_str());
            for (const litehtml::position& box : boxes) {
                // A page's sizes may be anything an int holds: summed wider and
                // kept to the page.
                const long long left = std::clamp<long long>(static_cast<long long>(origin.x) + box.x, 0, page.width);
                const long long top = std::clamp<long long>(static_cast<long long>(origin.y) + box.y, 0, page.height);
                const long long right =
                    std::clamp<long long>(static_cast<long long>(origin.x) + box.x + box.width, 0, page.width);
                const long long bottom =
                    std::clamp<long long>(static_cast<long long>(origin.y) + box.y + box.height, 0, page.height);
                if (right > left && bottom > top)
                    page.links.push_back(HtmlPage::Link{static_cast<int>(left), static_cast<int>(top),
                                                        static_cast<int>(right - left), static_cast<int>(bottom - top),
                                                        url});
            }
        }
        // Children are pushed in reverse so that the first child is visited next.
        for (size_t i = element->get_children_count(); i-- > 0;)
            stack.push_back(element->get_child(static_cast<int>(i)));
    }
}

// Refuses a page whose styling or tables ran past their budgets.
void checkStyled(const PageContainer& container) {
    // The budgets are checked in a fixed order: style, table cells, layout. Only the first one
    // that is spent is reported.
    if (container.budgets().style.spent())
        lang::throwError(lang::Exception(
            lang::Format("Page takes more than {0,d} selector tests to style", HtmlPage::MAX_STYLE_WORK)));
    if (container.budgets().tableCells.spent())
        lang::throwError(lang::Exception(
            lang::Format("Page with more than {0,d} table cells", static_cast<int>(HtmlPage::MAX_TABLE_CELLS))));
    if (container.budgets().layout.spent())
        lang::throwError(
            lang::Exception(lang::Format("Page takes more than {0,d} steps to lay out", HtmlPage::MAX_LAYOUT_WORK)));
}

} // namespace

// The page must pass the scan, both parses, the render and the draw within its budgets. Otherwise
// the first limit it breaks is thrown, and no page is returned.
HtmlPage layoutHtml(const std::string& html, const lang::String& url, int width, int height,
                    const HtmlImageSource& images, const HtmlBudgets& budgets) {
    // litehtml reads up to the first NUL: the scan sees no more than it.
    const std::string text = html.substr(0, html.find('\0'));
    // The scan throws before litehtml is given any text, so oversized or overly deep pages never
    // reach it.
    const HtmlScan scan = scanHtml(text);
    // drawnHeight is the tallest page that will be drawn. The panel height is kept between 1 and
    // drawnHeight. Example: with budgets.height 300 and height 500, height becomes 300.
    const int drawnHeight = std::clamp(budgets.height, 1, HtmlPage::MAX_HEIGHT);
    width = std::clamp(width, 1, HtmlPage::MAX_WIDTH);
    height = std::clamp(height, 1, drawnHeight);

    // The pictures are found without fonts, and fetched, before the lock:
    // a slow picture holds no other page.
    std::map<std::string, HtmlImage> pictures;
    {
        // This container is used only to collect picturesAsked. Its document is dropped when the
        // block ends.
        PageContainer finder(url, budgets);
        litehtml::document::createFromUTF8(text.c_str(), &finder, &browserStyle());
        // Checking the budgets here refuses a costly page before any picture is fetched for it.
        checkStyled(finder);
        std::vector<lang::String> urls;
        for (const std::string& asked : finder.picturesAsked())
            urls.push_back(lang::String(asked.c_str()));
        std::vector<HtmlImage> got;
        // The callback is skipped when it is empty or when no picture was asked for.
        if (images && !urls.empty())
            got = images(urls);
        // Replies are matched to requests by index. Any request with no reply gets an empty
        // HtmlImage. Example: if 3 pictures are asked for and 2 come back, the third maps to
        // HtmlImage().
        for (size_t i = 0; i < urls.size(); ++i)
            pictures[finder.picturesAsked()[i]] = i < got.size() ? std::move(got[i]) : HtmlImage();
    }

    // The lock is held from here to the return, covering the second parse, the render, the draw
    // and link collection.
    std::lock_guard<std::mutex> lock(pageLayoutLock());
    PageContainer container(url, width, height, budgets, pictures);
    const litehtml::document::ptr document =
        litehtml::document::createFromUTF8(text.c_str(), &container, &browserStyle());
    checkStyled(container);
    if (container.tooManyFaces())
        lang::throwError(lang::Exception(lang::Format("Page with more than {0,d} faces", HtmlPage::MAX_FACES)));
    // The layout budget is checked again after rendering because rendering can spend more of it
    // than styling did.
    document->render(width);
    if (container.budgets().layout.spent())
        lang::throwError(
            lang::Exception(lang::Format("Page takes more than {0,d} steps to lay out", HtmlPage::MAX_LAYOUT_WORK)));

    HtmlPage page;
    page.title = scan.title;
    page.width = width;
    // At least the panel's height, so that the root's background fills it.
    page.height = std::clamp(document->height(), height, drawnHeight);
    container.draw(*document, page);
    // The paint budget can only be judged after the draw, so a page that is too costly is refused
    // after all the work of drawing it.
    if (container.budgets().paint.spent())
        lang::throwError(
            lang::Exception(lang::Format("Page takes more than {0,d} pixels to draw", HtmlPage::MAX_PAINT)));
    // This must come after page.width and page.height are set, because link boxes are clamped to
    // them.
    collectLinks(document->root(), container, page);
    return page;
}

} // namespace pf

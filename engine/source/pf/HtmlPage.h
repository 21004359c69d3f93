#pragma once

#include <lang/String.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pf {

// A web page as a panel shows it: laid out for the panel's size and drawn,
// with its title and the places of its links. Made on a load's thread, then
// only read.
struct HtmlPage {
    // What a page may take. A page past any of them is refused whole, since a
    // page cut anywhere could show something its author never meant.
    static constexpr int MAX_BYTES = 256 * 1024;
    // Tags ('<') in the page: the parser's own work grows with their square.
    static constexpr int MAX_TAGS = 8192;
    // Memory the parser may take for the tree of a page.
    static constexpr int MAX_PARSE_BYTES = 32 * 1024 * 1024;
    static constexpr int MAX_DEPTH = 128;
    static constexpr int MAX_ELEMENTS = 8192;
    // Words and white-space characters of the text: each is a box to lay out.
    static constexpr int MAX_TEXT_PIECES = 32768;
    // The text of the page's style elements, and how deep its braces go.
    static constexpr int MAX_STYLE_BYTES = 64 * 1024;
    static constexpr int MAX_STYLE_NESTING = 32;
    // Selector tests while styling, and boxes laid out (each counted with its
    // children), in all.
    static constexpr int MAX_STYLE_WORK = 2000000;
    static constexpr int MAX_LAYOUT_WORK = 2000000;
    // Pixels painted in all, backgrounds, borders and text counted by their
    // boxes on the page: sixteen times the largest page.
    static constexpr long MAX_PAINT = 16L * 2048 * 4096;
    // Spans of a table cell, as HTML caps them; larger values count as these.
    static constexpr int MAX_COLSPAN = 1000;
    static constexpr int MAX_ROWSPAN = 65534;
    // Cells of the grids of a page's tables in all, spans filled out (rows
    // times columns of each): litehtml keeps and walks every one of them.
    static constexpr long MAX_TABLE_CELLS = 262144;
    // Images of a page (distinct addresses; more show as missing), each PNG
    // file at most this large and this wide and high.
    static constexpr int MAX_IMAGES = 16;
    static constexpr int MAX_IMAGE_BYTES = 1024 * 1024;
    static constexpr int MAX_IMAGE_SIDE = 2048;
    // How long a page's pictures may take in all, in milliseconds; those not
    // there by then show as missing.
    static constexpr int MAX_IMAGE_WAIT_MS = 5000;
    // Decoded pixels (four bytes each) the pictures of a page may hold in
    // all: four of the largest. Those past it show as missing, as late ones
    // do. The pictures of all pages in the process hold no more together: a
    // page's pictures wait for those of older pages to go, and are left out
    // where a younger page's hold the room.
    static constexpr long MAX_IMAGE_PIXEL_BYTES = 64L * 1024 * 1024;
    // Threads decoding the pictures of all pages at once.
    static constexpr int MAX_IMAGE_THREADS = 4;
    // Threads downloading them, apart from the decoders since they only wait:
    // all of a page's pictures at once, and at most this many of them from
    // one host (name and port), as browsers keep to. Each page loading has
    // its own, so no page waits for another's slow hosts.
    static constexpr int MAX_IMAGE_DOWNLOADS = MAX_IMAGES;
    static constexpr int MAX_HOST_DOWNLOADS = 6;
    // Faces (family, size, weight and slant) of a page, each costing Pango a
    // few milliseconds to set up; fonts are drawn no larger than this.
    static constexpr int MAX_FACES = 32;
    static constexpr int MAX_FONT_PIXELS = 200;
    // The widest page laid out, and the pixels drawn of a longer one (the
    // rest of it is cut off).
    static constexpr int MAX_WIDTH = 2048;
    static constexpr int MAX_HEIGHT = 4096;

    // A box of a link, in the page's pixels, with the link's absolute address.
    struct Link {
        int x;
        int y;
        int width;
        int height;
        lang::String url;
    };

    // As a script reads document.title.
    lang::String title;
    int width = 0;
    int height = 0;
    // Premultiplied RGBA rows, top first; transparent where the page draws nothing.
    std::vector<std::uint8_t> rgba;
    // Every box of every link, in the order of the document.
    std::vector<Link> links;
};

// A picture a page shows: straight (not premultiplied) RGBA rows, top first.
// Without rows, a picture left out whose size is known: its box keeps it.
struct HtmlImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// The pictures at the absolute addresses urls, one for each in the same
// order; one without rows cannot be had, and the page shows its alt text
// there, in a box of its size when that is known.
// Called once per page, on the layout's thread, outside pageLayoutLock().
typedef std::function<std::vector<HtmlImage>(const std::vector<lang::String>& urls)> HtmlImageSource;

// The work a page may cause before it is refused: HtmlPage's limits unless
// made smaller (a fuzzer's inputs get less, to be fast).
struct HtmlBudgets {
    long styleWork = HtmlPage::MAX_STYLE_WORK;
    long layoutWork = HtmlPage::MAX_LAYOUT_WORK;
    long paint = HtmlPage::MAX_PAINT;
    long tableCells = HtmlPage::MAX_TABLE_CELLS;
    // The pixels drawn of a longer page, down from its top: within 1 to MAX_HEIGHT.
    int height = HtmlPage::MAX_HEIGHT;
};

// Parses the page (UTF-8; it ends at a NUL byte) as the one at url, asks for
// its pictures, lays it out for a panel of width x height pixels (each kept
// within 1 to MAX_WIDTH or budgets.height) and draws it, at least as high as
// the panel and at most budgets.height. Throws lang::Exception naming the limit a
// page passes. Any thread; the layout itself runs one at a time, the
// pictures are asked for before it.
HtmlPage layoutHtml(const std::string& html, const lang::String& url, int width, int height,
                    const HtmlImageSource& images, const HtmlBudgets& budgets = HtmlBudgets());

} // namespace pf

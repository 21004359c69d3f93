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
    // Images of a page (distinct addresses; more show as missing), each PNG
    // file at most this large and this wide and high.
    static constexpr int MAX_IMAGES = 16;
    static constexpr int MAX_IMAGE_BYTES = 1024 * 1024;
    static constexpr int MAX_IMAGE_SIDE = 2048;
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
struct HtmlImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Fills the image with the picture at an absolute address; false when it
// cannot be had (the page then shows none). Called on the layout's thread.
typedef std::function<bool(const lang::String& url, HtmlImage& image)> HtmlImageSource;

// Parses the page (UTF-8; it ends at a NUL byte) as the one at url, fetches
// its images, lays it out for a panel of width x height pixels (each kept
// within 1 to MAX_WIDTH or MAX_HEIGHT) and draws it, at least as high as the
// panel and at most MAX_HEIGHT. Throws lang::Exception naming
// the limit a page passes. Any thread; one layout runs at a time.
HtmlPage layoutHtml(const std::string& html, const lang::String& url, int width, int height,
                    const HtmlImageSource& images);

} // namespace pf

/*
 * Supplies litehtml with the drawing, measuring, image and element services it needs to lay out
 * and paint one page with Pango and cairo. A page is handled in two passes. The first uses the
 * constructor without pictures: it measures nothing, and load_image only records the image
 * addresses the page asks for. The second gets the fetched pictures, lays text out with Pango
 * faces kept in a process-wide map shared by all pages, and paints through draw into an RGBA
 * buffer. Each paint call first spends page area from a paint budget through paint, and clips from
 * a stack that set_clip and del_clip keep.
 */
#include "PageContainer.h"

#include "HtmlScan.h"
#include "PageFonts.h"

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <litehtml/el_anchor.h>
#include <litehtml/el_base.h>
#include <litehtml/el_body.h>
#include <litehtml/el_break.h>
#include <litehtml/el_div.h>
#include <litehtml/el_font.h>
#include <litehtml/el_image.h>
#include <litehtml/el_link.h>
#include <litehtml/el_para.h>
#include <litehtml/el_table.h>
#include <litehtml/el_td.h>
#include <litehtml/el_title.h>
#include <litehtml/el_tr.h>
#include <litehtml/url.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace pf {

namespace {

const char* const SANS = "DejaVu Sans";
const char* const SERIF = "DejaVu Serif";
const char* const MONO = "DejaVu Sans Mono";
const int DEFAULT_FONT_PIXELS = 16;

// True when part occurs anywhere in text, so "sans" matches "sans-serif" and "dejavu sans".
bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The page family that stands in for a CSS font-family list: the first name
// in it that tells a kind of face, else the sans-serif face.
const char* pageFamily(const char* faceName) {
    // A null name reads as empty, and an empty list finds no kind, so the sans-serif face is used.
    std::string list = faceName ? faceName : "";
    // Only ASCII capitals are lowered; the quotes and spaces around a name stay, which the
    // substring tests below ignore.
    std::transform(list.begin(), list.end(), list.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    size_t start = 0;
    // The test is <= rather than < so that the last name, which has no comma after it, is read
    // too; after it start becomes size + 1 and the loop ends.
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string name = list.substr(start, end - start);
        // The tests run in this order, so "sans-serif" gives sans before the serif test can see
        // it. "Courier New, serif" gives mono from the first name, and "Helvetica Neue" gives
        // sans.
        if (contains(name, "mono") || contains(name, "courier"))
            return MONO;
        if (contains(name, "sans") || contains(name, "arial") || contains(name, "helvetica") ||
            contains(name, "verdana"))
            return SANS;
        if (contains(name, "serif") || contains(name, "times") || contains(name, "georgia"))
            return SERIF;
        start = end + 1;
    }
    return SANS;
}

void setColor(cairo_t* cairo, const litehtml::web_color& color) {
    // litehtml keeps 0 to 255 per channel and cairo takes 0 to 1, so 128 becomes about 0.502.
    cairo_set_source_rgba(cairo, color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0);
}

// A quarter of an ellipse about (cx, cy) from angle a0 to a1, or a corner
// point when a radius is 0.
void corner(cairo_t* cairo, double cx, double cy, double rx, double ry, double a0, double a1) {
    // The two cosines and the two sines add up to the box's corner. For the top-left, angles pi
    // and 1.5 pi give (cx - rx, cy - ry), which with rx = 0 is the edge where the arc would have
    // begun.
    if (rx <= 0 || ry <= 0) {
        cairo_line_to(cairo, cx + std::cos(a0) * rx + std::cos(a1) * rx, cy + std::sin(a0) * ry + std::sin(a1) * ry);
        return;
    }
    // Scaling a unit circle by rx and ry draws the ellipse, and the save and restore keep that
    // scale out of the path's later points and the caller's state.
    cairo_save(cairo);
    cairo_translate(cairo, cx, cy);
    cairo_scale(cairo, rx, ry);
    cairo_arc(cairo, 0, 0, 1, a0, a1);
    cairo_restore(cairo);
}

void roundedBox(cairo_t* cairo, const litehtml::position& box, const litehtml::border_radiuses& radius) {
    const double x = box.x;
    const double y = box.y;
    const double w = box.width;
    const double h = box.height;
    // Only the horizontal radii are tested: with all four at zero a plain rectangle is drawn,
    // whatever the vertical radii hold.
    if (!radius.top_left_x && !radius.top_right_x && !radius.bottom_left_x && !radius.bottom_right_x) {
        cairo_rectangle(cairo, x, y, w, h);
        return;
    }
    // Each radius is held to half the box, so that opposite corners never overlap: on a box 40
    // wide, a radius of 30 becomes 20.
    const auto rx = [w](int r) { return std::clamp(double(r), 0.0, w / 2); };
    const auto ry = [h](int r) { return std::clamp(double(r), 0.0, h / 2); };
    const double pi = 3.14159265358979;
    // A new sub-path keeps the outline from joining a point already on the path. The corners go
    // clockwise from the top left, so each arc's line_to links it to the last.
    cairo_new_sub_path(cairo);
    corner(cairo, x + rx(radius.top_left_x), y + ry(radius.top_left_y), rx(radius.top_left_x), ry(radius.top_left_y),
           pi, pi * 1.5);
    corner(cairo, x + w - rx(radius.top_right_x), y + ry(radius.top_right_y), rx(radius.top_right_x),
           ry(radius.top_right_y), pi * 1.5, pi * 2);
    corner(cairo, x + w - rx(radius.bottom_right_x), y + h - ry(radius.bottom_right_y), rx(radius.bottom_right_x),
           ry(radius.bottom_right_y), 0, pi * 0.5);
    corner(cairo, x + rx(radius.bottom_left_x), y + h - ry(radius.bottom_left_y), rx(radius.bottom_left_x),
           ry(radius.bottom_left_y), pi * 0.5, pi);
    cairo_close_path(cairo);
}

// The text as valid UTF-8, which is all Pango takes.
std::string validText(const char* text) {
    // Valid text is copied as it stands; any other text goes through g_utf8_make_valid, which puts
    // replacement characters where bytes are bad.
    if (g_utf8_validate(text, -1, nullptr))
        return text;
    gchar* valid = g_utf8_make_valid(text, -1);
    std::string copy = valid;
    g_free(valid);
    return copy;
}

// The straight RGBA picture as a premultiplied cairo surface; null for a
// surface cairo cannot make.
cairo_surface_t* imageSurface(const HtmlImage& image) {
    // The caller has already checked that rgba holds width * height * 4 bytes, so the row reads
    // below stay inside it.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    // A surface that failed is still an object to destroy; null tells the caller that this picture
    // cannot be shown.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Flushing before writing through the raw data pointer, and marking dirty after, keep cairo's
    // view of the pixels in step with the writes.
    cairo_surface_flush(surface);
    unsigned char* rows = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* in = &image.rgba[static_cast<size_t>(y) * image.width * 4];
        // Rows are stride bytes apart in cairo, which can exceed width * 4, so each row's start is
        // found from the stride and not from the width.
        std::uint32_t* out = reinterpret_cast<std::uint32_t*>(rows + static_cast<size_t>(y) * stride);
        for (int x = 0; x < image.width; ++x, in += 4) {
            const unsigned a = in[3];
            // Rounds to the nearest value: red 255 at alpha 128 gives (32640 + 127) / 255 = 128.
            const auto premultiplied = [a](unsigned c) { return (c * a + 127) / 255; };
            // CAIRO_FORMAT_ARGB32 stores one native-endian word per pixel, alpha in the top byte,
            // so writing whole words places each channel right on either byte order.
            out[x] = a << 24 | premultiplied(in[0]) << 16 | premultiplied(in[1]) << 8 | premultiplied(in[2]);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// An img element that shows its alt text where its picture is left out, as
// browsers do: in the box the page or the picture's size gives it, or else
// in a box of the text's size, so that the page around it stays in place.
class PageImage : public litehtml::el_image {
public:
    explicit PageImage(const std::shared_ptr<litehtml::document>& document) : litehtml::el_image(document) {}

    int render(int x, int y, int maxWidth, bool secondPass) override {
        // The base class lays the image out first; its size is only changed when the alt text is
        // to be shown.
        const int width = litehtml::el_image::render(x, y, maxWidth, secondPass);
        if (!showsAlt())
            return width;
        litehtml::font_metrics metrics;
        const litehtml::uint_ptr font = get_font(&metrics);
        // With no size from the page or the picture, the box takes the alt text's width, capped at
        // the width on offer. A maxWidth below zero counts as zero.
        if (m_pos.width <= 0)
            m_pos.width = std::min(get_document()->container()->text_width(alt(), font), std::max(maxWidth, 0));
        if (m_pos.height <= 0)
            m_pos.height = metrics.height;
        // The reported width includes the left and right content margins, as the base render's
        // result does.
        return m_pos.width + content_margins_left() + content_margins_right();
    }

    void draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) override {
        // The base class still paints its background and borders before the alt text goes over
        // them.
        litehtml::el_image::draw(hdc, x, y, clip);
        litehtml::position box = m_pos;
        box.x += x;
        box.y += y;
        if (!showsAlt() || box.width <= 0 || box.height <= 0)
            return;
        litehtml::document_container& container = *get_document()->container();
        litehtml::font_metrics metrics;
        const litehtml::uint_ptr font = get_font(&metrics);
        // The clip keeps alt text wider than the box inside it; it is popped again after the one
        // draw_text.
        container.set_clip(box, litehtml::border_radiuses(), true, true);
        container.draw_text(hdc, alt(), font, get_color("color", true, litehtml::web_color(0, 0, 0)),
                            litehtml::position(box.x, box.y, container.text_width(alt(), font), metrics.height));
        container.del_clip();
    }

private:
    const char* alt() const { return get_attr("alt", ""); }

    bool showsAlt() const {
        // The cast holds only while each document's container is a PageContainer, which
        // create_element ensures by building the images.
        const auto& container = static_cast<const PageContainer&>(*get_document()->container());
        // Alt text shows only when it is non-empty and the src resolves to no surface.
        return *alt() && !container.showsPicture(get_attr("src", ""));
    }
};

// Every element made through this carries the container's shared budgets, and so spends from the
// same style, layout, paint and table-cell budgets.
template <class Element>
std::shared_ptr<litehtml::element> budgeted(const std::shared_ptr<litehtml::document>& document, PageBudgets& budgets) {
    return std::make_shared<BudgetedElement<Element>>(document, budgets);
}

} // namespace

// A face at one size, shared by the fonts that differ only in decoration.
struct PageContainer::Face {
    // Owned by the face and freed in its destructor, as is layout; copying is deleted so that no
    // two faces free the same Pango object.
    PangoFontDescription* description = nullptr;
    // One layout per face is reused for every measurement and draw of it, its text reset each
    // time.
    PangoLayout* layout = nullptr;
    int ascent = 0;
    int descent = 0;
    int xHeight = 0;
    // Pango's: above the baseline, in pixels.
    double underlinePosition = 0;
    double underlineThickness = 1;
    double strikethroughPosition = 0;
    double strikethroughThickness = 1;
    // Widths already measured, keyed by the text exactly as litehtml passed it, in pixels.
    std::unordered_map<std::string, int> widths;

    Face() = default;
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    ~Face() {
        if (layout)
            g_object_unref(layout);
        if (description)
            pango_font_description_free(description);
    }
};

struct PageContainer::Font {
    // Not owned: it points into keptFaces, or is null for fonts made while only pictures are being
    // found.
    Face* face;
    // litehtml's font_decoration bits, which draw_text turns into lines.
    unsigned decoration;
};

namespace {

// Faces are costly to set up and the same from page to page: they are kept
// for every page (under the lock) in a context of their own, up to a bound.
const size_t MAX_KEPT_FACES = 256;
// Widths of texts each face keeps between pages.
const size_t MAX_KEPT_WIDTHS = 16384;

PangoContext* facesContext() {
    // Built once on first use, and thread-safe under C++ static initialisation. Metric hinting is
    // off, so widths and metrics are not rounded to the pixel grid by hinting.
    static PangoContext* const context = [] {
        PangoContext* c = pango_font_map_create_context(pageFontMap());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(c, options);
        // Pango has copied the options into the context by this point, so the local copy can go.
        cairo_font_options_destroy(options);
        return c;
    }();
    return context;
}

} // namespace

// One map for the whole process, keyed as face builds its keys, so that a face made for one page
// is found again for the next.
std::map<std::string, std::unique_ptr<PageContainer::Face>>& PageContainer::keptFaces() {
    static std::map<std::string, std::unique_ptr<Face>> faces;
    return faces;
}

// m_base starts as the page's address until set_base_url changes it. pictures is kept by address
// and must outlive the container.
PageContainer::PageContainer(const lang::String& url, int width, int height, const HtmlBudgets& budgets,
                             const std::map<std::string, HtmlImage>& pictures)
    : m_url(url.c_str()), m_base(m_url), m_width(width), m_height(height),
      m_pictures(&pictures), m_budgets{WorkBudget(budgets.styleWork), WorkBudget(budgets.layoutWork),
                                       WorkBudget(budgets.paint), WorkBudget(budgets.tableCells)} {
    // No page holds a face now.
    if (keptFaces().size() > MAX_KEPT_FACES)
        keptFaces().clear();
}

// Used for the first pass: with no pictures and the largest page size, create_font measures
// nothing and load_image only records addresses.
PageContainer::PageContainer(const lang::String& url, const HtmlBudgets& budgets)
    : m_url(url.c_str()), m_base(m_url), m_width(HtmlPage::MAX_WIDTH), m_height(HtmlPage::MAX_HEIGHT),
      m_pictures(nullptr), m_budgets{WorkBudget(budgets.styleWork), WorkBudget(budgets.layoutWork),
                                     WorkBudget(budgets.paint), WorkBudget(budgets.tableCells)} {}

PageContainer::~PageContainer() {
    // Null entries stand for images that could not be shown, so only real surfaces are destroyed.
    for (auto& image : m_images)
        if (image.second)
            cairo_surface_destroy(image.second);
}

std::string PageContainer::absolute(const std::string& href, const std::string& base) const {
    // A relative base is first resolved against the page's own base, and the href is then resolved
    // against the result.
    const std::string against = base.empty() ? m_base : absolute(base);
    return litehtml::resolve(litehtml::url(against), litehtml::url(href)).string();
}

void PageContainer::draw(litehtml::document& document, HtmlPage& page) {
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, page.width, page.height), cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        lang::throwError(
            lang::Exception(lang::Format("Cannot draw a page of {0,d} x {1,d} pixels", page.width, page.height)));
    cairo_t* cairo = cairo_create(surface.get());
    m_page = litehtml::position(0, 0, page.width, page.height);
    // m_page is set before drawing because paint and draw_background measure each box against it.
    document.draw(reinterpret_cast<litehtml::uint_ptr>(cairo), 0, 0, &m_page);
    cairo_destroy(cairo);
    // Flushing makes sure every drawing operation has reached the pixel memory before it is read.
    cairo_surface_flush(surface.get());

    // Cairo's pixels are premultiplied ARGB words in the machine's order.
    const unsigned char* rows = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    // The colour channels are copied as cairo holds them, so page.rgba keeps cairo's premultiplied
    // values.
    page.rgba.resize(static_cast<size_t>(page.width) * page.height * 4);
    std::uint8_t* out = page.rgba.data();
    for (int y = 0; y < page.height; ++y) {
        // Each row starts stride bytes after the last, which can be more than width * 4.
        const std::uint32_t* in = reinterpret_cast<const std::uint32_t*>(rows + static_cast<size_t>(y) * stride);
        for (int x = 0; x < page.width; ++x, out += 4) {
            out[0] = static_cast<std::uint8_t>(in[x] >> 16);
            out[1] = static_cast<std::uint8_t>(in[x] >> 8);
            out[2] = static_cast<std::uint8_t>(in[x]);
            out[3] = static_cast<std::uint8_t>(in[x] >> 24);
        }
    }
}

PageContainer::Face& PageContainer::face(const std::string& family, int pixels, bool bold, bool italic) {
    // The key holds every setting that changes the face: DejaVu Sans at 16 pixels, bold and not
    // italic, gives "DejaVu Sans/16b".
    const std::string key = family + "/" + std::to_string(pixels) + (bold ? "b" : "") + (italic ? "i" : "");
    const auto known = m_faces.find(key);
    if (known != m_faces.end())
        return *known->second;
    // Once a page holds MAX_FACES faces, any new one is refused: the flag records it, and the text
    // is drawn with a face already held.
    if (m_faces.size() >= static_cast<size_t>(HtmlPage::MAX_FACES)) {
        m_tooManyFaces = true;
        return *m_faces.begin()->second;
    }
    // operator[] leaves an empty slot for a key seen for the first time, and the block below fills
    // it.
    std::unique_ptr<Face>& slot = keptFaces()[key];
    if (!slot) {
        slot = std::make_unique<Face>();
        Face& f = *slot;
        PangoContext* pango = facesContext();
        f.description = pango_font_description_new();
        pango_font_description_set_family(f.description, family.c_str());
        pango_font_description_set_absolute_size(f.description, pixels * PANGO_SCALE);
        pango_font_description_set_weight(f.description, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(f.description, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        f.layout = pango_layout_new(pango);
        pango_layout_set_font_description(f.layout, f.description);
        // English is given as the language, so the metrics are those of Latin text.
        PangoFontMetrics* metrics = pango_context_get_metrics(pango, f.description, pango_language_from_string("en"));
        f.ascent = PANGO_PIXELS(pango_font_metrics_get_ascent(metrics));
        f.descent = PANGO_PIXELS(pango_font_metrics_get_descent(metrics));
        // Pango gives these in its units, above the baseline; dividing by PANGO_SCALE turns them
        // into pixels, and thicknesses never go below one pixel.
        f.underlinePosition = double(pango_font_metrics_get_underline_position(metrics)) / PANGO_SCALE;
        f.underlineThickness = std::max(1.0, double(pango_font_metrics_get_underline_thickness(metrics)) / PANGO_SCALE);
        f.strikethroughPosition = double(pango_font_metrics_get_strikethrough_position(metrics)) / PANGO_SCALE;
        f.strikethroughThickness =
            std::max(1.0, double(pango_font_metrics_get_strikethrough_thickness(metrics)) / PANGO_SCALE);
        pango_font_metrics_unref(metrics);
        // The x-height is measured as the ink height of a lowercase x, not taken from the font's
        // metrics.
        pango_layout_set_text(f.layout, "x", -1);
        PangoRectangle ink;
        pango_layout_get_pixel_extents(f.layout, &ink, nullptr);
        f.xHeight = ink.height;
    }
    // The width cache is cleared whole once it passes the bound, so a face kept for long does not
    // keep growing.
    if (slot->widths.size() > MAX_KEPT_WIDTHS)
        slot->widths.clear();
    // The page records that it holds this face, and later lookups of the key are served from
    // m_faces.
    m_faces[key] = slot.get();
    return *slot;
}

litehtml::uint_ptr PageContainer::create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                              litehtml::font_style italic, unsigned int decoration,
                                              litehtml::font_metrics* metrics) {
    // Sizes are held to 1 to MAX_FONT_PIXELS, so a size of 0 or below becomes 1 pixel.
    const int pixels = std::clamp(size, 1, HtmlPage::MAX_FONT_PIXELS);
    if (!m_pictures) {
        // Only finding pictures: no face, and nothing is measured.
        if (metrics) {
            *metrics = litehtml::font_metrics();
            // Every measure is the pixel size, so the first pass still gets lines of a plausible
            // height without building a face.
            metrics->ascent = metrics->height = metrics->x_height = pixels;
        }
        return reinterpret_cast<litehtml::uint_ptr>(new Font{nullptr, decoration});
    }
    // A weight of 600 or more counts as bold, so 700 is bold and 500 is not; an oblique style
    // counts as upright.
    Face& f = face(pageFamily(faceName), pixels, weight >= 600, italic == litehtml::fontStyleItalic);
    if (metrics) {
        metrics->ascent = f.ascent;
        metrics->descent = f.descent;
        // The line height is ascent plus descent, with no extra leading.
        metrics->height = f.ascent + f.descent;
        metrics->x_height = f.xHeight;
        // Spaces carry the line of an underlined or slanted text on.
        metrics->draw_spaces = italic == litehtml::fontStyleItalic || decoration != litehtml::font_decoration_none;
    }
    // The Font is allocated for litehtml to own: it gives the handle back to delete_font.
    return reinterpret_cast<litehtml::uint_ptr>(new Font{&f, decoration});
}

void PageContainer::delete_font(litehtml::uint_ptr font) { delete reinterpret_cast<Font*>(font); }

int PageContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) {
    // Fonts from the picture-finding pass have no face and measure every text as zero wide.
    if (!reinterpret_cast<Font*>(font)->face)
        return 0;
    Face& f = *reinterpret_cast<Font*>(font)->face;
    // Texts seen before return their cached width without going through Pango.
    const auto known = f.widths.find(text);
    if (known != f.widths.end())
        return known->second;
    const std::string valid = validText(text);
    pango_layout_set_text(f.layout, valid.c_str(), -1);
    int width = 0;
    pango_layout_get_pixel_size(f.layout, &width, nullptr);
    // The width is cached under the text as given, not its repaired copy, so the lookup above
    // finds it next time.
    f.widths.emplace(text, width);
    return width;
}

void PageContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr font,
                              litehtml::web_color color, const litehtml::position& pos) {
    // Text wholly off the page, or past the paint budget, is not drawn, and still costs its
    // visible area.
    if (!paint(pos))
        return;
    cairo_t* cairo = reinterpret_cast<cairo_t*>(hdc);
    const Font& fontOf = *reinterpret_cast<Font*>(font);
    Face& f = *fontOf.face;
    // beginDraw saves the state and applies the clip stack; cairo_restore at the end undoes both.
    beginDraw(cairo);
    setColor(cairo, color);
    const std::string valid = validText(text);
    pango_layout_set_text(f.layout, valid.c_str(), -1);
    // pos.y is the top of the line, so the line's baseline is an ascent below it.
    const double baseline = pos.y + f.ascent;
    // Moving up by the layout's own baseline puts the layout's top where its baseline lands on the
    // line's: with ascent 15 and layout baseline 14, the top is drawn 1 pixel below pos.y.
    cairo_move_to(cairo, pos.x, baseline - double(pango_layout_get_baseline(f.layout)) / PANGO_SCALE);
    pango_cairo_show_layout(cairo, f.layout);
    if (fontOf.decoration & litehtml::font_decoration_underline)
        cairo_rectangle(cairo, pos.x, baseline - f.underlinePosition, pos.width, f.underlineThickness);
    if (fontOf.decoration & litehtml::font_decoration_linethrough)
        cairo_rectangle(cairo, pos.x, baseline - f.strikethroughPosition, pos.width, f.strikethroughThickness);
    if (fontOf.decoration & litehtml::font_decoration_overline)
        cairo_rectangle(cairo, pos.x, pos.y, pos.width, f.underlineThickness);
    // One fill draws every decoration line at once, in the text's colour.
    cairo_fill(cairo);
    cairo_restore(cairo);
}

// CSS's 96 pixels to 72 points: 12 points give 16 pixels, and 10 give lround(13.33) = 13.
int PageContainer::pt_to_px(int pt) const { return static_cast<int>(std::lround(pt * 96.0 / 72.0)); }

int PageContainer::get_default_font_size() const { return DEFAULT_FONT_PIXELS; }

const litehtml::tchar_t* PageContainer::get_default_font_name() const { return SANS; }

void PageContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
    cairo_t* cairo = reinterpret_cast<cairo_t*>(hdc);
    const litehtml::position& box = marker.pos;
    // A picture marker is drawn as a background that does not repeat, sized to the marker's box,
    // and so goes through draw_background's budget and clips.
    if (!marker.image.empty()) {
        litehtml::background_paint picture;
        picture.image = marker.image;
        picture.baseurl = marker.baseurl ? marker.baseurl : "";
        picture.repeat = litehtml::background_repeat_no_repeat;
        picture.clip_box = picture.origin_box = picture.border_box = box;
        picture.image_size.width = box.width;
        picture.image_size.height = box.height;
        picture.position_x = box.x;
        picture.position_y = box.y;
        draw_background(hdc, picture);
        return;
    }
    beginDraw(cairo);
    setColor(cairo, marker.color);
    const double r = std::min(box.width, box.height) / 2.0;
    switch (marker.marker_type) {
    case litehtml::list_style_type_none:
        break;
    case litehtml::list_style_type_circle:
        cairo_set_line_width(cairo, 1);
        // Seven radians pass 2 pi, so the arc closes the circle; the radius less half a pixel
        // keeps the one-pixel stroke inside the box.
        cairo_arc(cairo, box.x + box.width / 2.0, box.y + box.height / 2.0, std::max(r - 0.5, 0.0), 0, 7);
        cairo_stroke(cairo);
        break;
    case litehtml::list_style_type_disc:
        cairo_arc(cairo, box.x + box.width / 2.0, box.y + box.height / 2.0, r, 0, 7);
        cairo_fill(cairo);
        break;
    case litehtml::list_style_type_square:
        cairo_rectangle(cairo, box.x, box.y, box.width, box.height);
        cairo_fill(cairo);
        break;
    default:
        // Every numbered kind counts in decimals here.
        if (marker.font) {
            // Index 3 gives "3.", and that text is drawn right-aligned so that it ends at the
            // box's right edge.
            const std::string number = std::to_string(marker.index) + ".";
            const int width = text_width(number.c_str(), marker.font);
            litehtml::position at = box;
            at.x = box.x + box.width - width;
            draw_text(hdc, number.c_str(), marker.font, marker.color, at);
        }
        break;
    }
    cairo_restore(cairo);
}

cairo_surface_t* PageContainer::image(const std::string& src, const std::string& base) const {
    // Both found and missing images are looked up by the address resolved as load_image stored it.
    const auto found = m_images.find(absolute(src, base));
    return found == m_images.end() ? nullptr : found->second;
}

void PageContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) {
    const std::string url = absolute(src, baseurl ? baseurl : "");
    // Each resolved address is handled once; later requests keep the first result, even a null
    // one.
    if (m_images.count(url))
        return;
    cairo_surface_t* surface = nullptr;
    if (!m_pictures) {
        // The first pass stores at most MAX_IMAGES addresses to fetch; every address still gets a
        // null entry below.
        if (m_asked.size() < static_cast<size_t>(HtmlPage::MAX_IMAGES))
            m_asked.push_back(url);
    } else {
        const auto found = m_pictures->find(url);
        if (found != m_pictures->end()) {
            const HtmlImage& picture = found->second;
            // A picture is only turned into a surface when its buffer holds exactly width * height
            // * 4 bytes.
            if (picture.width > 0 && picture.height > 0 &&
                picture.rgba.size() == static_cast<size_t>(picture.width) * picture.height * 4) {
                surface = imageSurface(picture);
            } else if (picture.width > 0 && picture.height > 0) {
                litehtml::size& size = m_sizes[url];
                size.width = picture.width;
                size.height = picture.height;
            }
        }
    }
    m_images[url] = surface;
}

void PageContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                                   litehtml::size& size) {
    cairo_surface_t* surface = image(src, baseurl ? baseurl : "");
    const auto known = m_sizes.find(absolute(src, baseurl ? baseurl : ""));
    // A surface's own size comes first, then a size recorded without pixels, and otherwise 0 by 0.
    size.width = surface ? cairo_image_surface_get_width(surface) : known != m_sizes.end() ? known->second.width : 0;
    size.height = surface ? cairo_image_surface_get_height(surface) : known != m_sizes.end() ? known->second.height : 0;
}

// The src is resolved against the page's base only, with no element base.
bool PageContainer::showsPicture(const std::string& src) const { return image(src, std::string()) != nullptr; }

void PageContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& background) {
    // The root's background is measured against the whole page, any other against its clip box;
    // either way the visible area is charged to the paint budget.
    if (!paint(background.is_root ? m_page : background.clip_box))
        return;
    cairo_t* cairo = reinterpret_cast<cairo_t*>(hdc);
    beginDraw(cairo);
    // The root's background is the whole page's.
    if (!background.is_root) {
        const litehtml::position& clip = background.clip_box;
        cairo_rectangle(cairo, clip.x, clip.y, clip.width, clip.height);
        cairo_clip(cairo);
        // The second clip, to the rounded border box, intersects the first, so corners are cut
        // inside the clip box.
        roundedBox(cairo, background.border_box, background.border_radius);
        cairo_clip(cairo);
    }
    if (background.color.alpha) {
        setColor(cairo, background.color);
        // With the clip in place, painting fills only the background's area.
        cairo_paint(cairo);
    }
    cairo_surface_t* surface = background.image.empty() ? nullptr : image(background.image, background.baseurl);
    const int width = background.image_size.width;
    const int height = background.image_size.height;
    if (surface && width > 0 && height > 0) {
        const double x = background.position_x;
        const double y = background.position_y;
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
        cairo_matrix_t matrix;
        // The matrix maps page points to picture pixels: with a picture 100 wide shown at a size
        // of 50 and x of 20, the page point 45 reads picture pixel (45 - 20) * 2 = 50.
        cairo_matrix_init_scale(&matrix, double(cairo_image_surface_get_width(surface)) / width,
                                double(cairo_image_surface_get_height(surface)) / height);
        cairo_matrix_translate(&matrix, -x, -y);
        cairo_pattern_set_matrix(pattern, &matrix);
        // A single picture's edges stay as sharp as a browser draws them.
        cairo_pattern_set_extend(pattern, background.repeat == litehtml::background_repeat_no_repeat
                                              ? CAIRO_EXTEND_PAD
                                              : CAIRO_EXTEND_REPEAT);
        // Cairo repeats both ways or neither: a clip keeps a one-way repeat to its row or column.
        if (background.repeat == litehtml::background_repeat_repeat_x)
            cairo_rectangle(cairo, -1e6, y, 2e6, height);
        else if (background.repeat == litehtml::background_repeat_repeat_y)
            cairo_rectangle(cairo, x, -1e6, width, 2e6);
        else if (background.repeat == litehtml::background_repeat_no_repeat)
            cairo_rectangle(cairo, x, y, width, height);
        // Only a repeat both ways needs no extra clip; each of the others has just added its
        // rectangle.
        if (background.repeat != litehtml::background_repeat_repeat)
            cairo_clip(cairo);
        cairo_set_source(cairo, pattern);
        cairo_paint(cairo);
        cairo_pattern_destroy(pattern);
    }
    cairo_restore(cairo);
}

void PageContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                                 const litehtml::position& box, bool) {
    if (!paint(box))
        return;
    cairo_t* cairo = reinterpret_cast<cairo_t*>(hdc);
    beginDraw(cairo);
    roundedBox(cairo, box, borders.radius);
    // Sides are clipped to the rounded outline, so a rounded box's borders follow its corners.
    cairo_clip(cairo);
    const double x0 = box.x;
    const double y0 = box.y;
    const double x1 = box.x + box.width;
    const double y1 = box.y + box.height;
    const double l = borders.left.width;
    const double t = borders.top.width;
    const double r = borders.right.width;
    const double b = borders.bottom.width;
    // Each side a trapezoid whose ends meet its neighbours' on the diagonals.
    const struct {
        const litehtml::border& side;
        double points[8];
    } sides[] = {
        {borders.top, {x0, y0, x1, y0, x1 - r, y0 + t, x0 + l, y0 + t}},
        {borders.right, {x1, y0, x1, y1, x1 - r, y1 - b, x1 - r, y0 + t}},
        {borders.bottom, {x1, y1, x0, y1, x0 + l, y1 - b, x1 - r, y1 - b}},
        {borders.left, {x0, y1, x0, y0, x0 + l, y0 + t, x0 + l, y1 - b}},
    };
    for (const auto& s : sides) {
        // Sides of zero width, of a style up to hidden, or fully transparent are skipped; every
        // other style is filled solid.
        if (s.side.width <= 0 || s.side.style <= litehtml::border_style_hidden || !s.side.color.alpha)
            continue;
        setColor(cairo, s.side.color);
        cairo_move_to(cairo, s.points[0], s.points[1]);
        for (int i = 2; i < 8; i += 2)
            cairo_line_to(cairo, s.points[i], s.points[i + 1]);
        cairo_close_path(cairo);
        cairo_fill(cairo);
    }
    cairo_restore(cairo);
}

// The page's caption is not used.
void PageContainer::set_caption(const litehtml::tchar_t*) {}

void PageContainer::set_base_url(const litehtml::tchar_t* baseUrl) {
    // The base is resolved against the page's own address, not the current base; an empty or null
    // base leaves it as it was.
    if (baseUrl && *baseUrl)
        m_base = litehtml::resolve(litehtml::url(m_url), litehtml::url(baseUrl)).string();
}

// Style sheets of other addresses are not fetched.
void PageContainer::link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) {}

// Links are found by their boxes once the page is laid out.
void PageContainer::on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) {}

// There is no pointer to show a cursor for.
void PageContainer::set_cursor(const litehtml::tchar_t*) {}

void PageContainer::transform_text(litehtml::tstring& text, litehtml::text_transform transform) {
    // Text that is empty or not valid UTF-8 is left as it is, since GLib's case mapping needs
    // UTF-8.
    if (text.empty() || !g_utf8_validate(text.c_str(), -1, nullptr))
        return;
    gchar* changed = nullptr;
    if (transform == litehtml::text_transform_uppercase) {
        changed = g_utf8_strup(text.c_str(), -1);
    } else if (transform == litehtml::text_transform_lowercase) {
        changed = g_utf8_strdown(text.c_str(), -1);
    } else if (transform == litehtml::text_transform_capitalize) {
        const gchar* rest = g_utf8_next_char(text.c_str());
        // Only the first character is raised, its length in bytes being rest minus the start:
        // "élan" becomes "Élan".
        gchar* first = g_utf8_strup(text.c_str(), rest - text.c_str());
        text = first + std::string(rest);
        g_free(first);
        return;
    }
    // Any other transform leaves changed null, and the text as it was.
    if (changed) {
        text = changed;
        g_free(changed);
    }
}

// The imported sheet is given back empty, so imports add no style.
void PageContainer::import_css(litehtml::tstring& text, const litehtml::tstring&, litehtml::tstring&) { text.clear(); }

void PageContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool validX,
                             bool validY) {
    // Clips pile up as a stack; beginDraw applies every one in force, and del_clip removes the
    // latest.
    m_clips.push_back(Clip{pos, radius, validX, validY});
}

void PageContainer::del_clip() {
    // A del_clip with no clip left does nothing.
    if (!m_clips.empty())
        m_clips.pop_back();
}

bool PageContainer::paint(const litehtml::position& box) {
    // The parts of the box's width and height that lie inside the page, never below zero. A box
    // 100 wide at x = -40 on a page 800 wide counts 60.
    const long width = std::max(0L, std::min<long>(box.right(), m_page.right()) - std::max(box.x, m_page.x));
    const long height = std::max(0L, std::min<long>(box.bottom(), m_page.bottom()) - std::max(box.y, m_page.y));
    // The budget is spent before the size is tested, so even boxes off the page spend their zero
    // area; false stops the draw once the budget is gone or nothing shows.
    return m_budgets.paint.spend(width * height) && width > 0 && height > 0;
}

void PageContainer::beginDraw(cairo_t* cairo) const {
    // Every caller ends with cairo_restore, matching this save. The new path drops any points left
    // from earlier drawing.
    cairo_save(cairo);
    cairo_new_path(cairo);
    for (const Clip& clip : m_clips) {
        // A clip that holds on one axis only leaves the other open.
        litehtml::position box = clip.box;
        if (!clip.validX) {
            // An open axis spans three times the page, from one page before it to two after, so
            // nothing on that axis is cut.
            box.x = -m_width;
            box.width = 3 * m_width;
        }
        if (!clip.validY) {
            box.y = -HtmlPage::MAX_HEIGHT;
            box.height = 3 * HtmlPage::MAX_HEIGHT;
        }
        // Corner radii apply only to clips that hold on both axes; a one-axis clip is a plain
        // band.
        roundedBox(cairo, box, clip.validX && clip.validY ? clip.radius : litehtml::border_radiuses());
        cairo_clip(cairo);
    }
}

void PageContainer::get_client_rect(litehtml::position& client) const {
    // Layout takes the page's size, not the size of the picture drawn later.
    client = litehtml::position(0, 0, m_width, m_height);
}

std::shared_ptr<litehtml::element> PageContainer::create_element(const litehtml::tchar_t* tagName,
                                                                 const litehtml::string_map&,
                                                                 const std::shared_ptr<litehtml::document>& document) {
    // Each Make builds the element with the container's budgets.
    typedef std::shared_ptr<litehtml::element> (*Make)(const std::shared_ptr<litehtml::document>&, PageBudgets&);
    // The classes litehtml gives these tags. Null leaves an element to
    // litehtml: scripts and styles lay nothing out, and a list item's class
    // is not public; its children keep to the budgets.
    static const struct {
        const char* tag;
        Make make;
    } ELEMENTS[] = {
        {"a", budgeted<litehtml::el_anchor>},
        {"base", budgeted<litehtml::el_base>},
        {"body", budgeted<litehtml::el_body>},
        {"br", budgeted<litehtml::el_break>},
        {"div", budgeted<litehtml::el_div>},
        {"font", budgeted<litehtml::el_font>},
        {"img", budgeted<PageImage>},
        {"link", budgeted<litehtml::el_link>},
        {"p", budgeted<litehtml::el_para>},
        {"table", budgeted<litehtml::el_table>},
        {"td", budgeted<litehtml::el_td>},
        {"th", budgeted<litehtml::el_td>},
        {"title", budgeted<litehtml::el_title>},
        {"tr", budgeted<litehtml::el_tr>},
        {"li", nullptr},
        {"script", nullptr},
        {"style", nullptr},
    };
    // Tags match by exact, case-sensitive text; every tag not in the table becomes a plain
    // html_tag that carries the budgets.
    for (const auto& element : ELEMENTS)
        if (std::strcmp(tagName, element.tag) == 0)
            return element.make ? element.make(document, m_budgets) : nullptr;
    return budgeted<litehtml::html_tag>(document, m_budgets);
}

void PageContainer::get_media_features(litehtml::media_features& media) const {
    media.type = litehtml::media_type_screen;
    media.width = m_width;
    media.height = m_height;
    media.device_width = m_width;
    media.device_height = m_height;
    // 8 bits per colour channel, no monochrome, and 96 dots per inch, the CSS pixel density that
    // pt_to_px also uses.
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
}

void PageContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
    // Every page is laid out as English and has no culture.
    language = "en";
    culture.clear();
}

void PageContainer::split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& onWord,
                               const std::function<void(const litehtml::tchar_t*)>& onSpace) {
    // The page's layout uses the same splitting as scanHtml's count of text pieces.
    splitText(text, onWord, onSpace);
}

} // namespace pf

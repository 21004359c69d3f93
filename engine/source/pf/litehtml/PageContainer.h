#pragma once

#include "BudgetedElement.h"
#include "HtmlPage.h"

#include <litehtml/litehtml.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoContext PangoContext;

namespace pf {

// litehtml's window onto one page: text through Pango in the page fonts,
// everything drawn with cairo, pictures given up front, and elements that
// keep to the page's budgets. The documents made with it must go first.
class PageContainer final : public litehtml::document_container {
public:
    // The page at url, laid out for width x height pixels, with the pictures
    // by absolute address (missing ones empty). Only under pageLayoutLock().
    PageContainer(const lang::String& url, int width, int height, const HtmlBudgets& budgets,
                  const std::map<std::string, HtmlImage>& pictures);
    // A container that only finds the pictures a document asks for, without
    // fonts (its text has no size) and so without the lock.
    PageContainer(const lang::String& url, const HtmlBudgets& budgets);
    ~PageContainer();
    PageContainer(const PageContainer&) = delete;
    PageContainer& operator=(const PageContainer&) = delete;

    const PageBudgets& budgets() const { return m_budgets; }
    // The distinct absolute addresses of the pictures asked for, in order,
    // at most HtmlPage::MAX_IMAGES of them.
    const std::vector<std::string>& picturesAsked() const { return m_asked; }
    // The page asked for more than HtmlPage::MAX_FACES faces; the rest were
    // given the first one.
    bool tooManyFaces() const { return m_tooManyFaces; }

    // An address in the page made absolute: against base when given (itself
    // against the page's base), else against the page's base.
    std::string absolute(const std::string& href, const std::string& base = std::string()) const;

    // Whether the picture at src (as an img element gives it) has rows to
    // draw; without them its element shows its alt text.
    bool showsPicture(const std::string& src) const;

    // Draws the laid out document into page.rgba, page.width x page.height.
    void draw(litehtml::document& document, HtmlPage& page);

    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics* metrics) override;
    void delete_font(litehtml::uint_ptr font) override;
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr font,
                   litehtml::web_color color, const litehtml::position& pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override;
    const litehtml::tchar_t* get_default_font_name() const override;
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redrawOnReady) override;
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& size) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& background) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& box,
                      bool root) override;
    void set_caption(const litehtml::tchar_t* caption) override;
    void set_base_url(const litehtml::tchar_t* baseUrl) override;
    void link(const std::shared_ptr<litehtml::document>& document, const litehtml::element::ptr& element) override;
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& element) override;
    void set_cursor(const litehtml::tchar_t* cursor) override;
    void transform_text(litehtml::tstring& text, litehtml::text_transform transform) override;
    void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override;
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool validX,
                  bool validY) override;
    void del_clip() override;
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tagName,
                                                      const litehtml::string_map& attributes,
                                                      const std::shared_ptr<litehtml::document>& document) override;
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;
    void split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& onWord,
                    const std::function<void(const litehtml::tchar_t*)>& onSpace) override;

private:
    struct Face;
    struct Font;
    struct Clip {
        litehtml::position box;
        litehtml::border_radiuses radius;
        bool validX;
        bool validY;
    };

    static std::map<std::string, std::unique_ptr<Face>>& keptFaces();
    Face& face(const std::string& family, int pixels, bool bold, bool italic);
    cairo_surface_t* image(const std::string& src, const std::string& base) const;
    // Spends the paint budget on the part of the box on the page; false,
    // and nothing is to be drawn, once it is spent.
    bool paint(const litehtml::position& box);
    // Saves the drawing state and clips to the clips set now.
    void beginDraw(cairo_t* cairo) const;

    std::string m_url;
    std::string m_base;
    int m_width;
    int m_height;
    // Null while only finding pictures.
    const std::map<std::string, HtmlImage>* m_pictures;
    std::vector<std::string> m_asked;
    std::map<std::string, cairo_surface_t*> m_images;
    // The sizes of pictures left out whose size is known.
    std::map<std::string, litehtml::size> m_sizes;
    // The faces of this page, kept between pages by the font cache.
    std::map<std::string, Face*> m_faces;
    bool m_tooManyFaces = false;
    std::vector<Clip> m_clips;
    PageBudgets m_budgets;
    // The page being drawn.
    litehtml::position m_page;
};

} // namespace pf

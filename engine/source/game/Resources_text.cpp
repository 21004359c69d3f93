/*
 * Holds the current locale and font for Resources. getString looks a text up in a keyed
 * TextGroupSet under the locale set by useLocale. The drawing and metric methods go through the
 * font chosen by useFont and throw via fontOr when none is set.
 */
#include <game/Resources.h>

#include <game/IFont.h>
#include <game/TextGroup.h>
#include <game/TextGroupSet.h>
#include <gr/Context.h>
#include <gr/RenderState2D.h>
#include <lang/Exception.h>
#include <lang/throwError.h>

namespace game {

void Resources::useLocale(const lang::String& code) { m_locale = code; }

// Drops every loaded group of the set, then loads code, which may be "ALL"; an unknown setKey does
// nothing.
void Resources::loadLocale(const lang::String& setKey, const lang::String& code) {
    TextGroupSet* set = m_textGroupSets.get(setKey);
    if (!set)
        return;
    set->releaseTextGroup("ALL");
    set->loadTextGroup(code);
}

lang::String Resources::getString(const lang::String& setKey, const lang::String& id) const {
    const TextGroupSet* set = m_textGroupSets.get(setKey);
    // Without the set, the id itself is the text; with it, getTextGroup throws if the current
    // locale is not loaded.
    if (!set)
        return id;
    return set->getTextGroup(m_locale)->get(id);
}

void Resources::useFont(const lang::String& key) {
    // An unknown key leaves the current font in place.
    if (IFont* font = m_fonts.get(key))
        m_font = font;
}

IFont* Resources::fontOr(const char* message) const {
    if (!m_font)
        lang::throwError(lang::Exception(lang::Format(message)));
    return m_font;
}

void Resources::drawString(const lang::String& setKey, const lang::String& id, float x, float y, Anchor anchor) const {
    const IFont* font = fontOr("No font is set while trying to draw string");
    font->drawString(m_context, getString(setKey, id), x, y, anchor);
}

int Resources::getStringWidth(const lang::String& text, int first, int count) const {
    return fontOr("No font is set while trying to get string width")->getStringWidth(text, first, count);
}

int Resources::getFontMaxAscending() const {
    return fontOr("No font is set while trying to get font max ascending")->getMaxAscending();
}

int Resources::getFontMaxDescending() const {
    return fontOr("No font is set while trying to get font max descending")->getMaxDescending();
}

int Resources::getFontHeight() const {
    const IFont* font = fontOr("No font is set while trying to get font height!");
    // For example, ascending 12 and descending 4 give 16.
    return font->getMaxAscending() + font->getMaxDescending();
}

int Resources::getFontLeading() const {
    return fontOr("No font is set while trying to get font leading")->getLeading();
}

int Resources::getFontTracking() const {
    return fontOr("No font is set while trying to get font tracking")->getTracking();
}

void Resources::setClipRect(const gr::Rect& rect) {
    m_clipRect = rect;
    m_context->getRenderState2D().clipRect = rect;
}

} // namespace game

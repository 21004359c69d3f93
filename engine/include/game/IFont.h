#pragma once

#include <game/Anchor.h>
#include <lang/Object.h>
#include <lang/String.h>

namespace gr {
class Context;
}

namespace game {

// A font that draws and measures one line of UTF-8 text. Ranges (begin,
// count) count UTF-16 code units; a range is cut to the text. Main thread only.
class IFont : public lang::Object {
public:
    // The whole text at (x, y) in screen pixels.
    virtual void drawString(gr::Context* context, const lang::String& text, float x, float y, Anchor anchor) const = 0;
    virtual void drawString(gr::Context* context, const lang::String& text, int begin, int count, float x, float y,
                            Anchor anchor) const = 0;
    // The text without the characters the font cannot draw.
    virtual lang::String filter(const lang::String& text) const = 0;
    // Pixels.
    virtual int getStringWidth(const lang::String& text, int begin, int count) const = 0;
    virtual int getMaxAscending() const = 0;
    virtual int getMaxDescending() const = 0;
    virtual int getLeading() const = 0;
    virtual int getTracking() const = 0;
};

} // namespace game

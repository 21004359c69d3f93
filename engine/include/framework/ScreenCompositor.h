#pragma once

#include <gr/Context.h>

#include <cstdint>
#include <map>

namespace framework {

class ScreenFramebuffer;

// Draws the screen as the player sees it into the frame buffer bound in the
// current GL context: the game's frame (the screen frame buffer's colour
// texture) upright for the orientation, and over it the web panels as they
// are shown now, each with its page. That context shares the game context's
// objects but is not it, so the game's state cache stays true; the
// compositor sets the state it needs once and keeps a texture for each page
// shown. Made, used and destroyed with that context current; main thread only.
class ScreenCompositor {
public:
    // The screen frame buffer outlives the compositor.
    explicit ScreenCompositor(const ScreenFramebuffer& screen);
    ~ScreenCompositor();
    ScreenCompositor(const ScreenCompositor&) = delete;
    ScreenCompositor& operator=(const ScreenCompositor&) = delete;

    // Into the viewport at (x, y) of width x height pixels, in GL's window
    // coordinates.
    void draw(gr::Context::OrientationType orientation, int x, int y, int width, int height);

private:
    // The screen upright is width x height logical pixels.
    void drawWebPanels(gr::Context::OrientationType orientation, int width, int height);

    const ScreenFramebuffer& m_screen;
    // Textures of the pages shown at the last draw, by page serial.
    std::map<std::uint64_t, unsigned> m_pages;
};

} // namespace framework

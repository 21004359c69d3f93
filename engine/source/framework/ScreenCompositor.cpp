/*
 * Draws the game's offscreen colour texture to the window as one textured quad, turned to the
 * current orientation, and then draws each visible web panel's page over it with a fade. The
 * constructor sets the fixed-function state that both draws rely on: texturing, vertex and
 * texture-coordinate arrays, premultiplied blending and a black clear colour. Page textures are
 * cached in m_pages by page serial from one draw to the next. Each drawWebPanels call moves the
 * textures it still uses to a fresh map, uploads pages it has not seen before, and deletes the
 * textures of pages it did not draw.
 */
#include <framework/ScreenCompositor.h>

#include <framework/ScreenFramebuffer.h>
#include <framework/ScreenRotation.h>
#include <gr/ogles/EGL_GL.h>
#include <pf/WebPanel.h>

#include <GLES/gl.h>

#include <algorithm>

namespace framework {

namespace {

// A quad's corners (top-left, top-right, bottom-left, bottom-right) from
// logical screen points to clip space.
void toClipSpace(const math::float2 screen[4], int width, int height, float out[8]) {
    // x goes from [0, width] to [-1, 1], and y is flipped so that the screen's top becomes +1.
    // With width 480, x 120 gives 120 / 480 * 2 - 1 = -0.5; with height 320, y 0 gives 1.
    for (int i = 0; i < 4; ++i) {
        out[i * 2] = screen[i].x / width * 2 - 1;
        out[i * 2 + 1] = 1 - screen[i].y / height * 2;
    }
}

} // namespace

ScreenCompositor::ScreenCompositor(const ScreenFramebuffer& screen) : m_screen(screen) {
    gr::EGL_GL& gl = gr::gl();
    gl.glEnable(GL_TEXTURE_2D);
    gl.glEnableClientState(GL_VERTEX_ARRAY);
    gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // Pages are premultiplied; the fade scales all four channels.
    gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.glClearColor(0, 0, 0, 1);
}

// Only the page textures are deleted here; the colour texture comes from the ScreenFramebuffer and
// is left to it.
ScreenCompositor::~ScreenCompositor() {
    for (const auto& page : m_pages)
        gr::gl().glDeleteTextures(1, &page.second);
}

void ScreenCompositor::draw(gr::Context::OrientationType orientation, int x, int y, int width, int height) {
    gr::EGL_GL& gl = gr::gl();
    // Orientations 1 and 3 swap the sides, so the logical screen is as wide as the framebuffer is
    // high.
    const bool turned = orientation == 1 || orientation == 3;
    const int screenWidth = turned ? m_screen.height() : m_screen.width();
    const int screenHeight = turned ? m_screen.width() : m_screen.height();
    math::float2 corners[4];
    float positions[8];
    float uv[8];
    for (int i = 0; i < 4; ++i) {
        // The low bit of i picks the right edge and its high bit the bottom, giving top-left,
        // top-right, bottom-left, bottom-right, the order a four-vertex triangle strip needs.
        corners[i] = math::float2(float(i & 1) * screenWidth, float(i >> 1) * screenHeight);
        const math::float2 view = screenToView(orientation, screenWidth, screenHeight, corners[i]);
        // Each screen corner is mapped back into the framebuffer's view to find the texel that
        // belongs there; v is flipped because GL texture rows start at the bottom.
        uv[i * 2] = view.x / m_screen.width();
        uv[i * 2 + 1] = 1 - view.y / m_screen.height();
    }
    toClipSpace(corners, screenWidth, screenHeight, positions);
    gl.glViewport(x, y, width, height);
    // Bound again so that this context sees what the game's drew into it.
    gl.glBindTexture(GL_TEXTURE_2D, m_screen.colourTexture());
    gl.glVertexPointer(2, GL_FLOAT, 0, positions);
    gl.glTexCoordPointer(2, GL_FLOAT, 0, uv);
    gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The panels use the same logical screen space and are drawn after the game's picture, so they
    // cover it.
    drawWebPanels(orientation, screenWidth, screenHeight);
}

void ScreenCompositor::drawWebPanels(gr::Context::OrientationType orientation, int width, int height) {
    gr::EGL_GL& gl = gr::gl();
    // Holds this draw's page textures by serial and replaces m_pages at the end, so a texture
    // stays cached only while its page keeps being drawn.
    std::map<std::uint64_t, unsigned> shown;
    const std::int64_t now = pf::WebPanel::now();
    gl.glEnable(GL_BLEND);
    for (const pf::WebPanel* panel : pf::WebPanel::panels()) {
        const float alpha = panel->presentedAlpha(now);
        // A faded-out panel, or one with no page pixels yet, draws nothing and so also loses its
        // cached texture.
        if (alpha <= 0 || !panel->pagePixels())
            continue;
        const int pageWidth = panel->pageWidth();
        const int pageHeight = panel->pageHeight();
        unsigned& texture = shown[panel->pageSerial()];
        const auto uploaded = m_pages.find(panel->pageSerial());
        // A cached texture is taken out of m_pages so that the cleanup below does not delete it;
        // its pixels are not uploaded again, because the serial is treated as naming the same
        // pixels.
        if (uploaded != m_pages.end()) {
            texture = uploaded->second;
            m_pages.erase(uploaded);
            gl.glBindTexture(GL_TEXTURE_2D, texture);
        } else {
            gl.glGenTextures(1, &texture);
            gl.glBindTexture(GL_TEXTURE_2D, texture);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pageWidth, pageHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                            panel->pagePixels());
        }
        // The part of the page in the panel: the page is at least as high as
        // the panel, and may be narrower or wider.
        const pf::WebPanel::Rect& frame = panel->frame();
        // Example: a page 300 wide in a frame 400 wide is drawn 300 across, while a page 800 wide
        // is cut to 400.
        const float right = std::min(float(pageWidth), frame.width);
        const float top = panel->scroll();
        // Example: with scroll 100, frame height 200 and a page 250 high, rows 100 to 250 are
        // shown.
        const float bottom = std::min(float(pageHeight), top + frame.height);
        math::float2 corners[4];
        float positions[8];
        float uv[8];
        for (int i = 0; i < 4; ++i) {
            const math::float2 page(i & 1 ? right : 0, i >> 1 ? bottom : top);
            // Page points go to view space through the panel and then to logical screen space, the
            // inverse of the mapping draw uses for the game's texture.
            corners[i] = viewToScreen(orientation, width, height, panel->pageToView(page));
            uv[i * 2] = page.x / pageWidth;
            // v grows with page y, so the first row of pagePixels is drawn at the page's top, with
            // no flip.
            uv[i * 2 + 1] = page.y / pageHeight;
        }
        toClipSpace(corners, width, height, positions);
        gl.glColor4f(alpha, alpha, alpha, alpha);
        gl.glVertexPointer(2, GL_FLOAT, 0, positions);
        gl.glTexCoordPointer(2, GL_FLOAT, 0, uv);
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    // Restored so that the next draw of the game's picture is neither tinted nor blended.
    gl.glColor4f(1, 1, 1, 1);
    gl.glDisable(GL_BLEND);
    // The pages no longer shown.
    for (const auto& page : m_pages)
        gl.glDeleteTextures(1, &page.second);
    // After the swap, m_pages holds exactly the textures drawn this time; the old map holds only
    // deleted names and is discarded with shown.
    m_pages.swap(shown);
}

} // namespace framework

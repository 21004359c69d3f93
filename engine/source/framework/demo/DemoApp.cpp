// A small application of the shell's own: a sprite bouncing over the screen,
// a cross following the pointer, a square under every finger, a red and a
// green marker in the screen's top corners. Keys 0 to 3 turn the screen,
// tilting it past 0.75 g turns it between the two landscape orientations as
// the game does, Escape quits.
#include <framework/App.h>
#include <framework/OSInterface.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <lang/Ptr.h>
#include <pf/Accelerometer.h>

#include <cmath>
#include <vector>

namespace {

constexpr int MARKER = 48;
constexpr int SPRITE = 64;
// The sprite keeps this far from the edges, off the markers.
constexpr int MARGIN = 64;

// Builds a 64 by 64 disc of four bytes per texel, measuring from each texel's centre. For example,
// corner texel (0,0) has dx = dy = -31.5 and r ≈ 44.5, beyond the radius 32, so it is all zeros.
// Texels with r above 26 are in the ring, with only the first and last bytes set.
lang::Ptr<gr::Image> makeSprite(gr::Context* context) {
    std::vector<unsigned char> texels;
    for (int y = 0; y < SPRITE; ++y) {
        for (int x = 0; x < SPRITE; ++x) {
            const float dx = x - SPRITE / 2 + 0.5f;
            const float dy = y - SPRITE / 2 + 0.5f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const bool ring = r > SPRITE / 2 - 6;
            const bool inside = r < SPRITE / 2;
            texels.insert(texels.end(), {static_cast<unsigned char>(inside ? 255 : 0),
                                         static_cast<unsigned char>(inside && !ring ? 200 : 0),
                                         static_cast<unsigned char>(inside && !ring ? 40 : 0),
                                         static_cast<unsigned char>(inside ? 255 : 0)});
        }
    }
    lang::Ptr<gr::Image> image = context->createImage(SPRITE, SPRITE, 0, gr::SurfaceFormat::A8B8G8R8, nullptr);
    // The source pitch is SPRITE * 4 bytes per row, matching the loop above.
    image->blt(0, 0, texels.data(), SPRITE * 4, 0, SPRITE, SPRITE, gr::SurfaceFormat::A8B8G8R8, nullptr,
               gr::SurfaceFormat());
    return image;
}

class DemoApp : public framework::App {
public:
    // The cursor starts at the screen's centre. The accelerometer starts here and afterwards
    // follows activation.
    DemoApp(framework::OSInterface* os, gr::Context* context)
        : App(os), m_accelerometer(new pf::Accelerometer), m_sprite(makeSprite(context)),
          m_cursorX(context->width() / 2), m_cursorY(context->height() / 2) {
        m_accelerometer->start();
    }

    // Each frame checks the tilt, moves the sprite, and then draws inside a RenderScene scope that
    // closes before present.
    void update(float dt, gr::Context* context, int) override {
        rotateByTilt(context->orientation());
        move(dt, context->width(), context->height());
        {
            gr::Context::RenderScene scene(context);
            context->clear(0xFF203048, true, false, false);
            context->fillRect2D(0xFFFF0000, 0, 0, MARKER, MARKER);
            // Placing the green marker at width - MARKER keeps it in the top-right corner after a
            // resize or a turn.
            context->fillRect2D(0xFF00FF00, context->width() - MARKER, 0, MARKER, MARKER);
            m_sprite->draw(context, m_x, m_y, 0, 0, SPRITE, SPRITE, SPRITE, SPRITE);
            // Draws a 40-pixel square centred on each current touch.
            for (int i = 0; i < touches().size(); ++i)
                context->fillRect2D(0xC0FFFFFF, touches()[i].x - 20, touches()[i].y - 20, 40, 40);
            context->drawLine2D(0xFFFFFFFF, m_cursorX - 12, m_cursorY, m_cursorX + 12, m_cursorY, 2);
            context->drawLine2D(0xFFFFFFFF, m_cursorX, m_cursorY - 12, m_cursorX, m_cursorY + 12, 2);
        }
        context->present();
        context->statistics.reset();
    }

    void keyDown(KeyType key) override {
        if (key >= KEY_0 && key <= KEY_3)
            osInterface()->setOrientation(key - KEY_0);
        else if (key == KEY_ESCAPE)
            quit(0);
    }

    void mouseMove(int x, int y) override {
        m_cursorX = x;
        m_cursorY = y;
    }

    void activate(bool active) override {
        App::activate(active);
        if (active)
            m_accelerometer->start();
        else
            m_accelerometer->stop();
    }

private:
    // The game's rule: from 1 to 3 above +0.75 g, from any other to 1 at -0.75 g or below.
    void rotateByTilt(gr::Context::OrientationType orientation) {
        // Between +0.75 g and -0.75 g nothing changes, so a level device keeps its orientation.
        // From 0 or 2, a tilt to -0.75 g also goes to 1.
        const float y = m_accelerometer->getDataFiltered().y;
        if (orientation == 1 && y > 0.75f)
            osInterface()->setOrientation(3);
        else if (orientation != 1 && y <= -0.75f)
            osInterface()->setOrientation(1);
    }

    // The velocity is in pixels per second. An overshoot reverses it, and the position is then
    // clamped. With width 640, x stays within [64, 512], so x = 520 flips m_vx and is set back to
    // 512.
    void move(float dt, int width, int height) {
        m_x += m_vx * dt;
        m_y += m_vy * dt;
        if (m_x < MARGIN || m_x > width - MARGIN - SPRITE)
            m_vx = -m_vx;
        if (m_y < MARGIN || m_y > height - MARGIN - SPRITE)
            m_vy = -m_vy;
        // On a screen narrower than 192 pixels the upper bound falls below MARGIN, and fmax keeps
        // the sprite at MARGIN.
        m_x = std::fmax(MARGIN, std::fmin(m_x, width - MARGIN - SPRITE));
        m_y = std::fmax(MARGIN, std::fmin(m_y, height - MARGIN - SPRITE));
    }

    lang::Ptr<pf::Accelerometer> m_accelerometer;
    lang::Ptr<gr::Image> m_sprite;
    // The sprite starts at the top-left corner of its allowed area.
    float m_x = MARGIN;
    float m_y = MARGIN;
    float m_vx = 240;
    float m_vy = 170;
    int m_cursorX;
    int m_cursorY;
};

} // namespace

namespace framework {

void configure(App::Configuration& config, OSInterface&) {
    // The first orientation and the frame rate the demo asks for.
    config.orientation = 3;
    config.framerate = 30;
}

// Receives the context already made; the constructor needs it for the sprite and for the cursor's
// start.
App* init(OSInterface* os, gr::Context* context) { return new DemoApp(os, context); }

} // namespace framework

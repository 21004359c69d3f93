// The resources the game builds from its 2D data files, the files from
// outside: a sprite sheet, a composite set over its sprites, a bitmap font and
// a text file, loaded into game::Resources on a real (headless) GL context
// and then drawn and measured as the scripts can. Images of the game's own
// stand beside them. Loads may be refused; nothing else may go wrong.
// Input: the four files, apart by "@@@@".
#include <framework/FrameImage.h>
#include <framework/HeadlessScreen.h>
#include <game/Resources.h>
#include <game/TextGroupSet.h>
#include <gr/Context.h>
#include <gr/ogles/EGL_createContext.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include "support/Scratch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const int SCREEN = 256;
const char* const FILES[] = {"sheet", "compo", "font", "texts"};
const char* const SPRITES[] = {"button", "arrow", "big", "ok", "house", "42"};
const char* const TEXTS[] = {"TITLE", "PLAY"};
const char* const LANGUAGES[] = {"en_EN", "de_DE", "ALL"};

void writeImage(const char* name, int width, int height) {
    framework::FrameImage image;
    image.width = width;
    image.height = height;
    image.rgba.resize(size_t(width) * height * 4);
    for (size_t i = 0; i < image.rgba.size(); ++i)
        image.rgba[i] = uint8_t(i * 7);
    image.writePng(fuzzsupport::scratchPath(name).c_str());
}

// One GL context for the whole run, with the images the files name. It
// stays until the process ends.
struct Gl {
    framework::HeadlessScreen screen;
    lang::Ptr<gr::Context> context;
};

gr::Context* context() {
    static Gl* gl = [] {
        Gl* made = new Gl;
        made->screen.createWindow(SCREEN, SCREEN);
        made->screen.createView(SCREEN, SCREEN, 32, false);
        made->context = gr::EGL_createContext(SCREEN, SCREEN, 0, [] {});
        writeImage("sheet.png", 64, 64);
        writeImage("font.png", 128, 128);
        return made;
    }();
    return gl->context;
}

// Runs what may be refused.
template <class F>
void attempt(F f) {
    try {
        f();
    } catch (const lang::Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gr::Context* gl = context();
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t from = 0;
    for (const char* file : FILES) {
        const size_t end = std::min(input.find("@@@@", from), input.size());
        const std::string bytes = input.substr(std::min(from, input.size()), end - std::min(from, input.size()));
        fuzzsupport::writeScratchFile(std::string(file) + ".dat", bytes.data(), bytes.size());
        from = end + 4;
    }

    {
        game::Resources res(gl);
        res.setPath(fuzzsupport::scratchFolder());
        attempt([&] { res.createSpriteSheet("sheet.dat", false); });
        attempt([&] { res.createCompoSpriteSet("compo.dat", false); });
        attempt([&] { res.createBitmapFont("font.dat", false); });
        attempt([&] { res.createTextGroupSet("texts.dat", false); });
        res.useFont("font");

        gr::Context::RenderScene scene(gl);
        for (const char* name : SPRITES) {
            attempt([&] {
                res.getSpriteWidth(name);
                res.getSpritePivotY(name);
                res.drawSprite(name, 10, 20,
                               game::Anchor(game::Anchor::VERTICAL_VPIVOT, game::Anchor::HORIZONTAL_HCENTER));
                res.drawSprite(name, 30, 40, 200, -5,
                               game::Anchor(game::Anchor::VERTICAL_BOTTOM, game::Anchor::HORIZONTAL_RIGHT));
            });
        }
        for (const char* language : LANGUAGES) {
            attempt([&] { res.loadLocale("texts", language); });
            res.useLocale(language);
            for (const char* id : TEXTS) {
                attempt([&] {
                    const lang::String text = res.getString("texts", id);
                    res.getStringWidth(text, -3, 1000);
                    res.drawString("texts", id, 5, 60, game::Anchor(game::Anchor::VERTICAL_BASELINE, 0));
                });
            }
        }
        attempt([&] {
            res.getFontHeight();
            res.getStringWidth("Kivo \xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", 0, 9);
        });
        res.releaseSpriteSheet("sheet");
        attempt([&] { res.drawSprite("ok", 0, 0, game::Anchor()); });
    }
    gl->present();
    return 0;
}

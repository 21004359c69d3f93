#include "PageFonts.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <string>

namespace pf {

namespace {

const char* const FONT_FOLDER = "/usr/share/fonts/truetype/dejavu/";
const char* const FONT_FILES[] = {"DejaVuSans.ttf",       "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf",
                                  "DejaVuSerif-Bold.ttf", "DejaVuSansMono.ttf",  "DejaVuSansMono-Bold.ttf"};

// The generic families, and an italic asked of a face that has none drawn
// slanted, as the system's configuration would do it.
const char* const FONT_RULES = R"(<?xml version="1.0"?>
<fontconfig>
  <alias binding="same"><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>serif</family><prefer><family>DejaVu Serif</family></prefer></alias>
  <alias binding="same"><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <match target="font">
    <test name="slant" compare="eq"><const>roman</const></test>
    <test target="pattern" name="slant" compare="not_eq"><const>roman</const></test>
    <edit name="matrix" mode="assign">
      <times><name>matrix</name><matrix><double>1</double><double>0.2</double><double>0</double><double>1</double></matrix></times>
    </edit>
    <edit name="slant" mode="assign"><const>oblique</const></edit>
  </match>
</fontconfig>
)";

FcConfig* pageFontConfig() {
    FcConfig* config = FcConfigCreate();
    bool any = false;
    for (const char* file : FONT_FILES) {
        const std::string path = std::string(FONT_FOLDER) + file;
        any = FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str())) || any;
    }
    if (!any || !FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(FONT_RULES), FcFalse)) {
        FcConfigDestroy(config);
        return FcInitLoadConfigAndFonts();
    }
    return config;
}

} // namespace

// The leak checker's workarounds in the programs that draw pages (its
// thread-local bounds, every program on GL: gr/ogles/EGL_Context.cpp).
// fontconfig links the parts of its character sets and patterns by offsets
// the checker cannot follow, so what the font map holds for the process's
// life would be reported as leaked. The suppressions, here as every program
// on the shell links this file, also name libdbus, which SDL's video start
// opens: when no session bus is set it looks for one through the X display
// and loses a 1 KB buffer of its own when there is none (libdbus 1.14).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

std::mutex& pageLayoutLock() {
    static std::mutex lock;
    return lock;
}

PangoFontMap* pageFontMap() {
    static PangoFontMap* const map = [] {
        PangoFontMap* fonts = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fonts), pageFontConfig());
        return fonts;
    }();
    return map;
}

} // namespace pf

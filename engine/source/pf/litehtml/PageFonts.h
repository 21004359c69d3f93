#pragma once

#include <mutex>

typedef struct _PangoFontMap PangoFontMap;

namespace pf {

// Pages are laid out and drawn one at a time: Pango's font map and
// fontconfig are shared by all of them.
std::mutex& pageLayoutLock();

// The fonts of every page, made on first use and never freed: DejaVu Sans,
// Serif and Sans Mono from Debian's fonts-dejavu-core, in a fontconfig
// configuration of their own (the generic families name them; italics are
// slanted from the upright faces), so that a page looks the same whatever
// fonts the machine has. Without those files, the system's fonts. Only under
// pageLayoutLock().
PangoFontMap* pageFontMap();

} // namespace pf

/*
 * Holds palette entries as four bytes each in A8R8G8B8 form, sized from the entry count.
 * setEntries converts incoming entries from the caller's format into that store at an entry index,
 * and getEntries converts them back out into the caller's format.
 */
#include <gr/ogles/EGL_Palette.h>

namespace gr {

EGL_Palette::EGL_Palette(int entries) : m_count(entries), m_entryFormat(SurfaceFormat::A8R8G8B8) {
    m_entries.resize(entries * 4, 0);
}

void EGL_Palette::setEntries(int first, const void* data, const SurfaceFormat& format, int count) {
    m_entryFormat.copyPixels(m_entries.begin() + first * 4, SurfaceFormat(), nullptr, format, data, SurfaceFormat(),
                             nullptr, count);
}

void EGL_Palette::getEntries(int first, void* data, const SurfaceFormat& format, int count) {
    format.copyPixels(data, SurfaceFormat(), nullptr, m_entryFormat, m_entries.begin() + first * 4, SurfaceFormat(),
                      nullptr, count);
}

} // namespace gr

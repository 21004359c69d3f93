#pragma once

#include <gr/Palette.h>
#include <lang/Array.h>

namespace gr {

// A colour table kept as A8R8G8B8; GL textures do not use it. Entry ranges
// must lie within the count.
class EGL_Palette : public Palette {
public:
    explicit EGL_Palette(int entries);

    void setEntries(int first, const void* data, const SurfaceFormat& format, int count) override;
    // Reads count entries from first on, like setEntries writes them.
    void getEntries(int first, void* data, const SurfaceFormat& format, int count) override;
    int entries() const override { return m_count; }

    const unsigned char* data() const { return m_entries.begin(); }

private:
    lang::Array<unsigned char> m_entries;
    int m_count;
    SurfaceFormat m_entryFormat;
};

} // namespace gr

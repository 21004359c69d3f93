#pragma once

#include <gr/BaseTexture.h>
#include <gr/Rect.h>
#include <lang/String.h>

namespace gr {

// A 2D texture with mip levels.
class Texture : public BaseTexture {
public:
    Texture() : BaseTexture(CLASSID_TEXTURE) {}

    // Uploads width x height pixels of one mip level at (x, y); pitch is in bytes.
    virtual void blt(int x, int y, const void* data, int pitch, int level, int width, int height,
                     const SurfaceFormat& format, const void* palette, const SurfaceFormat& paletteFormat) = 0;
    virtual void clear() = 0;
    virtual Rect rect() const = 0;
    virtual void getData(void** data, int* pitch) const = 0;
    virtual const lang::String& getName() const = 0;
    virtual void setName(const lang::String& name) = 0;
};

} // namespace gr

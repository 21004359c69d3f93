#pragma once

#include <gr/ContextObject.h>
#include <gr/SurfaceFormat.h>
#include <math/float2.h>

namespace gr {

class Context;
class Shader;
class Texture;

// A drawable 2D picture of any size.
class Image : public ContextObject {
public:
    Image() : ContextObject(CLASSID_IMAGE) {}

    // Draws the source rectangle (srcX, srcY, srcWidth, srcHeight) at (x, y) in
    // screen pixels with the size (width, height).
    virtual void draw(Context* context, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight, float width,
                      float height) = 0;
    // Draws at (x, y) with the size (width, height) and four texture coordinates.
    virtual void draw(Context* context, float x, float y, float width, float height, const math::float2* uv) = 0;
    virtual void blt(int x, int y, const void* data, int pitch, int level, int width, int height,
                     const SurfaceFormat& format, const void* palette, const SurfaceFormat& paletteFormat) = 0;
    virtual void clear() = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual SurfaceFormat format() const = 0;
    virtual void getData(void** data, int* pitch) const = 0;
    virtual Texture* getTexture() const { return nullptr; }
    virtual Shader* getShader() const { return nullptr; }
};

} // namespace gr

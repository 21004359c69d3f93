#pragma once

#include <gr/ContextObject.h>
#include <gr/SurfaceFormat.h>

namespace gr {

// Anything a shader can sample.
class BaseTexture : public ContextObject {
public:
    explicit BaseTexture(ClassId classId) : ContextObject(classId) {}

    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual SurfaceFormat format() const = 0;
};

} // namespace gr

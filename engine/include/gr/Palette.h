#pragma once

#include <gr/ContextObject.h>
#include <gr/SurfaceFormat.h>

namespace gr {

// A table of colours, filled and read in any convertible format.
class Palette : public ContextObject {
public:
    Palette() : ContextObject(CLASSID_PALETTE) {}

    virtual void setEntries(int first, const void* data, const SurfaceFormat& format, int count) = 0;
    virtual void getEntries(int first, void* data, const SurfaceFormat& format, int count) = 0;
    virtual int entries() const = 0;
};

} // namespace gr

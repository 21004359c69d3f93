#pragma once

#include <gr/SurfaceFormat.h>
#include <lang/Array.h>
#include <lang/Object.h>

namespace gr {

// A copy of one texture upload, replayed when the GL objects are rebuilt.
class ShadowingSurfaceData : public lang::Object {
public:
    int m_x = 0;
    int m_y = 0;
    lang::Array<unsigned char> m_data;
    int m_pitch = 0;
    int m_level = 0;
    int m_width = 0;
    int m_height = 0;
    SurfaceFormat m_format;
    SurfaceFormat m_paletteFormat;
};

} // namespace gr

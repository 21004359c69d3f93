#pragma once

#include <gr/BaseTexture.h>

namespace gr {

// A texture of six square faces. The OpenGL ES device makes none.
class CubeTexture : public BaseTexture {
public:
    using BaseTexture::BaseTexture;
};

} // namespace gr

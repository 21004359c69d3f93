#pragma once

#include <img/RgbaImage.h>

namespace framework {

// A frame as a person sees it.
using FrameImage = img::RgbaImage;

} // namespace framework

#pragma once

#include <lang/Object.h>
#include <lang/String.h>

namespace pf {

class VideoPlayerObserver;

// The platform side of pf::VideoPlayer: a delegate per playback.
class VideoPlayerImpl : public lang::Object {
public:
    bool playFullscreen(const lang::String& path, VideoPlayerObserver* observer);
};

} // namespace pf

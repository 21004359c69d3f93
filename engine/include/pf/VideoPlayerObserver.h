#pragma once

namespace pf {

// Told once when a movie started by pf::VideoPlayer has ended.
class VideoPlayerObserver {
public:
    virtual void videoPlayEnded() = 0;

protected:
    ~VideoPlayerObserver() {}
};

} // namespace pf

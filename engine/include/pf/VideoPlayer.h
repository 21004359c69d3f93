#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace pf {

class VideoPlayerImpl;
class VideoPlayerObserver;

// Plays movie files full screen over the game. It holds nothing between
// calls: every playback runs on by itself. Main thread only.
class VideoPlayer : public lang::Object {
public:
    VideoPlayer();
    ~VideoPlayer() override;

    // Starts playing the file and returns at once; the observer (may be null,
    // not owned) is told once, on the main thread, after the movie has gone
    // and the status bar is turned back. It must live until then, unless the
    // shell is torn down first: a teardown ends playbacks without a word.
    // False when this platform can play no movie (no shell).
    bool playFullscreen(const lang::String& path, VideoPlayerObserver* observer);

private:
    lang::Ptr<VideoPlayerImpl> m_impl;
};

} // namespace pf

#pragma once

#include <lang/Object.h>
#include <lang/String.h>

namespace pf {

class VideoPlayerObserver;

// One playback of pf::VideoPlayer: presents the movie through the platform
// host and runs the end of playback once. Main thread only.
class VideoPlayerDelegate : public lang::Object {
public:
    // Keeps the observer (may be null, not owned), waits for the end of
    // playback and presents the movie. False, waiting for nothing, when the
    // host can play no movie.
    bool playMovieAtURL(const lang::String& path, VideoPlayerObserver* observer);
    // The movie player's end of playback and its exit from full screen both
    // come here; the first takes the movie away, turns the status bar back,
    // lets the delegate go and then tells the observer. Later calls do nothing.
    void playEnded();

private:
    VideoPlayerObserver* m_observer = nullptr;
    bool m_waiting = false;
};

} // namespace pf

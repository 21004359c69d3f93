/*
 * Plays a film full screen through the platform host. Each call makes a new delegate that asks the
 * host to present the film. When the host reports the end through playEnded, the delegate
 * dismisses the film, restores the status bar and tells the observer once.
 */
#include <pf/VideoPlayer.h>

#include "VideoPlayerImpl.h"

#include <pf/PlatformHost.h>
#include <pf/VideoPlayerDelegate.h>
#include <pf/VideoPlayerObserver.h>

namespace pf {

VideoPlayer::VideoPlayer() : m_impl(new VideoPlayerImpl) {}

VideoPlayer::~VideoPlayer() = default;

bool VideoPlayer::playFullscreen(const lang::String& path, VideoPlayerObserver* observer) {
    return m_impl->playFullscreen(path, observer);
}

bool VideoPlayerImpl::playFullscreen(const lang::String& path, VideoPlayerObserver* observer) {
    lang::Ptr<VideoPlayerDelegate> delegate = new VideoPlayerDelegate;
    return delegate->playMovieAtURL(path, observer);
}

bool VideoPlayerDelegate::playMovieAtURL(const lang::String& path, VideoPlayerObserver* observer) {
    m_observer = observer;
    m_waiting = true;
    // m_waiting is set before presenting so that an end reported during presentMovie is still
    // handled; in that case, or when the host refuses, the call returns false.
    if (!PlatformHost::get().presentMovie(this, path))
        m_waiting = false;
    return m_waiting;
}

void VideoPlayerDelegate::playEnded() {
    // Only the first end after a present is passed on; later calls return here.
    if (!m_waiting)
        return;
    m_waiting = false;
    // Dismissing lets the host's reference go: this one keeps the delegate
    // until the observer has been taken.
    lang::Ptr<VideoPlayerDelegate> self = this;
    PlatformHost& host = PlatformHost::get();
    host.dismissMovie(this);
    host.restoreStatusBarOrientation();
    VideoPlayerObserver* observer = m_observer;
    // The reference is dropped before the observer runs, so from here only the copied observer
    // pointer is used.
    self = nullptr;
    if (observer)
        observer->videoPlayEnded();
}

} // namespace pf

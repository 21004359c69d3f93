#pragma once

#include <lang/Ptr.h>
#include <pf/PlatformHost.h>
#include <pf/VideoPlayerDelegate.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A platform host that installs itself for its lifetime, answers alerts with
// a set button and records every call in order. Movies end when the test
// calls endMovies.
class RecordingHost final : public pf::PlatformHost {
public:
    RecordingHost() { set(this); }
    ~RecordingHost() { set(nullptr); }
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    // The index runAlert answers with.
    int pressed = 0;
    std::vector<std::string> calls;

    // Sends each movie playing the movie player's two end notifications.
    void endMovies();
    int moviesPlaying() const { return static_cast<int>(m_movies.size()); }

    int runAlert(const lang::String& title, const lang::String& message, const char* const* buttons,
                 int count) override;
    bool presentMovie(pf::VideoPlayerDelegate* delegate, const lang::String& path) override;
    void dismissMovie(pf::VideoPlayerDelegate* delegate) override;
    void restoreStatusBarOrientation() override { calls.push_back("status bar"); }
    int screenWidth() const override { return 768; }
    int screenHeight() const override { return 1024; }
    // The screen's clock stands still unless the test moves it.
    std::int64_t micros = 0;
    std::int64_t nowMicros() const override { return micros; }
    // Whether it stands for a shell on a fixed-step clock.
    bool fixed = false;
    bool isClockVirtual() const override { return fixed; }

private:
    std::vector<lang::Ptr<pf::VideoPlayerDelegate>> m_movies;
};

} // namespace testsupport

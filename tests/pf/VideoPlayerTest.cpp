/*
 * Checks that VideoPlayer::playFullscreen hands a movie to the host, and that the observer hears
 * videoPlayEnded exactly once, after the host has dismissed the movie and turned the status bar
 * back. It also checks that a player released early does not stop its playback.
 */
#include "support/RecordingHost.h"

#include <pf/VideoPlayer.h>
#include <pf/VideoPlayerObserver.h>

#include <gtest/gtest.h>

namespace {

// Records when it is told, and what the host had done by then.
struct Observer final : pf::VideoPlayerObserver {
    explicit Observer(const testsupport::RecordingHost& h) : host(h) {}
    const testsupport::RecordingHost& host;
    std::vector<std::vector<std::string>> told;
    // Copies the host's calls at the moment of notice, so the test can see that dismiss and status
    // bar came before it.
    void videoPlayEnded() override { told.push_back(host.calls); }
};

TEST(VideoPlayer, ObserverIsToldOnceAfterTheMovieIsGoneAndTheStatusBarTurnedBack) {
    testsupport::RecordingHost host;
    Observer observer(host);
    lang::Ptr<pf::VideoPlayer> player = new pf::VideoPlayer;
    EXPECT_TRUE(player->playFullscreen("/data/intro.m4v", &observer));
    // The player keeps nothing: the playback runs on by itself.
    player = nullptr;
    EXPECT_EQ(host.calls, std::vector<std::string>{"present /data/intro.m4v"});
    EXPECT_TRUE(observer.told.empty());

    // Both of the movie player's end notifications arrive.
    host.endMovies();
    const std::vector<std::string> ended = {"present /data/intro.m4v", "dismiss", "status bar"};
    ASSERT_EQ(observer.told.size(), 1u);
    EXPECT_EQ(observer.told[0], ended);
    EXPECT_EQ(host.moviesPlaying(), 0);
}

TEST(VideoPlayer, TwoPlaybacksEndApartAndANullObserverIsAllowed) {
    testsupport::RecordingHost host;
    Observer observer(host);
    lang::Ptr<pf::VideoPlayer> player = new pf::VideoPlayer;
    // With a null observer, the end of a.m4v tells no one, so only b.m4v's end reaches told.
    EXPECT_TRUE(player->playFullscreen("a.m4v", nullptr));
    EXPECT_TRUE(player->playFullscreen("b.m4v", &observer));
    EXPECT_EQ(host.moviesPlaying(), 2);
    host.endMovies();
    EXPECT_EQ(observer.told.size(), 1u);
    EXPECT_EQ(host.moviesPlaying(), 0);
}

// No RecordingHost exists here, and playFullscreen then returns false.
TEST(VideoPlayer, WithoutAShellNothingPlays) {
    lang::Ptr<pf::VideoPlayer> player = new pf::VideoPlayer;
    EXPECT_FALSE(player->playFullscreen("a.m4v", nullptr));
}

} // namespace

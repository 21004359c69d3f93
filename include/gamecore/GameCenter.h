#pragma once

#include <gamecore/GameCenterListener.h>
#include <gamecore/GameService.h>

#include <lang/String.h>

#include <functional>
#include <memory>

namespace gamecore {

class CompletionQueue;

// The game's client of the game service: signs the local player in, reports
// scores and achievements, loads leaderboards and achievements and shows the
// service's views. It keeps no results: each completion hands its result to
// the listener (the game object), which writes the script tables and calls
// the scripts. Completions run from the listener's completion queue between
// frames, never inside a request. Every request but the sign-in does nothing
// while no player is signed in. Main thread only.
class GameCenter {
public:
    // Owns the service; the listener must outlive the client, which hands
    // itself to the listener until it goes. Starts observing sign-in changes
    // when the service is available.
    GameCenter(GameCenterListener* listener, GameService* service);
    // Drops the completions that have not run yet.
    ~GameCenter();
    GameCenter(const GameCenter&) = delete;
    GameCenter& operator=(const GameCenter&) = delete;

    bool isGameCenterAvailable() const;

    // Silent sign-in: a failure shows no alert.
    void firstInit();
    // Sign-in that alerts the player to a failure.
    void init();
    // Hands the signed-in player to the listener.
    void enableGameCenter();

    void postHighscore(const lang::String& category, double score);
    void unlockAchievement(const lang::String& identifier, float percent);
    void getLeaderboardScoresForRange(const lang::String& category, int first, int count);
    void loadLeaderboardCategories();
    void loadAchievementMetaData();
    void loadAchievements();
    void showAchievement();
    void showLeaderboards();

    // A gr::Context::OrientationType, for the service's views.
    void setOrientation(int orientation);

private:
    GameCenterListener* m_listener;
    CompletionQueue* m_queue;
    std::unique_ptr<GameService> m_service;

    bool signedIn() const;
    void authenticate(bool alertFailure);
    void authenticationChanged();
    void showAlert(const GameService::Error& error, bool show);
    void showView(GameService::View view);

    // The handler, run from the completion queue when the service answers.
    template <class... A>
    std::function<void(A...)> later(std::function<void(A...)> handler);
};

} // namespace gamecore

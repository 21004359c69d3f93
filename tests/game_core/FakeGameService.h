/*
 * Stands in for a game service whose answers the test controls. Each request appends a fixed text
 * to log, and its completion is queued by kind in a deque until the test calls it through
 * complete, oldest first. signIn and signOut change the player and call the function registered
 * through observeAuthentication, imitating a change on the service's side. isAvailable simply
 * returns the public flag available.
 */
#pragma once

#include <gamecore/GameService.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>

// A game service whose answers the test gives: it keeps each request's
// completion until the test calls it, and writes the requests to log.
class FakeGameService : public gamecore::GameService {
public:
    bool isAvailable() const override { return available; }

    void authenticate(Done done) override {
        log += "authenticate;";
        authentications.push_back(done);
    }
    void observeAuthentication(std::function<void()> changed) override {
        // An empty function is logged as the client stopping observation, and it is stored like
        // any other.
        log += changed ? "observe;" : "stopObserving;";
        authenticationChanged = changed;
    }
    Player localPlayer() const override { return player; }

    void reportScore(const lang::String& category, int64_t value, Done done) override {
        log += std::string("reportScore(") + category.c_str() + "," + std::to_string(value) + ");";
        scoreReports.push_back(done);
    }
    void reportAchievement(const lang::String& identifier, double percent, Done done) override {
        // std::to_string prints the percent with six decimals, so 100 appears as 100.000000.
        log += std::string("reportAchievement(") + identifier.c_str() + "," + std::to_string(percent) + ");";
        achievementReports.push_back(done);
    }
    void loadScores(const lang::String& category, int first, int count, ScoresLoaded done) override {
        log += std::string("loadScores(") + category.c_str() + "," + std::to_string(first) + "," +
               std::to_string(count) + ");";
        scoreLoads.push_back(done);
    }
    void loadCategories(CategoriesLoaded done) override {
        log += "loadCategories;";
        categoryLoads.push_back(done);
    }
    void loadAchievementDescriptions(DescriptionsLoaded done) override {
        log += "loadAchievementDescriptions;";
        descriptionLoads.push_back(done);
    }
    void loadAchievements(ProgressLoaded done) override {
        log += "loadAchievements;";
        progressLoads.push_back(done);
    }
    // Any view other than VIEW_LEADERBOARDS is logged as the achievement view.
    void showView(View view) override { log += view == VIEW_LEADERBOARDS ? "leaderboardView;" : "achievementView;"; }
    void setOrientation(int orientation) override { log += "orientation(" + std::to_string(orientation) + ");"; }
    void showErrorAlert(const lang::String& description) override {
        log += std::string("alert(") + description.c_str() + ");";
    }

    // The player signs in or out, and the service says so.
    void signIn(const char* id, const char* alias) {
        player.authenticated = true;
        player.id = id;
        player.alias = alias;
        // Needs a non-empty function stored by observeAuthentication; calling an empty
        // std::function throws std::bad_function_call.
        authenticationChanged();
    }
    void signOut() {
        player = Player();
        authenticationChanged();
    }

    // Calls the oldest completion of the queue with the arguments.
    template <class F, class... A>
    static void complete(std::deque<F>& completions, const A&... args) {
        // ASSERT in a void function returns at once, so an empty queue fails the test without
        // calling anything.
        ASSERT_FALSE(completions.empty());
        F done = completions.front();
        // The completion is popped before it is called, so one that issues the same kind of
        // request again adds to the queue without being met again as its front.
        completions.pop_front();
        done(args...);
    }

    // The description defaults to empty. The GameCenterErrors rows pass "No network", which shows
    // up in the alert entry of the log.
    static Error error(int code, const char* description = "") {
        Error e;
        e.code = code;
        e.description = description;
        return e;
    }

    bool available = true;
    Player player;
    std::string log;
    std::function<void()> authenticationChanged;
    std::deque<Done> authentications;
    std::deque<Done> scoreReports;
    std::deque<Done> achievementReports;
    std::deque<ScoresLoaded> scoreLoads;
    std::deque<CategoriesLoaded> categoryLoads;
    std::deque<DescriptionsLoaded> descriptionLoads;
    std::deque<ProgressLoaded> progressLoads;
};

#pragma once

#include <lang/Array.h>
#include <lang/String.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace gamecore {

// The platform's game service as the game-service client (GameCenter) uses
// it: one local player who signs in, leaderboards that keep scores by
// category and achievements that keep progress by identifier. Requests answer
// through their completion, which a back end may call inside the request or
// later; the client defers every completion to the main thread between
// frames. Main thread only.
class GameService {
public:
    enum ErrorCode {
        ERROR_NONE = 0,
        ERROR_UNKNOWN = 1,
        ERROR_CANCELLED = 2,
        ERROR_AUTHENTICATION_IN_PROGRESS = 7,
        ERROR_NOT_SUPPORTED = 16,
    };

    struct Error {
        int code = ERROR_NONE;
        // What an alert shows the player.
        lang::String description;

        explicit operator bool() const { return code != ERROR_NONE; }
    };

    struct Player {
        bool authenticated = false;
        lang::String id;
        lang::String alias;
    };

    struct Score {
        lang::String playerID;
        int rank = 0;
        int64_t value = 0;
    };

    // What a scores request learns of its leaderboard besides the entries:
    // its number of entries and the local player's own entry (rank 0 and
    // value 0 when the player has none).
    struct Leaderboard {
        int maxRange = 0;
        int localRank = 0;
        int64_t localValue = 0;
    };

    struct Category {
        lang::String identifier;
        lang::String title;
    };

    struct AchievementDescription {
        lang::String identifier;
        lang::String title;
        lang::String achievedDescription;
    };

    struct AchievementProgress {
        lang::String identifier;
        bool completed = false;
        bool hidden = false;
        double percentComplete = 0;
    };

    enum View {
        VIEW_LEADERBOARDS,
        VIEW_ACHIEVEMENTS,
    };

    using Done = std::function<void(const Error&)>;
    using ScoresLoaded = std::function<void(const Error&, const lang::Array<Score>&, const Leaderboard&)>;
    using CategoriesLoaded = std::function<void(const Error&, const lang::Array<Category>&)>;
    // No list at all is not the same as an empty one.
    using DescriptionsLoaded =
        std::function<void(const Error&, const std::optional<lang::Array<AchievementDescription>>&)>;
    using ProgressLoaded = std::function<void(const Error&, const std::optional<lang::Array<AchievementProgress>>&)>;

    virtual ~GameService() {}

    virtual bool isAvailable() const = 0;

    // Signs the local player in. Success comes as a change of authentication
    // as well, when the player was not signed in.
    virtual void authenticate(Done done) = 0;
    // Called on every change of the local player's authentication; an empty
    // function stops the calls.
    virtual void observeAuthentication(std::function<void()> changed) = 0;
    virtual Player localPlayer() const = 0;

    virtual void reportScore(const lang::String& category, int64_t value, Done done) = 0;
    virtual void reportAchievement(const lang::String& identifier, double percentComplete, Done done) = 0;

    // The entries of ranks first to first + count - 1 of the all-time global
    // leaderboard of the category.
    virtual void loadScores(const lang::String& category, int first, int count, ScoresLoaded done) = 0;
    virtual void loadCategories(CategoriesLoaded done) = 0;
    virtual void loadAchievementDescriptions(DescriptionsLoaded done) = 0;
    virtual void loadAchievements(ProgressLoaded done) = 0;

    // The service's own view of the player's leaderboards or achievements.
    virtual void showView(View view) = 0;
    // The screen orientation (a gr::Context::OrientationType) that the
    // service's views follow.
    virtual void setOrientation(int orientation) = 0;
    // Tells the player that a request failed.
    virtual void showErrorAlert(const lang::String& description) = 0;
};

} // namespace gamecore

#pragma once

#include <lang/Array.h>
#include <lang/Hash.h>
#include <lang/Hashtable.h>
#include <lang/String.h>

namespace gamecore {

class CompletionQueue;
class GameCenter;

// What the game-service client (GameCenter) reports, from its completions,
// and the queue they run from: the game object is the one listener. Main
// thread only.
class GameCenterListener {
public:
    // One leaderboard entry.
    struct ScoreData {
        lang::String playerID;
        lang::String alias;
        int rank = 0;
        int value = 0;
        lang::String formattedValue;
        lang::String category;
    };

    // One achievement: a descriptions load fills the texts, a progress load
    // the identifier and the rest.
    struct AchievementData {
        lang::String identifier;
        lang::String title;
        lang::String achievedDescription;
        bool completed = false;
        bool hidden = false;
        float percentComplete = 0;
    };

    // Category identifier to title.
    using Categories = lang::Hashtable<lang::String, lang::String, lang::Hash<lang::String>>;

    // Runs the client's completions between frames.
    virtual CompletionQueue& completions() = 0;

    // The client that the script methods use; null when there is none. Not
    // owned.
    virtual void setGameCenter(GameCenter* client) = 0;

    virtual void prepareGameCenter(GameCenter* client, const lang::String& playerID, const lang::String& alias) = 0;
    virtual void hideLoadingInitGameCenter() = 0;
    virtual void removeGameCenter() = 0;
    virtual void removeSupport() = 0;
    virtual void setLeaderboardCategories(const Categories& titles) = 0;
    virtual void setLeaderboardScores(const lang::Array<ScoreData>& scores, const lang::String& category, int range,
                                      int localRank, int localScore) = 0;
    virtual void setAchievementMetaData(const lang::Array<AchievementData>& achievements) = 0;
    virtual void setAchievements(const lang::Array<AchievementData>& achievements) = 0;
    virtual void highScoresPosted(const lang::String& category) = 0;
    virtual void showAchievementPopUp(const lang::String& identifier) = 0;
    virtual void stopMainMenuAnimation(const lang::String& which) = 0;

protected:
    ~GameCenterListener() = default;
};

} // namespace gamecore

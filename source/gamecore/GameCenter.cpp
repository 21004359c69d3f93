/*
 * Connects the game to the platform's game service for a GameCenterListener. Each request first
 * checks sign-in, then calls GameService and wraps the completion with later, so the result is
 * posted to the listener's CompletionQueue under this object instead of running inside the
 * service's callback. The queued handlers turn service records (scores, categories, achievements)
 * into listener records and pass them on. Authentication changes arrive the same way, and either
 * prepare the listener with the local player or remove the game service. The destructor detaches
 * from the listener and cancels this owner's queued completions, so none of them runs against a
 * destroyed object.
 */
#include <gamecore/GameCenter.h>

#include "CompletionQueue.h"

#include <lang/Debug.h>
#include <lang/Hash.h>
#include <lang/Hashtable.h>
#include <lang/Math.h>

#include <cstdint>
#include <utility>

namespace gamecore {

namespace {

// The platform's scores are 64-bit; the scripts get their low 32 bits.
int low32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

} // namespace

// Wraps a handler so that calling the wrapper only posts a copy of the call to the queue, keyed by
// this object. The handler runs when the queue is drained, unless cancel(this) discards it first.
template <class... A>
std::function<void(A...)> GameCenter::later(std::function<void(A...)> handler) {
    CompletionQueue* queue = m_queue;
    const void* owner = this;
    // The wrapper captures the queue and an owner key instead of this, so calling it reads nothing
    // of the GameCenter itself.
    return [queue, owner, handler](A... args) {
        // Copies of the arguments: the service's own may be gone by then.
        queue->post(owner, [handler, args...]() { handler(args...); });
    };
}

// The queue belongs to the listener, so the listener must outlive this object. Authentication is
// observed only when the service is available, and setGameCenter runs last, once the object is
// complete.
GameCenter::GameCenter(GameCenterListener* listener, GameService* service)
    : m_listener(listener), m_queue(&listener->completions()), m_service(service) {
    if (isGameCenterAvailable())
        m_service->observeAuthentication(later(std::function<void()>([this]() { authenticationChanged(); })));
    m_listener->setGameCenter(this);
}

// The listener first forgets this object and the service is released. Then every completion still
// queued under this owner is dropped, because each of their handlers calls through this.
GameCenter::~GameCenter() {
    m_listener->setGameCenter(nullptr);
    m_service.reset();
    m_queue->cancel(this);
}

bool GameCenter::isGameCenterAvailable() const { return m_service->isAvailable(); }

bool GameCenter::signedIn() const { return m_service->localPlayer().authenticated; }

// firstInit authenticates without an error alert; init shows one for errors that showAlert does
// not silence.
void GameCenter::firstInit() { authenticate(false); }

void GameCenter::init() { authenticate(true); }

void GameCenter::authenticate(bool alertFailure) {
    m_service->authenticate(later(GameService::Done([this, alertFailure](const GameService::Error& error) {
        if (error) {
            showAlert(error, alertFailure);
            lang::Debug::printf("authenticateWithCompletionHandler failed!\n");
        } else {
            // The player reaches the game through the change of authentication.
            lang::Debug::printf("authenticateWithCompletionHandler succeeded!\n");
        }
    })));
}

// Runs from the queue after the service reports a change. A signed-in player gets the listener
// prepared through enableGameCenter; otherwise the listener drops its game-service state and hides
// the loading indicator.
void GameCenter::authenticationChanged() {
    if (signedIn()) {
        lang::Debug::printf("authentication changed to enabled!\n");
        enableGameCenter();
    } else {
        lang::Debug::printf("authentication changed to disabled!\n");
        m_listener->removeGameCenter();
        m_listener->hideLoadingInitGameCenter();
    }
}

void GameCenter::enableGameCenter() {
    // The player is read again, and the listener is left untouched if that snapshot is no longer
    // authenticated.
    GameService::Player player = m_service->localPlayer();
    if (!player.authenticated)
        return;
    m_listener->prepareGameCenter(this, player.id, player.alias);
    m_listener->hideLoadingInitGameCenter();
}

void GameCenter::showAlert(const GameService::Error& error, bool show) {
    // Not-supported stops the authentication observer and removes support, whatever show says.
    // Cancellation and an attempt already in progress stay silent. Any other error shows the
    // service's alert only when show is true.
    switch (error.code) {
    case GameService::ERROR_NOT_SUPPORTED:
        m_service->observeAuthentication(nullptr);
        m_listener->removeSupport();
        break;
    case GameService::ERROR_CANCELLED:
    case GameService::ERROR_AUTHENTICATION_IN_PROGRESS:
        break;
    default:
        if (show)
            m_service->showErrorAlert(error.description);
    }
}

void GameCenter::postHighscore(const lang::String& category, double score) {
    if (!signedIn())
        return;
    lang::Debug::printf("GameCenter : postHighscore: %s, value: %f\n", category.c_str(), score);
    // Category is captured by value so the completion can still name it later. Only a successful
    // report reaches the listener, as highScoresPosted.
    m_service->reportScore(
        category, lang::Math::saturatedInt64(score),
        later(GameService::Done([this, category](const GameService::Error& error) {
            if (error) {
                lang::Debug::printf("reportScoreWithCompletionHandler failed for %s!\n", category.c_str());
                return;
            }
            lang::Debug::printf("reportScoreWithCompletionHandler succeeded for %s!\n", category.c_str());
            m_listener->highScoresPosted(category);
        })));
}

void GameCenter::unlockAchievement(const lang::String& identifier, float percent) {
    if (!signedIn())
        return;
    lang::Debug::printf("unlockAchievement: %s\n", identifier.c_str());
    m_service->reportAchievement(
        identifier, percent, later(GameService::Done([this, identifier](const GameService::Error& error) {
            if (error) {
                lang::Debug::printf("reportAchievementWithCompletionHandler failed for %s!\n", identifier.c_str());
                return;
            }
            lang::Debug::printf("reportAchievementWithCompletionHandler succeeded for %s!\n", identifier.c_str());
            m_listener->showAchievementPopUp(identifier);
        })));
}

void GameCenter::getLeaderboardScoresForRange(const lang::String& category, int first, int count) {
    if (!signedIn())
        return;
    m_service->loadScores(
        category, first, count,
        later(GameService::ScoresLoaded([this, category](const GameService::Error& error,
                                                         const lang::Array<GameService::Score>& scores,
                                                         const GameService::Leaderboard& leaderboard) {
            // An error or an empty page skips the listener entirely, so the scripts get no call
            // for it.
            if (error || scores.size() == 0)
                return;
            lang::Array<GameCenterListener::ScoreData> records;
            for (int i = 0; i < scores.size(); ++i) {
                GameCenterListener::ScoreData record;
                record.playerID = scores[i].playerID;
                record.rank = scores[i].rank;
                // Example: a platform score of 4294967301 (2^32 + 5) reaches the scripts as 5, and
                // 2147483648 reaches them as -2147483648.
                record.value = low32(scores[i].value);
                records.add(record);
            }
            m_listener->setLeaderboardScores(records, category, leaderboard.maxRange, leaderboard.localRank,
                                             low32(leaderboard.localValue));
        })));
}

void GameCenter::loadLeaderboardCategories() {
    if (!signedIn())
        return;
    m_service->loadCategories(later(GameService::CategoriesLoaded(
        [this](const GameService::Error& error, const lang::Array<GameService::Category>& categories) {
            if (error) {
                lang::Debug::printf("Error in loading leaderboardCategories.\n");
                return;
            }
            GameCenterListener::Categories titles;
            for (int i = 0; i < categories.size(); ++i)
                titles[categories[i].identifier] = categories[i].title;
            m_listener->setLeaderboardCategories(titles);
        })));
}

void GameCenter::loadAchievementMetaData() {
    if (!signedIn())
        return;
    m_service->loadAchievementDescriptions(later(GameService::DescriptionsLoaded(
        [this](const GameService::Error&,
               const std::optional<lang::Array<GameService::AchievementDescription>>& descriptions) {
            // The error is not checked: whatever array arrives is passed on, and only an absent
            // one skips the listener.
            if (!descriptions)
                return;
            lang::Array<GameCenterListener::AchievementData> records;
            for (int i = 0; i < descriptions->size(); ++i) {
                GameCenterListener::AchievementData record;
                record.identifier = (*descriptions)[i].identifier;
                record.title = (*descriptions)[i].title;
                record.achievedDescription = (*descriptions)[i].achievedDescription;
                records.add(record);
            }
            m_listener->setAchievementMetaData(records);
        })));
}

void GameCenter::loadAchievements() {
    if (!signedIn())
        return;
    m_service->loadAchievements(later(GameService::ProgressLoaded(
        [this](const GameService::Error&,
               const std::optional<lang::Array<GameService::AchievementProgress>>& achievements) {
            if (!achievements)
                return;
            lang::Array<GameCenterListener::AchievementData> records;
            for (int i = 0; i < achievements->size(); ++i) {
                GameCenterListener::AchievementData record;
                record.identifier = (*achievements)[i].identifier;
                record.completed = (*achievements)[i].completed;
                record.hidden = (*achievements)[i].hidden;
                record.percentComplete = static_cast<float>((*achievements)[i].percentComplete);
                records.add(record);
            }
            m_listener->setAchievements(records);
        })));
}

void GameCenter::showAchievement() { showView(GameService::VIEW_ACHIEVEMENTS); }

void GameCenter::showLeaderboards() { showView(GameService::VIEW_LEADERBOARDS); }

void GameCenter::showView(GameService::View view) {
    if (!signedIn())
        return;
    // Loading the categories tells whether the service can be reached.
    m_service->loadCategories(later(GameService::CategoriesLoaded(
        [this, view](const GameService::Error& error, const lang::Array<GameService::Category>&) {
            // The animation stops whether the probe fails or not. On error the alert is always
            // shown; on success the service's view is shown.
            m_listener->stopMainMenuAnimation(view == GameService::VIEW_ACHIEVEMENTS ? "achievement" : "leaderboard");
            if (error)
                showAlert(error, true);
            else
                m_service->showView(view);
        })));
}

void GameCenter::setOrientation(int orientation) { m_service->setOrientation(orientation); }

} // namespace gamecore

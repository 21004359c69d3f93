#pragma once

#include <gamecore/GameService.h>
#include <gamecore/SavedTables.h>

#include <lua/LuaState.h>
#include <lua/LuaTable.h>

namespace gamecore {

// The game service of the player on this machine: the player is the user
// signed in to the system, and the leaderboards and achievements that exist
// are those of the catalogue. The player's scores (the best per leaderboard)
// and achievement progress live in a state file in the user's folder, a
// saved table (SavedTables: encrypted, written anew, atomically, on every
// change, and only when it reads back). Requests complete at once; a
// change that cannot be written fails its request, and the next change writes
// it. The views and the error alerts are texts that the service hands to a
// function of the game's, which shows them. Main thread only.
class LocalGameService : public GameService {
public:
    struct Catalogue {
        lang::Array<Category> leaderboards;
        lang::Array<AchievementDescription> achievements;
    };

    // Shows a title and a text of lines to the player.
    using Show = std::function<void(const lang::String& title, const lang::String& text)>;
    // The text of an id in the player's language, as the player sees it now.
    using Texts = std::function<lang::String(const lang::String& id)>;

    // The edition's catalogue as the data scripts give it in the game table:
    // under "leaderboards" and "achievements", each a table whose list
    // "titles" holds {identifier, text id} pairs in the order of the game's
    // own pages; the table's key-to-identifier texts that the list leaves
    // out follow, titled by their keys.
    static Catalogue catalogueOf(const lua::LuaTable& game);

    // stateFile: a name in the user's folder, kept among saves, which must
    // outlive the service. A state file that cannot be read is moved aside
    // and the service starts afresh; one in plain text (as earlier versions
    // wrote it) is read and written encrypted at once. With texts, the
    // catalogue's titles are text ids and everything the service shows is in
    // the player's language (the ids
    // "SERVICE_SCORES" and "SERVICE_AWARDS", patterns with the alias as {0},
    // and "SERVICE_ERROR"); without, titles stand as they are, in English.
    LocalGameService(const lang::String& stateFile, SavedTables& saves, const Catalogue& catalogue, Show show,
                     Texts texts = nullptr);

    bool isAvailable() const override { return true; }
    void authenticate(Done done) override;
    void observeAuthentication(std::function<void()> changed) override;
    Player localPlayer() const override;
    void reportScore(const lang::String& category, int64_t value, Done done) override;
    void reportAchievement(const lang::String& identifier, double percentComplete, Done done) override;
    void loadScores(const lang::String& category, int first, int count, ScoresLoaded done) override;
    void loadCategories(CategoriesLoaded done) override;
    void loadAchievementDescriptions(DescriptionsLoaded done) override;
    void loadAchievements(ProgressLoaded done) override;
    void showView(View view) override;
    // The text views have no orientation.
    void setOrientation(int) override {}
    void showErrorAlert(const lang::String& description) override;

private:
    lang::String m_stateFile;
    SavedTables& m_saves;
    Catalogue m_catalogue;
    Show m_show;
    Texts m_texts;
    bool m_authenticated = false;
    std::function<void()> m_authenticationChanged;
    lua::LuaState m_lua;
    // "player" (id, alias), "scores" (category to value), "achievements"
    // (identifier to percent complete).
    lua::LuaTable m_state;

    // The sub-table under name, made when it is missing or no table.
    lua::LuaTable section(const char* name);
    // The stored value under key of the section, if it is a number (not NaN).
    bool stored(const char* name, const lang::String& key, double& value) const;
    void save();
    // Runs a change and saves; a failure becomes the request's error.
    Error change(const std::function<void()>& edit);
    // The same for a change no request waits for: a failure is reported on
    // standard error, and the next change writes it.
    void changeOrReport(const std::function<void()>& edit);
    // A title or an id of the texts in the player's language; fallback
    // without texts.
    lang::String text(const lang::String& id, const char* fallback = nullptr) const;
    lang::Array<Category> categories() const;
    lang::Array<AchievementDescription> descriptions() const;
};

} // namespace gamecore

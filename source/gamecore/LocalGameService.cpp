/*
 * Provides the game service locally: the player's identity, best scores and achievement progress
 * live in one Lua table that SavedTables reads from and writes to a state file. Every change goes
 * through change, which runs an edit and then saves the whole table, turning a lang::Exception
 * into an error for the callback. Each callback runs before its method returns. The catalogue of
 * leaderboards and achievements comes from the game's script table through catalogueOf, and titles
 * pass through the texts lookup when shown.
 */
#include <gamecore/LocalGameService.h>

#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Math.h>
#include <lang/throwError.h>
#include <lua/LuaException.h>
#include <lua/LuaStackRestore.h>

#include <map>
#include <pwd.h>
#include <set>
#include <string>
#include <unistd.h>

namespace gamecore {

namespace {

// The name the user signed in to the system with.
lang::String loginName() {
    const passwd* entry = getpwuid(getuid());
    // A missing entry or an empty name falls back to "Player".
    return entry && entry->pw_name && *entry->pw_name ? lang::String(entry->pw_name) : lang::String("Player");
}

// Progress within what the service knows: 0 to 100.
double percentWithin(double percent) { return percent >= 0 ? (percent < 100 ? percent : 100) : 0; }

// Whether the state file gave the key a value of exactly the type: the
// table's getters take no other, and its is-tests take numbers for texts and
// numeric texts for numbers.
bool holds(const lua::LuaTable& table, const char* key, lua::LuaState::Type type) {
    // Pops the member pushed below when the function returns.
    lua::LuaStackRestore restore(table.getState());
    table.pushMember(key);
    return table.getState()->type(-1) == type;
}

// Each {identifier, text id} pair of the list "titles" of the game table's
// field, in list order.
template <class F>
void forEachTitle(const lua::LuaTable& game, const char* field, F f) {
    lua::LuaState* state = game.getState();
    lua::LuaStackRestore restore(state);
    game.pushMember(field);
    // A field that is not a table yields no entries at all.
    if (state->type(-1) != lua::LuaState::TYPE_TABLE)
        return;
    const lua::LuaTable entries = state->toTable(-1);
    std::set<std::string> listed;
    const lua::LuaTable titles =
        holds(entries, "titles", lua::LuaState::TYPE_TABLE) ? entries.getTable("titles") : lua::LuaTable(state);
    for (int i = 1; i <= titles.size(); ++i) {
        lang::String identifier;
        lang::String title;
        try {
            const lua::LuaTable pair = titles.getTable(i);
            identifier = pair.getString(1);
            title = pair.getString(2);
        } catch (const lua::LuaException&) {
            // Not a pair of texts: no entry of the catalogue.
            continue;
        }
        // A repeated identifier is reported only at its first occurrence in the list.
        if (listed.insert(identifier.c_str()).second)
            f(identifier, title);
    }
    // Identifiers the scripts name but the list leaves out come last, in
    // the order of their texts, titled by their keys.
    std::map<std::string, std::string> unlisted;
    // Pushed so that next can walk it by absolute index; the restore at the top pops it.
    lua::LuaState::pushTable(state->lua(), &entries);
    const int table = state->top();
    state->pushNil();
    while (state->next(table)) {
        // Only string-to-string pairs count, so the "titles" entry, a table, is skipped.
        if (state->type(-2) == lua::LuaState::TYPE_STRING && state->type(-1) == lua::LuaState::TYPE_STRING &&
            listed.count(state->toString(-1)) == 0)
            unlisted.emplace(state->toString(-1), state->toString(-2));
        state->pop(1);
    }
    for (const auto& [identifier, key] : unlisted)
        f(lang::String(identifier.c_str()), lang::String(key.c_str()));
}

} // namespace

LocalGameService::Catalogue LocalGameService::catalogueOf(const lua::LuaTable& game) {
    Catalogue result;
    forEachTitle(game, "leaderboards", [&](const lang::String& identifier, const lang::String& title) {
        Category category;
        category.identifier = identifier;
        category.title = title;
        result.leaderboards.add(category);
    });
    forEachTitle(game, "achievements", [&](const lang::String& identifier, const lang::String& title) {
        AchievementDescription achievement;
        achievement.identifier = identifier;
        achievement.title = title;
        result.achievements.add(achievement);
    });
    return result;
}

LocalGameService::LocalGameService(const lang::String& stateFile, SavedTables& saves, const Catalogue& catalogue,
                                   Show show, Texts texts)
    : m_stateFile(stateFile), m_saves(saves), m_catalogue(catalogue), m_show(std::move(show)),
      m_texts(std::move(texts)), m_state(&m_lua) {
    SavedTables::Found found = SavedTables::FOUND_NONE;
    try {
        found = m_saves.read(m_stateFile, m_state, true);
    } catch (const lang::Exception&) {
        // Moved aside, with its line: the service starts afresh.
    }
    // A state file found plain is saved again at once through an empty edit.
    if (found == SavedTables::FOUND_PLAIN)
        changeOrReport([] {});
}

lua::LuaTable LocalGameService::section(const char* name) {
    // Creates the section on first use; the const readers test with isTable instead and never
    // create one.
    if (!m_state.isTable(name))
        m_state.setTable(name, lua::LuaTable(&m_lua));
    return m_state.getTable(name);
}

bool LocalGameService::stored(const char* name, const lang::String& key, double& value) const {
    if (!m_state.isTable(name))
        return false;
    lua::LuaTable table = m_state.getTable(name);
    // An exact type test, so a numeric string stored under the key does not count as a value.
    if (!holds(table, key.c_str(), lua::LuaState::TYPE_NUMBER))
        return false;
    value = table.getNumber(key);
    // NaN is no value.
    return value == value;
}

void LocalGameService::save() { m_saves.write(m_stateFile, m_state); }

void LocalGameService::changeOrReport(const std::function<void()>& edit) {
    const Error error = change(edit);
    if (error)
        lang::Debug::report("Game service state %s not saved: %s\n", m_stateFile.c_str(), error.description.c_str());
}

GameService::Error LocalGameService::change(const std::function<void()>& edit) {
    Error error;
    try {
        edit();
        save();
    } catch (const lang::Exception& e) {
        error.code = ERROR_UNKNOWN;
        error.description = e.getMessage().format();
    }
    return error;
}

void LocalGameService::authenticate(Done done) {
    // A second call answers at once and does not notify the observer again.
    if (m_authenticated) {
        done(Error());
        return;
    }
    lua::LuaTable player = section("player");
    // Both must be strings; if either is missing, both are written anew.
    if (!holds(player, "id", lua::LuaState::TYPE_STRING) || !holds(player, "alias", lua::LuaState::TYPE_STRING)) {
        const lang::String name = loginName();
        // The player is known for this run whatever the disk says.
        changeOrReport([&]() {
            player.setString("id", "local:" + name);
            player.setString("alias", name);
        });
    }
    m_authenticated = true;
    done(Error());
    if (m_authenticationChanged)
        m_authenticationChanged();
}

void LocalGameService::observeAuthentication(std::function<void()> changed) {
    m_authenticationChanged = std::move(changed);
}

GameService::Player LocalGameService::localPlayer() const {
    Player player;
    player.authenticated = m_authenticated;
    if (m_authenticated) {
        // authenticate created this section through section, so it exists here.
        lua::LuaTable table = m_state.getTable("player");
        player.id = table.getString("id");
        player.alias = table.getString("alias");
    }
    return player;
}

void LocalGameService::reportScore(const lang::String& category, int64_t value, Done done) {
    double best = 0;
    // A stored score equal to or above the new one is acknowledged without writing.
    if (stored("scores", category, best) && lang::Math::saturatedInt64(best) >= value) {
        done(Error());
        return;
    }
    done(change([&]() { section("scores").setNumber(category.c_str(), static_cast<float>(value)); }));
}

void LocalGameService::reportAchievement(const lang::String& identifier, double percentComplete, Done done) {
    double percent = 0;
    // Both sides are clamped first: with 120 stored and 100 reported, both become 100 and nothing
    // is written.
    if (stored("achievements", identifier, percent) && percentWithin(percent) >= percentWithin(percentComplete)) {
        done(Error());
        return;
    }
    done(change([&]() {
        section("achievements").setNumber(identifier.c_str(), static_cast<float>(percentWithin(percentComplete)));
    }));
}

void LocalGameService::loadScores(const lang::String& category, int first, int count, ScoresLoaded done) {
    lang::Array<Score> scores;
    Leaderboard leaderboard;
    double value = 0;
    // The player is the leaderboard's only entry.
    if (stored("scores", category, value)) {
        leaderboard.maxRange = 1;
        leaderboard.localRank = 1;
        leaderboard.localValue = lang::Math::saturatedInt64(value);
        // The only entry has rank 1 and falls in the page when first <= 1 < first + count: first 1
        // with count 10 includes it, first 2 or count 0 does not. The sum is widened to 64 bits so
        // it cannot overflow.
        if (first <= 1 && 1 < static_cast<int64_t>(first) + count) {
            Score score;
            score.playerID = localPlayer().id;
            score.rank = 1;
            score.value = leaderboard.localValue;
            scores.add(score);
        }
    }
    done(Error(), scores, leaderboard);
}

lang::String LocalGameService::text(const lang::String& id, const char* fallback) const {
    if (!m_texts)
        return fallback ? lang::String(fallback) : id;
    return m_texts(id);
}

lang::Array<GameService::Category> LocalGameService::categories() const {
    lang::Array<Category> result = m_catalogue.leaderboards;
    // Catalogue titles are text ids, resolved through the lookup only when asked for.
    for (int i = 0; i < result.size(); ++i)
        result[i].title = text(result[i].title);
    return result;
}

lang::Array<GameService::AchievementDescription> LocalGameService::descriptions() const {
    lang::Array<AchievementDescription> result = m_catalogue.achievements;
    for (int i = 0; i < result.size(); ++i)
        result[i].title = text(result[i].title);
    return result;
}

void LocalGameService::loadCategories(CategoriesLoaded done) { done(Error(), categories()); }

void LocalGameService::loadAchievementDescriptions(DescriptionsLoaded done) { done(Error(), descriptions()); }

void LocalGameService::loadAchievements(ProgressLoaded done) {
    lang::Array<AchievementProgress> progress;
    for (int i = 0; i < m_catalogue.achievements.size(); ++i) {
        double percent = 0;
        // Only achievements with a stored number are reported; others are left out rather than
        // shown at 0.
        if (!stored("achievements", m_catalogue.achievements[i].identifier, percent))
            continue;
        AchievementProgress achievement;
        achievement.identifier = m_catalogue.achievements[i].identifier;
        achievement.percentComplete = percentWithin(percent);
        achievement.completed = achievement.percentComplete >= 100;
        progress.add(achievement);
    }
    done(Error(), progress);
}

void LocalGameService::showView(View view) {
    const bool boards = view == VIEW_LEADERBOARDS;
    lang::String lines;
    if (boards) {
        const lang::Array<Category> listed = categories();
        for (int i = 0; i < listed.size(); ++i) {
            double value = 0;
            const bool scored = stored("scores", listed[i].identifier, value);
            lines += listed[i].title + ": " +
                     (scored ? lang::String(std::to_string(lang::Math::saturatedInt64(value)).c_str()) : "-") + "\n";
        }
    } else {
        const lang::Array<AchievementDescription> listed = descriptions();
        for (int i = 0; i < listed.size(); ++i) {
            double value = 0;
            // An unstored achievement leaves value at 0 and is shown as 0%.
            stored("achievements", listed[i].identifier, value);
            lines += lang::Format("{0}: {1}%\n", listed[i].title, percentWithin(value)).format();
        }
    }
    const lang::String heading =
        boards ? text("SERVICE_SCORES", "Leaderboards of {0}") : text("SERVICE_AWARDS", "Achievements of {0}");
    // The heading's {0} is filled with the alias, which is empty before authentication.
    m_show(lang::Format(heading, localPlayer().alias).format(), lines);
}

void LocalGameService::showErrorAlert(const lang::String& description) {
    m_show(text("SERVICE_ERROR", "Game service"), description);
}

} // namespace gamecore

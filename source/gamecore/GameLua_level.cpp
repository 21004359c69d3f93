#include "GameLua.h"

#include "LevelDownload.h"
#include "LevelFile.h"
#include "Particles.h"
#include <gamecore/GameHost.h>

#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <io/AtomicFileOutputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <io/FileInputStream.h>
#include <io/PathName.h>
#include <lang/Debug.h>
#include <lua/LuaException.h>
#include <lua/LuaStackRestore.h>
#include <pf/PlatformHost.h>

#include <cstdio>
#include <optional>
#include <string>

namespace gamecore {

namespace {

int const MAX_LEVEL_ID = 64;

// Level ids name a file of the user's folder and go into the server's query.
bool isLevelId(const lang::String& id) {
    if (id.length() < 1 || id.length() > MAX_LEVEL_ID)
        return false;
    for (int i = 0; i < id.length(); ++i) {
        const char c = id[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    }
    return true;
}

// A query value with every byte but the unreserved ones as %XX.
lang::String percentEncoded(const lang::String& value) {
    lang::String encoded;
    for (int i = 0; i < value.length(); ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            const char kept[2] = {static_cast<char>(c), 0};
            encoded += kept;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            encoded += escaped;
        }
    }
    return encoded;
}

// The level in the file that a Stream opens on the name, run into a table
// on state; throws what reading or running it throws.
template <class Stream>
lua::LuaTable readLocalLevel(const lang::String& name, const lang::Array<unsigned char>& key, lua::LuaState* state) {
    Stream in(name);
    lua::LuaTable level(state);
    lang::Array<unsigned char> text;
    LevelFile::read(in, in.toString(), key, level, text);
    return level;
}

// Sets the flag for the load and clears it however the load ends.
class LevelLoading {
public:
    explicit LevelLoading(bool& flag) : m_flag(flag) { m_flag = true; }
    ~LevelLoading() { m_flag = false; }
    LevelLoading(const LevelLoading&) = delete;
    LevelLoading& operator=(const LevelLoading&) = delete;

private:
    bool& m_flag;
};

} // namespace

void GameLua::loadLevelFile(lang::String path, lang::String id) {
    m_localLevel.reset();
    if (!isLevelId(id)) {
        lang::Debug::printf("Invalid level id, failing...\n");
        m_levelDownload->finish(-1);
        return;
    }
    const lang::String fileName = id + ".lua";
    m_localLevel = readShippedLevel(io::PathName(m_host->path(path + ".lua")).m_path);
    if (m_localLevel) {
        m_levelDownload->finish(1);
        return;
    }
    lang::Debug::printf("Unable to read level locally, trying online...\n");
    m_localLevel = readKeptLevel(fileName);
    if (m_localLevel) {
        m_levelDownload->finish(2, io::AppDataInputStream::path(fileName));
        return;
    }
    lang::Debug::printf("Unable to read level locally, trying online...\n");
    try {
        lang::String url = getString("levelURLbase") + "date=" + percentEncoded(id) + "&version=1.1.1";
        const lua::LuaTable settings = getTable("settings");
        // A number passes the test and fails the getter: the download does not start.
        if (settings.isString("uid")) {
            const lang::String uid = settings.getString("uid");
            if (uid.length() > 0)
                url += lang::String("&uid=") + percentEncoded(uid);
        }
        m_levelDownload->start(url, io::AppDataOutputStream::path(fileName));
    } catch (const lang::Exception& e) {
        lang::Debug::printf("%s\n", e.getMessage().format().c_str());
        lang::Debug::printf("Unable to read level online, failing...\n");
        m_levelDownload->finish(-1);
    }
}

std::optional<lua::LuaTable> GameLua::readShippedLevel(const lang::String& path) {
    for (int i = 0; i < m_refusedShippedLevels.size(); ++i) {
        if (m_refusedShippedLevels[i] == path)
            return std::nullopt;
    }
    try {
        return readLocalLevel<io::FileInputStream>(path, m_bundleDataKey, m_state);
    } catch (const lua::LuaException& e) {
        // Its text ran, or would have run, and was refused: each new try
        // would cost as much again.
        m_refusedShippedLevels.add(path);
        lang::Debug::report("Level %s refused (%s): it is not read again while the game runs\n", path.c_str(),
                            e.getMessage().format().c_str());
    } catch (const lang::Exception& e) {
        lang::Debug::printf("%s\n", e.getMessage().format().c_str());
    }
    return std::nullopt;
}

std::optional<lua::LuaTable> GameLua::readKeptLevel(const lang::String& fileName) {
    try {
        return readLocalLevel<io::AppDataInputStream>(fileName, m_bundleDataKey, m_state);
    } catch (const lang::Exception& e) {
        lang::Debug::printf("%s\n", e.getMessage().format().c_str());
        // Whatever is there in its place would be refused again at every
        // load, before the level server is asked.
        if (io::AppDataInputStream::exists(fileName))
            LevelDownload::setAside(io::AppDataInputStream::path(fileName), e.getMessage().format());
    }
    return std::nullopt;
}

int GameLua::getLoadStatus(lua::LuaState* state) {
    // On a virtual clock the first frame that asks takes the outcome, however
    // long the server takes in real time: replays repeat.
    if (pf::PlatformHost::get().isClockVirtual())
        m_levelDownload->wait();
    const LevelDownload::Status status = m_levelDownload->status();
    lua::LuaTable table(state);
    table.setNumber("status", static_cast<float>(status.status));
    table.setString("url", status.url);
    table.setString("today", status.today);
    table.setNumber("timeToNext", static_cast<float>(status.secondsToNext));
    table.setNumber("error", static_cast<float>(status.error));
    table.setString("errorMsg", status.errorMessage);
    table.setString("uid", status.playerId);
    lua::LuaState::pushTable(state->lua(), &table);
    return 1;
}

void GameLua::loadLevel(lang::String) {
    // The level's rolling sounds start afresh; the snow keeps sounding across levels.
    for (int i = 0; i < 3; ++i)
        m_rollingClips[i] = -1;
    LevelLoading loading(m_levelLoading);
    m_stepAccumulator = 0;

    lang::Debug::printf("Loading blocks...\n");
    loadLuaFile(getString("scriptPath") + "/blocks.lua", "blockTable");
    setMaxTranslation(2);

    lang::Debug::printf("Removing physics objects...\n");
    clearWorld();
    m_particles->clearAll();
    m_particles->setSoftLimit(40, 0.5f);
    m_particles->setHardLimit(125);
    clearTrajectories();

    lang::Debug::printf("Loading level from file...\n");
    lang::Array<unsigned char> downloaded;
    lang::String downloadedName;
    // Nothing fetched since the level handed over last: the scripts empty the
    // world this way once they refuse a level. Its copy kept in the user's
    // folder would be preferred to the level server's at every later load.
    if (!m_levelDownload->takeLevel(downloaded, downloadedName))
        m_levelDownload->setAsideRefused();
    std::optional<lua::LuaTable> level;
    level.swap(m_localLevel);
    try {
        if (!level) {
            level.emplace(m_state);
            LevelFile::load(*level, downloaded, downloadedName);
        }
        setTable("loadedObjects", *level);
    } catch (const lang::Exception& e) {
        lang::Debug::printf("%s\n", e.getMessage().format().c_str());
        lang::Debug::printf("Unable to load level.\n");
        m_levelDownload->setAsideRefused();
    }
}

void GameLua::saveLevel(lang::String name) {
    lua::LuaTable level(m_state);
    const lua::LuaTable& objects = m_objectsTable;
    if (objects.isString("theme"))
        level.setString("theme", objects.getString("theme"));
    // The tables that are saved, by their names in objects and in the level.
    const char* const tables[][2] = {{"kivoCameraData", "kivoCameraData"},
                                     {"levelWeather", "weather"},
                                     {"castleCameraData", "castleCameraData"},
                                     {"joints", "joints"},
                                     {"counts", "counts"},
                                     {"themeSprites", "themeSprites"}};
    for (const auto& table : tables) {
        if (objects.isTable(table[0]))
            level.setTable(table[1], objects.getTable(table[0]));
    }
    if (objects.isNumber("physicsToWorld"))
        level.setNumber("physicsToWorld", objects.getNumber("physicsToWorld"));
    if (objects.isBoolean("doNotWaitForMovingObjects"))
        level.setBoolean("doNotWaitForMovingObjects", objects.getBoolean("doNotWaitForMovingObjects"));
    level.setTable("world", savedWorld());

    io::ByteArrayOutputStream text(0);
    level.write(&text, 0, false);
    // A text for people to edit: without the writer's empty line before each
    // closing brace (quoted texts hold no line feed of their own).
    const char* bytes = text.buffer().begin();
    const size_t size = text.buffer().size();
    std::string lines;
    lines.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != '\n' || i + 1 == size || bytes[i + 1] != '\n')
            lines += bytes[i];
    }
    io::AtomicFileOutputStream out(m_host->path(name + ".lua"));
    out.write(lines.data(), static_cast<int>(lines.size()));
    out.commit();
}

lua::LuaTable GameLua::savedWorld() {
    lua::LuaTable saved(m_state);
    if (!m_objectsTable.isTable("world"))
        return saved;
    const lua::LuaTable world = m_objectsTable.getTable("world");
    // The entries first: reading them while the traversal runs would disturb it.
    lang::Array<lang::String> keys;
    lang::Array<lua::LuaTable> entries;
    {
        lua::LuaStackRestore restore(m_state);
        lua::LuaState::pushTable(m_state->lua(), &world);
        const int index = m_state->top();
        m_state->pushNil();
        while (m_state->next(index)) {
            const lua::LuaState::Type keyType = m_state->type(-2);
            if (m_state->type(-1) == lua::LuaState::TYPE_TABLE &&
                (keyType == lua::LuaState::TYPE_STRING || keyType == lua::LuaState::TYPE_NUMBER)) {
                char number[32];
                if (keyType == lua::LuaState::TYPE_NUMBER)
                    std::snprintf(number, sizeof number, "%.14g", static_cast<double>(m_state->toNumber(-2)));
                keys.add(keyType == lua::LuaState::TYPE_STRING ? lang::String(m_state->toString(-2))
                                                               : lang::String(number));
                entries.add(m_state->toTable(-1));
            }
            m_state->pop(1);
        }
    }
    for (int i = 0; i < entries.size(); ++i) {
        const lua::LuaTable& entry = entries[i];
        lua::LuaTable object(m_state);
        for (const char* field : {"angle", "x", "y"})
            object.setNumber(field, entry.getNumber(field));
        for (const char* field : {"name", "definition"})
            object.setString(field, entry.getString(field));
        for (const char* field : {"strength", "owner", "startNumber"}) {
            if (entry.isNumber(field))
                object.setNumber(field, entry.getNumber(field));
        }
        saved.setTable(keys[i], object);
    }
    return saved;
}

} // namespace gamecore

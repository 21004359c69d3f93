#include "GameRun.h"

#include <app/GameApp.h>
#include <gamecore/GameObject.h>
#include <gamecrypt/CipherKey.h>
#include <gamecrypt/EncryptedFile.h>
#include <gamecrypt/KeyFile.h>

#include <framework/App.h>
#include <framework/Clock.h>
#include <framework/HeadlessScreen.h>
#include <framework/RunLoop.h>
#include <framework/Shell.h>
#include <io/AtomicFileOutputStream.h>
#include <io/FileInputStream.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

#include <lua.hpp>

#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

using app::GameApp;
using gamecore::GameObject;
using gamecrypt::CipherKey;
using gamecrypt::EncryptedFile;
using gamecrypt::KeyFile;

// The thread sanitizer checks every memcpy and memset, even those inside
// uninstrumented libraries; Mesa's software rasteriser copies most of every
// frame, which makes the longest whole-game run half as long again, too near
// the tests' time-out on a loaded machine. Only the libraries' own calls go
// unchecked: run without this, the whole-game tests report nothing but what
// tests/tsan.supp names. The module tests keep checking those calls too.
extern "C" const char* __tsan_default_options() { return "ignore_noninstrumented_modules=1"; }

namespace e2etest {

namespace {

// One update per frame period of the game's 30 frames a second.
constexpr std::int64_t FRAME_MICROS = 33333;
// The longest the updates may stand still.
constexpr std::chrono::seconds MAX_HELD(testsupport::HANG_SECONDS);

std::string makeFolder(const std::string& path) {
    std::filesystem::create_directories(path);
    return path;
}

void writeEncrypted(const std::string& path, const CipherKey& key, const std::string& text) {
    lang::Array<unsigned char> plain;
    plain.resize(static_cast<int>(text.size()), 0);
    std::copy(text.begin(), text.end(), plain.begin());
    io::AtomicFileOutputStream out(path.c_str());
    EncryptedFile::write(out, key, plain);
    out.commit();
}

void readBundleKey(const Home& home, CipherKey& key) {
    KeyFile::read((home.dataPath() + "/data_ipad/bundle.key").c_str(), key);
}

} // namespace

Home::Home()
    : m_data(m_dir.file("data")), m_documents(makeFolder(m_dir.file("documents"))),
      m_config("XDG_CONFIG_HOME", makeFolder(m_dir.file("config")).c_str()) {
    std::filesystem::copy(KIVO_DATA_DIR, m_data, std::filesystem::copy_options::recursive);
    // The local game service would know the player by the login name, which
    // the menu shows: the same player on every machine keeps the frames alike.
    presetSave("gameservice.lua", "player = { id = \"local:tester\", alias = \"Tester\" }\n");
}

void Home::presetSave(const std::string& file, const std::string& text) const {
    CipherKey key;
    KeyFile::readOrCreate(KeyFile::persistenceKeyPath(), key);
    writeEncrypted(m_documents + "/" + file, key, text);
}

std::string Home::savedText(const std::string& file) const {
    CipherKey key;
    KeyFile::read(KeyFile::persistenceKeyPath(), key);
    io::FileInputStream in((m_documents + "/" + file).c_str());
    lang::Array<unsigned char> plain;
    EncryptedFile::read(in, key, plain);
    return std::string(reinterpret_cast<const char*>(plain.begin()), plain.size());
}

std::string Home::keepLevel(const std::string& id, const std::string& text) const {
    const std::string path = m_documents + "/" + id + ".lua";
    CipherKey key;
    readBundleKey(*this, key);
    writeEncrypted(path, key, text);
    return testsupport::TempDir::read(path);
}

std::string Home::levelText(const std::string& path) const {
    io::FileInputStream in((m_data + "/" + path).c_str());
    CipherKey key;
    readBundleKey(*this, key);
    lang::Array<unsigned char> plain;
    EncryptedFile::read(in, key, plain);
    return std::string(reinterpret_cast<const char*>(plain.begin()), plain.size());
}

GameRun::GameRun(const Home& home) : m_home(home) {}

GameRun::~GameRun() {
    if (m_shell)
        terminate();
}

void GameRun::launch(const std::string& inputScript) {
    m_script.parse(inputScript);
    m_clock = framework::Clock::fixedStep(FRAME_MICROS);
    m_screen = std::make_unique<framework::HeadlessScreen>();
    m_shell = std::make_unique<framework::Shell>(*m_screen, *m_clock, m_home.dataPath().c_str(),
                                                 m_home.documentsPath().c_str());
    m_shell->launch();
    m_shell->becomeActive();
    m_loop = std::make_unique<framework::RunLoop>(*m_shell, *m_screen, m_script, -1, false);
}

void GameRun::dumpFrame(int frame, const std::string& path) { m_shell->addFrameDump(frame, path.c_str()); }

bool GameRun::runTo(int updates) {
    // A film or an alert may hold the updates for a while, but a game that
    // never updates again fails the test instead of hanging it.
    auto progress = std::chrono::steady_clock::now();
    for (int last = m_shell->updates(); last < updates;) {
        if (!m_loop->turn())
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (m_shell->updates() != last) {
            last = m_shell->updates();
            progress = now;
        } else if (now - progress > MAX_HELD) {
            ADD_FAILURE() << "no update after " << last << " for " << MAX_HELD.count() << " s";
            return false;
        }
    }
    return true;
}

bool GameRun::runInRealTime(int updates) {
    auto next = std::chrono::steady_clock::now();
    while (m_shell->updates() < updates) {
        if (!runTo(m_shell->updates() + 1))
            return false;
        // An update that came late is not caught up with: the sounds of a
        // burst of updates would pile up as no player hears them.
        next = std::max(next + std::chrono::microseconds(FRAME_MICROS), std::chrono::steady_clock::now());
        std::this_thread::sleep_until(next);
    }
    return true;
}

bool GameRun::runUntil(int updates, const std::function<bool()>& condition) {
    for (const int end = m_shell->updates() + updates; m_shell->updates() < end;) {
        if (!runTo(m_shell->updates() + 1))
            return false;
        if (condition())
            return true;
    }
    return false;
}

bool GameRun::waitFor(const std::function<bool()>& condition) { return testsupport::waitUntil(condition); }

void GameRun::touch(framework::TouchController::Phase phase, float x, float y) {
    const framework::TouchPoint point{1, x, y};
    m_shell->touches(phase, &point, 1);
    runTo(m_shell->updates() + 2);
}

void GameRun::tap(float x, float y) {
    touch(framework::TouchController::PHASE_BEGAN, x, y);
    touch(framework::TouchController::PHASE_ENDED, x, y);
}

void GameRun::drag(float x0, float y0, float x1, float y1) {
    touch(framework::TouchController::PHASE_BEGAN, x0, y0);
    touch(framework::TouchController::PHASE_MOVED, (x0 + x1) / 2, (y0 + y1) / 2);
    touch(framework::TouchController::PHASE_MOVED, x1, y1);
    touch(framework::TouchController::PHASE_ENDED, x1, y1);
}

void GameRun::key(framework::App::KeyType key) {
    m_shell->key(key, true);
    runTo(m_shell->updates() + 1);
    m_shell->key(key, false);
    runTo(m_shell->updates() + 1);
}

int GameRun::updates() const { return m_shell->updates(); }

int GameRun::frames() const { return m_shell->frames(); }

void GameRun::terminate() {
    m_shell->terminate();
    m_loop.reset();
    m_shell.reset();
    m_screen.reset();
}

GameObject& GameRun::game() const { return static_cast<GameApp*>(framework::App::get())->game(); }

void GameRun::script(const std::string& source) {
    game().getState()->compile(source.data(), static_cast<int>(source.size()), "script", &game());
}

std::string GameRun::value(const std::string& path) const {
    lua::LuaState* state = game().getState();
    lua_State* lua = state->lua();
    lua::LuaStackRestore restore(lua);
    lua::LuaTable table = game();
    state->pushTable(lua, &table);
    std::istringstream parts(path);
    for (std::string part; std::getline(parts, part, '.');) {
        if (!lua_istable(lua, -1))
            return "nil";
        // A step of digits is a list index.
        if (!part.empty() && part.find_first_not_of("0123456789") == std::string::npos)
            lua_rawgeti(lua, -1, std::stoi(part));
        else
            lua_getfield(lua, -1, part.c_str());
    }
    // By the value's own type: the table getters take a numeric string for a number.
    switch (lua_type(lua, -1)) {
    case LUA_TBOOLEAN:
        return lua_toboolean(lua, -1) ? "true" : "false";
    case LUA_TNUMBER: {
        std::ostringstream number;
        number << lua_tonumber(lua, -1);
        return number.str();
    }
    case LUA_TSTRING:
        return lua_tostring(lua, -1);
    case LUA_TTABLE:
        return "table";
    default:
        return "nil";
    }
}

std::string GameRun::evaluate(const std::string& expression) {
    script("e2eValue = " + expression);
    return value("e2eValue");
}

void GameRun::recordTexts() {
    script("local draw = res.drawString "
           "e2eTexts = {} "
           "res.drawString = function(set, id, ...) "
           "  e2eTexts[#e2eTexts + 1] = res.getString(set, id) "
           "  return draw(set, id, ...) "
           "end");
}

std::vector<std::string> GameRun::textsOfNextUpdate() {
    script("e2eTexts = {}");
    runTo(updates() + 1);
    std::vector<std::string> texts;
    for (int i = 1; value("e2eTexts." + std::to_string(i)) != "nil"; ++i)
        texts.push_back(value("e2eTexts." + std::to_string(i)));
    return texts;
}

void keepFrame(const std::string& path) {
    const std::string out = testsupport::testOutputDir() + "/e2e";
    std::filesystem::create_directories(out);
    std::filesystem::copy_file(path, out + "/" + std::filesystem::path(path).filename().string(),
                               std::filesystem::copy_options::overwrite_existing);
}

} // namespace e2etest

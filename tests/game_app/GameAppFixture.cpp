/*
 * Implements the GameAppTest fixture. The constructor lays out temporary data, user and config
 * folders with their key files, and builds a shell over them on a fixed-step clock. Helpers write
 * scripts and saves, encrypted through the external gamecrypt tool, and read saves back. Others
 * drive the shell through launch, updates and termination and reach the running GameApp. Tests
 * write their scripts first, then call start(), frame() and stop().
 */
#include "game_app/GameAppFixture.h"

#include "game_core/Bytes.h"

#include <gamecore/GameObject.h>

#include <framework/App.h>
#include <pf/AccelerometerImpl.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

using app::GameApp;
using gamecore::GameObject;

void gamecrypt(const std::string& mode, const std::string& keyFile, const std::string& in, const std::string& out) {
    // The paths are wrapped in single quotes for the shell. The test fails unless the tool exits
    // normally with status 0.
    std::string command = std::string(GAMECRYPT) + " " + mode + " '" + keyFile + "' '" + in + "' '" + out + "'";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
}

// Members initialise in their order of declaration. The folders exist first, then XDG_CONFIG_HOME
// points at the config folder where the persistence key is written, and the shell comes last. The
// clock's step of 33333 is the header's 1/30 s per reading, counted in microseconds.
GameAppTest::GameAppTest()
    : configHome("XDG_CONFIG_HOME", config.path().c_str()),
      bundleKeyFile(data.write(std::string(GameApp::DATA_FOLDER) + "/bundle.key", pattern(32, 13))),
      persistenceKeyFile(config.write("kivo/persistence.key", pattern(32, 17))),
      clock(framework::Clock::fixedStep(33333)),
      m_shell(std::make_unique<framework::Shell>(screen, *clock, data.path().c_str(), user.path().c_str())) {}

GameAppTest::~GameAppTest() {
    // The shell goes first, so the game ends while its folders still exist. The accelerometer's
    // smoothed reading is static, so it is zeroed for the next test.
    m_shell.reset();
    pf::AccelerometerImpl::sm_dataSmoothed = math::float3(0, 0, 0);
}

std::string GameAppTest::dataFile(const std::string& name) const {
    return data.file(std::string(GameApp::DATA_FOLDER) + "/" + name);
}

void GameAppTest::writeScript(const std::string& name, const std::string& text) {
    const std::string out = dataFile(name);
    // gamecrypt writes straight to the output path, so its folder has to exist first.
    std::filesystem::create_directories(std::filesystem::path(out).parent_path());
    // Every call reuses the same "plain" file as the tool's input.
    gamecrypt("enc", bundleKeyFile, m_plain.write("plain", text), out);
}

void GameAppTest::writeDataScripts() {
    writeScript("scripts/starLimits.lua", "level1 = {1000, 2000, 3000}\n");
    writeScript("scripts/particles.lua", "smoke = {}\n");
    writeScript("scripts/ipadlite/leaderboards.lua", "highscore = 'kivo.highscore'\n");
    writeScript("scripts/ipadlite/achievements.lua",
                "trace = 'achievements(' .. _G.type(starTable) .. ',' .. _G.type(particleTable) .. ',' .. "
                "_G.type(leaderboards) .. ');'\n");
    writeScript("scripts/loadlist.lua", "trace = trace .. 'loadlist;'\n");
}

void GameAppTest::writeGame(const std::string& extra) {
    writeScript("scripts/gamelogic.lua",
                "trace = (trace or '') .. 'gamelogic(' .. imagePath .. ',' .. scriptPath .. ',' .. deviceModel .. "
                "',' .. _G.tostring(isLiteVersion) .. ',' .. _G.tostring(isBetaVersion) .. ');'\n"
                "function updateValues() trace = trace .. 'updateValues;' end\n"
                "function createStartUpAssets()\n"
                "    trace = trace .. 'createStartUpAssets(' .. _G.tostring(keyHold.LBUTTON) .. ');'\n"
                "    _G.res.createAudioOutput(2, 16, 22050)\n"
                "end\n"
                "enableMenuParticles = false\n"
                "zoomLevel = 1\n"
                "function update(dt, realDt) end\n"
                "function removeBlocks() end\n"
                "function gameResumed() trace = trace .. 'gameResumed;' end\n"
                "function gamePaused() trace = trace .. 'gamePaused;' end\n"
                "function calculatePlaytime() settings.trace = trace .. 'calculatePlaytime;' end\n" +
                    extra);
}

void GameAppTest::writeSaved(const std::string& name, const std::string& text) {
    gamecrypt("enc", persistenceKeyFile, m_plain.write("plain", text), user.file(name));
}

std::string GameAppTest::readSaved(const std::string& name) {
    const std::string plain = m_plain.file("decrypted");
    // Decrypts into m_plain's "decrypted" file and returns its text.
    gamecrypt("dec", persistenceKeyFile, user.file(name), plain);
    return testsupport::TempDir::read(plain);
}

void GameAppTest::start() {
    // Launch comes before activation, and the activation is what adds gameResumed to the trace.
    m_shell->launch();
    m_shell->becomeActive();
}

void GameAppTest::frame() { m_shell->update(); }

void GameAppTest::stop() { m_shell->terminate(); }

// The cast is unchecked: it relies on the shell's app being a GameApp.
GameApp& GameAppTest::app() { return *static_cast<GameApp*>(framework::App::get()); }

GameObject& GameAppTest::game() { return app().game(); }

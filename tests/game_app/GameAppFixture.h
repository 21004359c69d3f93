#pragma once

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <app/GameApp.h>

#include <framework/Clock.h>
#include <framework/HeadlessScreen.h>
#include <framework/Shell.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace gamecore {
class GameObject;
}

// Runs the gamecrypt tool on files; fails the test when it fails.
void gamecrypt(const std::string& mode, const std::string& keyFile, const std::string& in, const std::string& out);

// The game data, the user's folder and the configuration folder in fresh
// temporary folders with both key files, and a shell on a headless screen
// whose clock moves 1/30 s per reading, ready to launch the game.
class GameAppTest : public ::testing::Test {
protected:
    GameAppTest();
    ~GameAppTest() override;

    // The game's data folder below the default data path.
    std::string dataFile(const std::string& name) const;

    // A data script of the game folder, encrypted by gamecrypt with the bundle key.
    void writeScript(const std::string& name, const std::string& text);
    // The game logic: it records the start-up in the game table's "trace",
    // its createStartUpAssets makes an audio output, and its
    // calculatePlaytime saves the trace in the settings; extra goes at the
    // end.
    void writeGame(const std::string& extra = "");
    // The data scripts before the game logic; achievements and loadlist
    // begin the trace.
    void writeDataScripts();
    // A saved table of the user's folder, encrypted by gamecrypt with the persistence key.
    void writeSaved(const std::string& name, const std::string& text);
    // The plain text of a saved table, decrypted by gamecrypt.
    std::string readSaved(const std::string& name);

    // Launches the game and activates it.
    void start();
    // One update of the frame loop.
    void frame();
    // Terminates the shell: the game goes.
    void stop();

    app::GameApp& app();
    gamecore::GameObject& game();
    gr::Context& context() { return *m_shell->context(); }

    testsupport::TempDir data;
    testsupport::TempDir user;
    testsupport::TempDir config;
    testsupport::ScopedEnv configHome;
    std::string bundleKeyFile;
    std::string persistenceKeyFile;
    std::unique_ptr<framework::Clock> clock;
    framework::HeadlessScreen screen;
    std::unique_ptr<framework::Shell> m_shell;

private:
    // Plain texts for the tool.
    testsupport::TempDir m_plain;
};

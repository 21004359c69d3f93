/*
 * Builds a GameLua test world: fresh data, user and config folders, XDG_CONFIG_HOME pointed at the
 * config folder, two generated keys written where the game reads them, and a headless GL whose
 * context records draws. start() must come before run(), evaluate() or game(), which all use
 * m_game. The constructor saves the script stack top, and TearDown() compares against it. The key
 * helpers encrypt or decrypt files with the bundle key or the persistence key.
 */
#include "game_core/GameFixture.h"

#include <encrypt.h>

#include <datapack/Packer.h>

#include "game_core/Bytes.h"

#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <io/PathName.h>

#include <gtest/gtest.h>

#include <memory>

using gamecore::GameLua;
using gamecrypt::decrypt;
using gamecrypt::encrypt;

// Every data name resolves inside the one data folder given at construction.
lang::String TestHost::path(const lang::String& name) const { return io::PathName(m_dataFolder.c_str(), name).m_path; }

GameFixture::GameFixture(int width, int height)
    : configHome("XDG_CONFIG_HOME", config.path().c_str()), bundleKey(pattern(32, 13)), persistenceKey(pattern(32, 17)),
      host(data.path()), m_top(state.top()) {
    // The base's context goes before its GL, then both come again at the
    // asked size, the context recording its draws.
    m_context = nullptr;
    m_gl.reset();
    m_gl = std::make_unique<testsupport::HeadlessGL>(width, height);
    // drawing keeps the derived type for the tests; m_context is the same object.
    m_context = drawing = new testsupport::DrawRecordingContext(width, height);
    resources = new game::Resources(m_context);
    data.write("bundle.key", bundleKey);
    config.write("kivo/persistence.key", persistenceKey);
    // Both app-data streams resolve under the user folder, so saved files land there; the
    // destructor points them back at an empty root.
    io::AppDataInputStream::setRootPath(user.path().c_str());
    io::AppDataOutputStream::setRootPath(user.path().c_str());
}

GameFixture::~GameFixture() {
    // The game is let go first, while the root paths still point at the user folder.
    m_game = nullptr;
    io::AppDataInputStream::setRootPath("");
    io::AppDataOutputStream::setRootPath("");
}

void GameFixture::TearDown() { EXPECT_EQ(m_top, state.top()) << "script stack not balanced"; }

GameLua& GameFixture::start() {
    m_game = nullptr;
    m_game = new GameLua(&host, resources, &state, m_context);
    // The game logic defines it; the tests that need more replace it.
    run("function calculatePlaytime() end");
    return *m_game;
}

void GameFixture::stop() { m_game = nullptr; }

void GameFixture::run(const std::string& source) {
    try {
        state.compile(source.data(), static_cast<int>(source.size()), "test", m_game);
    } catch (const lang::Throwable& e) {
        // The failure names the source, then the exception goes on so the test stops here.
        ADD_FAILURE() << e.getMessage().format().c_str() << "\nfrom " << source;
        throw;
    }
}

std::string GameFixture::errorOf(const std::string& source) {
    const std::string error = outcomeOf(source);
    if (error.empty())
        ADD_FAILURE() << "no script error from " << source;
    return error;
}

std::string GameFixture::outcomeOf(const std::string& source) {
    try {
        state.compile(source.data(), static_cast<int>(source.size()), "test", m_game);
    } catch (const lang::Exception& e) {
        std::string message = e.getMessage().format().c_str();
        // Without a call stack part, find gives npos and the whole message is kept.
        return message.substr(0, message.find("\nCall stack:"));
    }
    return std::string();
}

std::string GameFixture::evaluate(const std::string& expression) {
    // The expression is pasted into the text, so it must parse on its own; the global is removed
    // again after reading.
    run("evaluated = _G.tostring(" + expression + ")");
    std::string value = game().getString("evaluated").c_str();
    game().remove("evaluated");
    return value;
}

void GameFixture::pack(const std::string& manifest) {
    datapack::pack(data.write("manifest.txt", manifest), data.path(), datapack::WriteOptions());
    resources->setPath(data.path().c_str());
}

namespace {

std::string encrypted(const std::string& key, const std::string& text) {
    lang::Array<unsigned char> cipher;
    // A failed encryption is recorded, and whatever the cipher array holds is still returned.
    EXPECT_TRUE(encrypt(bytes(key), bytes(text), cipher));
    return ::text(cipher);
}

} // namespace

std::string GameFixture::bundleEncrypted(const std::string& text) const { return encrypted(bundleKey, text); }

std::string GameFixture::writeDataScript(const std::string& name, const std::string& text) {
    return data.write(name, bundleEncrypted(text));
}

std::string GameFixture::writeSavedFile(const std::string& name, const std::string& text) {
    return user.write(name, encrypted(persistenceKey, text));
}

std::string GameFixture::readSavedFile(const std::string& name) {
    lang::Array<unsigned char> plain;
    EXPECT_TRUE(decrypt(bytes(persistenceKey), bytes(testsupport::TempDir::read(user.file(name))), plain)) << name;
    return text(plain);
}

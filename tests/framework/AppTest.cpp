/*
 * Tests App's registration as the one instance, its key and touch bookkeeping, data paths, quit
 * request and configuration defaults. Each fixture test builds a fresh frameworktest::TestApp over
 * an OS stub that only supplies a data folder, and the fixture's destructor deletes it through
 * App::deleteApp. The configuration test builds no app at all.
 */
#include "ShellFixture.h"

#include "support/TempDir.h"

#include <framework/App.h>
#include <framework/OSInterface.h>
#include <io/AppDataOutputStream.h>
#include <lang/GlobalStorage.h>

#include <gtest/gtest.h>

using framework::App;
using framework::TouchEvent;

namespace {

// Only the data path matters to App; the rest is never called.
class DataPathOS : public framework::OSInterface {
public:
    void loadShaders(const lang::String&, bool) override {}
    // Every expected path in DataFilesArePathsBelowTheDataFolder starts with this folder.
    lang::String getDefaultDataPath() override { return "/bundle"; }
    void setResolution(int, int) override {}
    void setOrientation(gr::Context::OrientationType) override {}
    void allowSleep(bool) override {}
    bool isSilentProfile() override { return false; }
    void startUpdate() override {}
    void stopUpdate() override {}
    void setFullscreen(bool) override {}
    bool isFullscreen() const override { return true; }
    bool captureMouse(bool) override { return true; }
    bool isMouseCaptured() const override { return false; }
    void setCursor(const lang::String&) override {}
};

class AppTest : public ::testing::Test {
protected:
    // App is registered globally, so each test leaves App::get() empty for the next. After
    // RegisteredFrom... has already deleted it, this is a second deleteApp call.
    ~AppTest() override { App::deleteApp(); }

    // The touch ids in list order, the form TouchListKeepsBeginningOrder compares.
    std::vector<std::uintptr_t> ids() const {
        std::vector<std::uintptr_t> v;
        for (int i = 0; i < m_app->touches().size(); ++i)
            v.push_back(m_app->touches()[i].id);
        return v;
    }

    static TouchEvent touch(std::uintptr_t id, int x = 0, int y = 0) {
        TouchEvent t;
        t.id = id;
        t.x = x;
        t.y = y;
        return t;
    }

    DataPathOS m_os;
    // m_os is declared first, so it exists when the app is built from its address. The
    // destructor's body deletes the app before either member goes.
    App* m_app = new frameworktest::TestApp(&m_os);
};

// Named codes run from 0 to 88. The codes just outside that range, -1 and 89, give an empty name.
TEST_F(AppTest, KeyNamesFollowTheirCodes) {
    const struct {
        int code;
        const char* name;
    } rows[] = {
        {0, "NONE"},       {1, "A"},         {26, "Z"},       {27, "PAGEDOWN"}, {40, "ESCAPE"}, {41, "F1"},
        {52, "F12"},       {53, "LEFT"},     {57, "LBUTTON"}, {60, "0"},        {69, "9"},      {77, "ASTERISK"},
        {82, "VOLUME_UP"}, {86, "KEY_BACK"}, {88, "KEY_ALT"}, {-1, ""},         {89, ""},
    };
    for (const auto& row : rows)
        EXPECT_STREQ(App::toString(static_cast<App::KeyType>(row.code)), row.name) << row.code;
}

// The same out-of-range codes as above: setting them is dropped, and asking about them reads
// false.
TEST_F(AppTest, KeysOutsideTheRangeAreIgnored) {
    m_app->setKeyDown(static_cast<App::KeyType>(89), true);
    m_app->setKeyDown(static_cast<App::KeyType>(-1), true);
    EXPECT_FALSE(m_app->isKeyDown(static_cast<App::KeyType>(89)));
    EXPECT_FALSE(m_app->isKeyDown(static_cast<App::KeyType>(-1)));
}

// A second begin of id 1 followed by one end leaves one entry for 1. Ending 2 from {1, 2, 3} keeps
// 1 ahead of 3. A move updates entry 3 in place at index 1. A move or end for the unknown id 9
// changes nothing.
TEST_F(AppTest, TouchListKeepsBeginningOrder) {
    m_app->touchBegan(touch(1));
    m_app->touchBegan(touch(1));
    m_app->touchEnded(touch(1));
    EXPECT_EQ(ids(), std::vector<std::uintptr_t>{1});

    m_app->touchBegan(touch(2));
    m_app->touchBegan(touch(3));
    m_app->touchEnded(touch(2));
    EXPECT_EQ(ids(), (std::vector<std::uintptr_t>{1, 3}));

    m_app->touchMoved(touch(3, 7, 8));
    EXPECT_EQ(m_app->touches()[1].x, 7);
    EXPECT_EQ(m_app->touches()[1].y, 8);

    m_app->touchMoved(touch(9, 1, 1));
    m_app->touchEnded(touch(9));
    EXPECT_EQ(ids(), (std::vector<std::uintptr_t>{1, 3}));
}

TEST_F(AppTest, ActivationEitherWayForgetsKeysAndTouches) {
    // Keys and a touch are pressed again each round, so both activate(true) and activate(false)
    // must clear them.
    for (bool active : {true, false}) {
        m_app->touchBegan(touch(1));
        m_app->setKeyDown(App::KEY_LBUTTON, true);
        m_app->setKeyDown(App::KEY_ALT, true);
        m_app->activate(active);
        EXPECT_EQ(m_app->touches().size(), 0);
        EXPECT_FALSE(m_app->isKeyDown(App::KEY_LBUTTON));
        EXPECT_FALSE(m_app->isKeyDown(App::KEY_ALT));
    }
}

TEST_F(AppTest, RegisteredFromConstructionUntilDeleteAppWhichEmptiesTheUserFolderRoots) {
    EXPECT_EQ(App::get(), m_app);
    EXPECT_TRUE(App::initialized());
    testsupport::TempDir dir;
    // A root is set first so that deleteApp's clearing of it shows in the write below.
    io::AppDataOutputStream::setRootPath(dir.path().c_str());
    App::deleteApp();
    EXPECT_EQ(App::get(), nullptr);
    EXPECT_FALSE(App::initialized());
    EXPECT_EQ(lang::GlobalStorage::sm_instance.m_app, nullptr);
    // Without a root an absolute name is taken as it is; below the root it would not exist.
    io::AppDataOutputStream(dir.file("free.txt").c_str()).write("x", 1);
    EXPECT_EQ(testsupport::TempDir::read(dir.file("free.txt")), "x");
}

TEST_F(AppTest, DataFilesArePathsBelowTheDataFolder) {
    EXPECT_EQ(m_app->path("a.lua"), "/bundle/a.lua");
    m_app->setDataPath("data_ipad");
    EXPECT_EQ(m_app->path("scripts/a.lua"), "/bundle/data_ipad/scripts/a.lua");
    // The leading slash and the ".." are resolved below the data folder, not against the file
    // system's root.
    EXPECT_EQ(m_app->path("/scripts/../a.lua"), "/bundle/data_ipad/a.lua");
}

TEST_F(AppTest, QuitRecordsTheRequestAndItsCode) {
    EXPECT_FALSE(m_app->quitRequested());
    m_app->quit(4);
    EXPECT_TRUE(m_app->quitRequested());
    EXPECT_EQ(m_app->exitCode(), 4);
}

// A plain TEST, so no App is built; these are the values of a default-constructed Configuration.
TEST(AppConfiguration, StartsWithTheStartUpDefaults) {
    const App::Configuration c;
    EXPECT_EQ(c.name, "");
    EXPECT_EQ(c.width, 0);
    EXPECT_EQ(c.height, 0);
    EXPECT_EQ(c.bits, 16);
    EXPECT_TRUE(c.fullscreen);
    EXPECT_TRUE(c.showCursor);
    EXPECT_FALSE(c.depthbuffer);
    EXPECT_FALSE(c.stencilbuffer);
    EXPECT_FALSE(c.captureMouse);
    EXPECT_EQ(c.iconResourceID, 0);
    EXPECT_EQ(c.usedShaders, nullptr);
    EXPECT_EQ(c.usedParticles, nullptr);
    EXPECT_EQ(c.idleTime, 1);
    EXPECT_FALSE(c.debugMemoryAllocs);
    EXPECT_EQ(c.orientation, 0);
    EXPECT_EQ(c.dbusInterface, "");
    EXPECT_EQ(c.framerate, 60);
    EXPECT_EQ(c.publisher, "");
    EXPECT_EQ(c.product, "");
    EXPECT_EQ(c.renderer.size(), 0);
}

} // namespace

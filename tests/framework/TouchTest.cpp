/*
 * Tests of how touch points reach the game. They cover the mapping between logical screen and view
 * for each orientation, the letterbox that fits the screen into a window, truncation of points,
 * and the first finger acting as mouse cursor and left button. They also cover cancellation,
 * activation changes, touches with no app, and a mouse driver that makes touches from its buttons.
 * The TouchTest fixture launches the shell; its calls() helper keeps only the app's trace lines,
 * without their "app " prefix.
 */
#include "ShellFixture.h"

#include <framework/Letterbox.h>
#include <framework/MouseTouches.h>
#include <framework/OSInterface.h>
#include <framework/ScreenRotation.h>

using framework::App;
using framework::Letterbox;
using framework::MouseTouches;
using framework::TouchController;
using framework::TouchPoint;
using frameworktest::ShellTest;

namespace {

class TouchTest : public ShellTest {
protected:
    // Dropping the launch trace leaves calls() with only what each test causes.
    TouchTest() {
        start();
        takeTrace();
    }

    // Sends a single point in the given phase.
    void touch(TouchController::Phase phase, std::uintptr_t id, float x, float y) {
        const TouchPoint point = {id, x, y};
        m_shell->touches(phase, &point, 1);
    }

    // The calls the application got since the last look, touches and keys.
    std::vector<std::string> calls() {
        // Takes and clears the trace, so each call sees only the lines since the previous one.
        std::vector<std::string> lines;
        for (const std::string& line : takeTrace())
            if (line.compare(0, 4, "app ") == 0)
                lines.push_back(line.substr(4));
        return lines;
    }
};

// Orientation 1 example: on the 1024x768 screen, the point (200, 668) gives view x 768 - 668 = 100
// and view y 200. viewToScreen takes each row's view point back to its screen point.
TEST(ScreenToView, UndoesTheContextsMappingOfEachOrientationAndViewToScreenRedoesIt) {
    // The context maps a view point into the logical screen; screenToView is its inverse.
    const struct {
        const char* name;
        int orientation;
        int width;
        int height;
        math::float2 screen;
        math::float2 view;
    } rows[] = {
        {"portrait", 0, 768, 1024, {100, 200}, {100, 200}},
        {"landscape home right", 1, 1024, 768, {200, 668}, {100, 200}},
        {"upside down", 2, 768, 1024, {668, 824}, {100, 200}},
        {"landscape home left", 3, 1024, 768, {824, 100}, {100, 200}},
    };
    for (const auto& row : rows) {
        const math::float2 view = framework::screenToView(row.orientation, row.width, row.height, row.screen);
        EXPECT_EQ(view.x, row.view.x) << row.name;
        EXPECT_EQ(view.y, row.view.y) << row.name;
        const math::float2 screen = framework::viewToScreen(row.orientation, row.width, row.height, row.view);
        EXPECT_EQ(screen.x, row.screen.x) << row.name;
        EXPECT_EQ(screen.y, row.screen.y) << row.name;
    }
}

// The scale is the smaller of the two ratios, with the rest split evenly as bars. For a 1000x384
// window and a 1024x768 screen the scale is 384 / 768 = 0.5, giving 512x384 at x = (1000 - 512) /
// 2 = 244. contains covers x from 244 up to, but not including, 244 + 512 = 756.
TEST(LetterboxTest, CentresTheScreenAtTheLargestScaleThatFits) {
    const struct {
        const char* name;
        int windowWidth, windowHeight, screenWidth, screenHeight;
        int x, y, width, height;
    } rows[] = {
        {"exact", 1024, 768, 1024, 768, 0, 0, 1024, 768},
        {"bars left and right", 1000, 384, 1024, 768, 244, 0, 512, 384},
        {"bars above and below", 512, 1000, 1024, 768, 0, 308, 512, 384},
        {"portrait in landscape", 1000, 512, 768, 1024, 308, 0, 384, 512},
    };
    for (const auto& row : rows) {
        const Letterbox box(row.windowWidth, row.windowHeight, row.screenWidth, row.screenHeight);
        EXPECT_EQ(box.x(), row.x) << row.name;
        EXPECT_EQ(box.y(), row.y) << row.name;
        EXPECT_EQ(box.width(), row.width) << row.name;
        EXPECT_EQ(box.height(), row.height) << row.name;
    }
    const Letterbox box(1000, 384, 1024, 768);
    EXPECT_FALSE(box.contains(math::float2(243, 10)));
    EXPECT_TRUE(box.contains(math::float2(244, 10)));
    EXPECT_FALSE(box.contains(math::float2(756, 10)));
}

// toScreen removes the bar offset and divides by the half scale: (358 - 308) / 0.5 = 100 and 100 /
// 0.5 = 200. The game receives that screen point unchanged. The upside-down row hits the last
// pixel, (767, 1023).
TEST_F(TouchTest, WindowPointReachesTheGameAsTheScreenPointUnderItInEveryOrientation) {
    // A window twice the screen's height and more than its width: half scale, bars at the sides.
    const struct {
        const char* name;
        int orientation;
        int windowWidth;
        int windowHeight;
        math::float2 window;
        int x, y;
    } rows[] = {
        {"portrait", 0, 1000, 512, {308 + 50, 100}, 100, 200},
        {"landscape home right", 1, 1000, 384, {244 + 50, 100}, 100, 200},
        {"upside down", 2, 1000, 512, {308 + 383.5f, 511.5f}, 767, 1023},
        {"landscape home left", 3, 1000, 384, {244 + 412, 50}, 824, 100},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        app().osInterface()->setOrientation(row.orientation);
        gr::Context* context = m_shell->context();
        const Letterbox box(row.windowWidth, row.windowHeight, context->width(), context->height());
        ASSERT_TRUE(box.contains(row.window));
        const math::float2 screen = box.toScreen(row.window);
        touch(TouchController::PHASE_BEGAN, 7, screen.x, screen.y);
        ASSERT_EQ(app().touches().size(), 1);
        EXPECT_EQ(app().touches()[0].id, 7u);
        EXPECT_EQ(app().touches()[0].x, row.x);
        EXPECT_EQ(app().touches()[0].y, row.y);
        touch(TouchController::PHASE_ENDED, 7, screen.x, screen.y);
        EXPECT_EQ(app().touches().size(), 0);
    }
}

// 10.9 and 20.5 reach the game as 10 and 20.
TEST_F(TouchTest, ViewPointsAreTruncatedTowardZero) {
    app().osInterface()->setOrientation(0);
    touch(TouchController::PHASE_BEGAN, 1, 10.9f, 20.5f);
    ASSERT_EQ(app().touches().size(), 1);
    EXPECT_EQ(app().touches()[0].x, 10);
    EXPECT_EQ(app().touches()[0].y, 20);
}

// Only finger 1 adds a mouseMove and the left button, and it does so right after its own touch
// call. Finger 2 gives touch calls alone. Lifting finger 1 moves the cursor to where it lifted and
// then releases the button.
TEST_F(TouchTest, OnlyTheFirstFingerMovesTheCursorAndHoldsTheLeftButton) {
    app().osInterface()->setOrientation(0);
    calls();
    const TouchPoint both[] = {{1, 10, 20}, {2, 30, 40}};
    m_shell->touches(TouchController::PHASE_BEGAN, both, 2);
    EXPECT_EQ(calls(), (std::vector<std::string>{"touchBegan 1 10 20", "mouseMove 10 20", "keyDown LBUTTON",
                                                 "touchBegan 2 30 40"}));
    EXPECT_TRUE(app().isKeyDown(App::KEY_LBUTTON));

    touch(TouchController::PHASE_MOVED, 2, 31, 41);
    touch(TouchController::PHASE_ENDED, 2, 31, 41);
    EXPECT_EQ(calls(), (std::vector<std::string>{"touchMoved 2 31 41", "touchEnded 2 31 41"}));
    EXPECT_TRUE(app().isKeyDown(App::KEY_LBUTTON));

    touch(TouchController::PHASE_MOVED, 1, 11, 21);
    touch(TouchController::PHASE_ENDED, 1, 12, 22);
    EXPECT_EQ(calls(), (std::vector<std::string>{"touchMoved 1 11 21", "mouseMove 11 21", "touchEnded 1 12 22",
                                                 "mouseMove 12 22", "keyUp LBUTTON"}));
    EXPECT_FALSE(app().isKeyDown(App::KEY_LBUTTON));
}

// A cancel reaches the game as touchEnded followed by the same release as a lift.
TEST_F(TouchTest, CancelledFirstFingerReleasesTheLeftButtonAsALiftedOne) {
    app().osInterface()->setOrientation(0);
    touch(TouchController::PHASE_BEGAN, 1, 10, 20);
    calls();
    touch(TouchController::PHASE_CANCELLED, 1, 10, 20);
    EXPECT_EQ(calls(), (std::vector<std::string>{"touchEnded 1 10 20", "mouseMove 10 20", "keyUp LBUTTON"}));
    EXPECT_FALSE(app().isKeyDown(App::KEY_LBUTTON));
    // The next finger down is the first finger again.
    touch(TouchController::PHASE_BEGAN, 2, 5, 6);
    EXPECT_TRUE(app().isKeyDown(App::KEY_LBUTTON));
}

// Reactivation clears the touches and the left button, so finger 1 moving afterwards is no longer
// treated as the first finger and adds no mouse calls.
TEST_F(TouchTest, FingerHeldOverALoopRestartIsAnOrdinaryFinger) {
    app().osInterface()->setOrientation(0);
    touch(TouchController::PHASE_BEGAN, 1, 10, 20);
    m_shell->resignActive();
    m_shell->becomeActive();
    EXPECT_FALSE(app().isKeyDown(App::KEY_LBUTTON));
    EXPECT_EQ(app().touches().size(), 0);
    calls();
    touch(TouchController::PHASE_MOVED, 1, 11, 21);
    touch(TouchController::PHASE_ENDED, 1, 11, 21);
    EXPECT_EQ(calls(), (std::vector<std::string>{"touchMoved 1 11 21", "touchEnded 1 11 21"}));
}

// With the app deleted, a touch adds no app call to the trace.
TEST_F(TouchTest, TouchesBeforeTheApplicationOrAfterItAreDropped) {
    framework::App::deleteApp();
    touch(TouchController::PHASE_BEGAN, 1, 10, 20);
    EXPECT_TRUE(calls().empty());
}

// The left button is finger 1. A move to (-50, 2000) is clamped to (0, 767) on the 1024x768
// screen. The right button pressed and released while the left is held adds no calls.
TEST_F(TouchTest, LeftButtonIsOneFingerAndRightButtonAPinchAboutTheCentre) {
    MouseTouches mouse;
    mouse.press(*m_shell, MouseTouches::BUTTON_LEFT, math::float2(100, 200));
    mouse.press(*m_shell, MouseTouches::BUTTON_RIGHT, math::float2(300, 300));
    mouse.move(*m_shell, math::float2(-50, 2000));
    mouse.release(*m_shell, MouseTouches::BUTTON_RIGHT, math::float2(0, 0));
    mouse.release(*m_shell, MouseTouches::BUTTON_LEFT, math::float2(110, 210));
    EXPECT_EQ(calls(), (std::vector<std::string>{"touchBegan 1 100 200", "mouseMove 100 200", "keyDown LBUTTON",
                                                 "touchMoved 1 0 767", "mouseMove 0 767", "touchEnded 1 110 210",
                                                 "mouseMove 110 210", "keyUp LBUTTON"}));

    // The right button alone makes two touches, the second mirrored through the centre: (100, 200)
    // gives (923, 567).
    mouse.press(*m_shell, MouseTouches::BUTTON_RIGHT, math::float2(100, 200));
    EXPECT_EQ(app().touches().size(), 2);
    EXPECT_EQ(app().touches()[1].x, 1023 - 100);
    EXPECT_EQ(app().touches()[1].y, 767 - 200);
    mouse.move(*m_shell, math::float2(400, 300));
    EXPECT_EQ(app().touches()[1].x, 1023 - 400);
    EXPECT_EQ(app().touches()[1].y, 767 - 300);
    mouse.release(*m_shell, MouseTouches::BUTTON_RIGHT, math::float2(400, 300));
    EXPECT_EQ(app().touches().size(), 0);
}

} // namespace

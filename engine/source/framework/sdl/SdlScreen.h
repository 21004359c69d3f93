#pragma once

#include <framework/MouseTouches.h>
#include <framework/Screen.h>

#include <SDL.h>

#include <memory>

namespace framework {

class ScreenCompositor;
class ScreenFramebuffer;

// A resizable SDL window. The game draws into the device's frame buffer in
// its own GL context; a second context, sharing the frame buffer's colour
// texture, shows that texture upright and letterboxed in the window. So the
// game's context never sees a GL call of the window's, and its state cache
// stays true; it draws the web panels over the game too. Mouse, touch screen,
// wheel and keyboard become the device's input. One at a time; main thread
// only.
class SdlScreen : public Screen {
public:
    // Starts SDL's video; throws lang::Exception when there is no display.
    SdlScreen();
    ~SdlScreen() override;

    void createWindow(int width, int height) override;
    void createView(int width, int height, int bits, bool depth) override;
    void showWindow(gr::Context::OrientationType orientation) override;
    void present(gr::Context::OrientationType orientation, FrameImage* capture) override;
    void allowSleep(bool allow) override;
    // SDL's message box over the window; closing it answers as its last button.
    int showAlert(const lang::String& title, const lang::String& message, const char* const* buttons,
                  int count) override;
    // In the window's title.
    void showBadge(int badge) override;
    void destroyView() override;
    void destroyWindow() override;
    void pumpEvents(Shell& shell, std::int64_t timeoutMicros) override;

private:
    struct Fence;

    void handle(Shell& shell, const SDL_Event& event);
    // Sizes the window for a frame of width x height and places it, with
    // the window manager's frame of those extents around it, on the usable area.
    void place(int width, int height, int top, int left, int bottom, int right);
    // Ends the game as the window was closed, unless it ends already.
    void closed(Shell& shell);
    // The logical screen point under a window point, and whether the screen's image is there.
    bool toScreen(Shell& shell, float windowX, float windowY, math::float2* point) const;

    SDL_Window* m_window = nullptr;
    SDL_GLContext m_gameContext = nullptr;
    SDL_GLContext m_windowContext = nullptr;
    std::unique_ptr<ScreenFramebuffer> m_framebuffer;
    std::unique_ptr<ScreenCompositor> m_compositor;
    // Null where the game's drawing is finished before the window's context reads it.
    std::unique_ptr<Fence> m_fence;
    MouseTouches m_mouse;
    bool m_minimized = false;
    int m_badge = 0;
};

} // namespace framework

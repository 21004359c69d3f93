#include "SdlScreen.h"

#include "AlertCloser.h"
#include "DisplayLoss.h"

#include <framework/Letterbox.h>
#include <framework/ScreenCompositor.h>
#include <framework/ScreenFramebuffer.h>
#include <framework/ScreenRotation.h>
#include <framework/Shell.h>
#include <framework/Trace.h>
#include <gr/GraphicsException.h>
#include <gr/ogles/EGL_GL.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <link.h>

namespace framework {

namespace {

// Touch screen fingers, apart from the mouse's and the input script's.
constexpr std::uintptr_t FIRST_SCREEN_FINGER = 0x10000;
// One arrow key press tilts the device by this much of gravity.
constexpr float TILT_STEP = 0.25f;

[[noreturn]] void sdlFailed(const char* what) {
    lang::throwError(gr::GraphicsException(lang::Format("{0}: {1}", what, SDL_GetError())));
}

App::KeyType keyType(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<App::KeyType>(App::KEY_A + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<App::KeyType>(App::KEY_0 + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<App::KeyType>(App::KEY_F1 + (key - SDLK_F1));
    static const struct {
        SDL_Keycode sdl;
        App::KeyType key;
    } keys[] = {
        {SDLK_PAGEDOWN, App::KEY_PAGEDOWN},
        {SDLK_PAGEUP, App::KEY_PAGEUP},
        {SDLK_HOME, App::KEY_HOME},
        {SDLK_END, App::KEY_END},
        {SDLK_INSERT, App::KEY_INSERT},
        {SDLK_DELETE, App::KEY_DELETE},
        {SDLK_RETURN, App::KEY_RETURN},
        {SDLK_KP_ENTER, App::KEY_RETURN},
        {SDLK_LSHIFT, App::KEY_SHIFT},
        {SDLK_RSHIFT, App::KEY_SHIFT},
        {SDLK_LCTRL, App::KEY_CONTROL},
        {SDLK_RCTRL, App::KEY_CONTROL},
        {SDLK_TAB, App::KEY_TAB},
        {SDLK_SPACE, App::KEY_SPACE},
        {SDLK_BACKSPACE, App::KEY_BACKSPACE},
        {SDLK_PAUSE, App::KEY_PAUSE},
        {SDLK_ESCAPE, App::KEY_ESCAPE},
        {SDLK_LEFT, App::KEY_LEFT},
        {SDLK_RIGHT, App::KEY_RIGHT},
        {SDLK_UP, App::KEY_UP},
        {SDLK_DOWN, App::KEY_DOWN},
        {SDLK_KP_MULTIPLY, App::KEY_MULTIPLY},
        {SDLK_KP_PLUS, App::KEY_ADD},
        {SDLK_KP_MINUS, App::KEY_SUBTRACT},
        {SDLK_KP_DIVIDE, App::KEY_DIVIDE},
        {SDLK_ASTERISK, App::KEY_ASTERISK},
        {SDLK_HASH, App::KEY_HASH},
        {SDLK_CLEAR, App::KEY_CLEAR},
        {SDLK_VOLUMEUP, App::KEY_VOLUME_UP},
        {SDLK_VOLUMEDOWN, App::KEY_VOLUME_DOWN},
        {SDLK_AC_BACK, App::KEY_BACK},
        {SDLK_MENU, App::KEY_MENU},
        {SDLK_LALT, App::KEY_ALT},
        {SDLK_RALT, App::KEY_ALT},
    };
    for (const auto& k : keys)
        if (k.sdl == key)
            return k.key;
    return App::KEY_NONE;
}

// The name of the program, with the icon's badge when it has one.
std::string windowTitle(int badge) { return badge > 0 ? "Kivo (" + std::to_string(badge) + ")" : "Kivo"; }

math::float3 tilted(const math::float3& raw, float dx, float dy) {
    return math::float3(std::clamp(raw.x + dx, -1.f, 1.f), std::clamp(raw.y + dy, -1.f, 1.f), raw.z);
}

// Libraries that SDL and EGL unload as they end (Mesa's driver when SDL
// terminates its EGL display, libdbus at SDL_Quit) leave blocks that only
// their globals pointed to, which the leak checker then finds held by
// nothing and cannot even name (the game's own display is never terminated
// for this reason, gr/ogles/EGL_surfacelessDisplay.h). Kept loaded to the
// end of the process, they go on holding them.
void keepLibrariesLoaded() {
    std::vector<std::string> kept;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* names) {
            const std::string name = info->dlpi_name;
            const bool driver = name.size() > 7 && name.compare(name.size() - 7, 7, "_dri.so") == 0;
            if (driver || name.find("/libdbus-1.so") != std::string::npos)
                static_cast<std::vector<std::string>*>(names)->push_back(name);
            return 0;
        },
        &kept);
    for (const std::string& name : kept)
        if (void* library = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
            dlclose(library);
}

bool listed(const char* extensions, const char* name) {
    const size_t length = std::strlen(name);
    for (const char* at = extensions; at && (at = std::strstr(at, name)) != nullptr; at += length)
        if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
}

} // namespace

// The GPU-side wait of one context on another's drawing, where EGL offers it.
struct SdlScreen::Fence {
    EGLDisplay display = EGL_NO_DISPLAY;
    PFNEGLCREATESYNCKHRPROC create = nullptr;
    PFNEGLDESTROYSYNCKHRPROC destroy = nullptr;
    PFNEGLWAITSYNCKHRPROC wait = nullptr;

    // Null when the current context is no EGL one, or its display has no such wait.
    static std::unique_ptr<Fence> find() {
        const EGLDisplay display = eglGetCurrentDisplay();
        if (display == EGL_NO_DISPLAY)
            return nullptr;
        const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
        if (!listed(extensions, "EGL_KHR_fence_sync") || !listed(extensions, "EGL_KHR_wait_sync"))
            return nullptr;
        auto fence = std::make_unique<Fence>();
        fence->display = display;
        fence->create = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
        fence->destroy = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
        fence->wait = reinterpret_cast<PFNEGLWAITSYNCKHRPROC>(eglGetProcAddress("eglWaitSyncKHR"));
        if (!fence->create || !fence->destroy || !fence->wait)
            return nullptr;
        return fence;
    }
};

SdlScreen::SdlScreen() {
    // GL ES through EGL, as the game's GL back end looks its extensions up there.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // The shell handles SIGHUP, SIGINT and SIGTERM itself, through its teardown.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Touches and the mouse are told apart; neither poses as the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    const char* noDisplay = "Cannot open a window ({0}). Without a display run headless, for example with "
                            "--headless --frames 300 --dump-frame 299:shot.png";
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        lang::throwError(lang::Exception(lang::Format(noDisplay, SDL_GetError())));
    // Without a display SDL falls back on drivers that show nothing, unless
    // the user chose one of them by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool showsNothing = driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"));
    if (showsNothing && !std::getenv("SDL_VIDEODRIVER")) {
        keepLibrariesLoaded();
        SDL_Quit();
        lang::throwError(lang::Exception(lang::Format(noDisplay, "no display")));
    }
}

SdlScreen::~SdlScreen() {
    destroyView();
    destroyWindow();
    keepLibrariesLoaded();
    SDL_Quit();
}

void SdlScreen::createWindow(int width, int height) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    m_window = SDL_CreateWindow(windowTitle(m_badge).c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!m_window)
        sdlFailed("Cannot make the window");
    watchDisplayLoss(m_window);
}

void SdlScreen::createView(int width, int height, int bits, bool depth) {
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    m_gameContext = SDL_GL_CreateContext(m_window);
    if (!m_gameContext)
        sdlFailed("Cannot make an OpenGL ES 1.1 context");
    m_framebuffer = std::make_unique<ScreenFramebuffer>(width, height, bits, depth);
    m_fence = Fence::find();
    Trace::line("screen hands frames to the window %s", m_fence ? "behind an EGL fence" : "after glFinish");
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    m_windowContext = SDL_GL_CreateContext(m_window);
    if (!m_windowContext)
        sdlFailed("Cannot make the window's OpenGL ES 1.1 context");
    // The window's context is made current by its creation; it only ever
    // draws the screen over the window.
    SDL_GL_SetSwapInterval(0);
    m_compositor = std::make_unique<ScreenCompositor>(*m_framebuffer);
    if (SDL_GL_MakeCurrent(m_window, m_gameContext) != 0)
        sdlFailed("Cannot make the game's OpenGL ES context current");
}

void SdlScreen::showWindow(gr::Context::OrientationType orientation) {
    const bool turned = orientation == 1 || orientation == 3;
    const int width = turned ? m_framebuffer->height() : m_framebuffer->width();
    const int height = turned ? m_framebuffer->width() : m_framebuffer->height();
    place(width, height, 0, 0, 0, 0);
    SDL_ShowWindow(m_window);
    // A window manager has framed the window by the time it shows, and SDL
    // reads the frame's extents from the events that said so.
    SDL_PumpEvents();
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(m_window, &top, &left, &bottom, &right) == 0 && (top | left | bottom | right) > 0)
        place(width, height, top, left, bottom, right);
}

void SdlScreen::place(int width, int height, int top, int left, int bottom, int right) {
    // No larger than the display's usable area, shrunk whole as the frames
    // are letterboxed anyway, and wholly on it with its frame: without a
    // window manager to place it, SDL would centre a larger window off the
    // screen's edges.
    const int display = std::max(SDL_GetWindowDisplayIndex(m_window), 0);
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0)
        sdlFailed("Cannot read the display's usable area");
    const int roomWidth = usable.w - left - right;
    const int roomHeight = usable.h - top - bottom;
    const float scale = std::min({1.f, static_cast<float>(roomWidth) / static_cast<float>(width),
                                  static_cast<float>(roomHeight) / static_cast<float>(height)});
    width = std::max(1, static_cast<int>(static_cast<float>(width) * scale));
    height = std::max(1, static_cast<int>(static_cast<float>(height) * scale));
    SDL_SetWindowSize(m_window, width, height);
    // Where the window itself goes: SDL moves the frame by its extents.
    SDL_SetWindowPosition(m_window, usable.x + left + (roomWidth - width) / 2,
                          usable.y + top + (roomHeight - height) / 2);
}

void SdlScreen::present(gr::Context::OrientationType orientation, FrameImage* capture) {
    gr::EGL_GL& gl = gr::gl();
    // The window's context reads what the game's drew, and GL ES promises
    // another context nothing of a flush: the window's drawing waits for a
    // fence behind the game's (on the GPU, the CPU goes on), or the game's is
    // finished where there are no fences.
    EGLSyncKHR sync = m_fence ? m_fence->create(m_fence->display, EGL_SYNC_FENCE_KHR, nullptr) : EGL_NO_SYNC_KHR;
    if (sync != EGL_NO_SYNC_KHR)
        gl.glFlush();
    else
        gl.glFinish();
    if (SDL_GL_MakeCurrent(m_window, m_windowContext) != 0)
        sdlFailed("Cannot make the window's OpenGL ES context current");
    if (sync != EGL_NO_SYNC_KHR) {
        m_fence->wait(m_fence->display, sync, 0);
        m_fence->destroy(m_fence->display, sync);
    }
    int windowWidth = 0, windowHeight = 0;
    SDL_GL_GetDrawableSize(m_window, &windowWidth, &windowHeight);
    const bool turned = orientation == 1 || orientation == 3;
    const int width = turned ? m_framebuffer->height() : m_framebuffer->width();
    const int height = turned ? m_framebuffer->width() : m_framebuffer->height();
    const Letterbox box(windowWidth, windowHeight, width, height);

    gl.glViewport(0, 0, windowWidth, windowHeight);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    m_compositor->draw(orientation, box.x(), windowHeight - box.y() - box.height(), box.width(), box.height());
    if (capture) {
        std::vector<std::uint8_t> bottomUp(static_cast<size_t>(windowWidth) * windowHeight * 4);
        gl.glReadPixels(0, 0, windowWidth, windowHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        *capture = uprightFrame(bottomUp.data(), windowWidth, windowHeight, 0);
    }
    checkDisplay();
    SDL_GL_SwapWindow(m_window);
    if (SDL_GL_MakeCurrent(m_window, m_gameContext) != 0)
        sdlFailed("Cannot make the game's OpenGL ES context current");
}

int SdlScreen::showAlert(const lang::String& title, const lang::String& message, const char* const* buttons,
                         int count) {
    std::vector<SDL_MessageBoxButtonData> data(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        data[i].buttonid = i;
        data[i].text = buttons[i];
        data[i].flags = (i == 0 ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0) |
                        (i == count - 1 ? SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT : 0);
    }
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = m_window;
    box.title = title.c_str();
    box.message = message.c_str();
    box.numbuttons = count;
    box.buttons = data.data();
    int pressed = -1;
    const AlertCloser closer(m_window);
    if (SDL_ShowMessageBox(&box, &pressed) != 0)
        return -1;
    // The window manager's close button leaves no button: the last one is the
    // cancelling one, as Escape.
    return pressed < 0 ? count - 1 : pressed;
}

void SdlScreen::showBadge(int badge) {
    m_badge = badge;
    if (m_window)
        SDL_SetWindowTitle(m_window, windowTitle(badge).c_str());
}

void SdlScreen::allowSleep(bool allow) {
    if (allow)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

void SdlScreen::destroyView() {
    if (m_windowContext) {
        SDL_GL_MakeCurrent(m_window, m_windowContext);
        m_compositor.reset();
        SDL_GL_DeleteContext(m_windowContext);
        m_windowContext = nullptr;
    }
    m_fence.reset();
    if (m_gameContext) {
        SDL_GL_MakeCurrent(m_window, m_gameContext);
        m_framebuffer.reset();
        SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(m_gameContext);
        m_gameContext = nullptr;
    }
}

void SdlScreen::destroyWindow() {
    if (m_window) {
        keepLibrariesLoaded();
        // Xlib's broken connection takes no more requests: it would write past its buffer.
        if (displayLost())
            Trace::line("screen window left to the lost display");
        else
            SDL_DestroyWindow(m_window);
        m_window = nullptr;
    }
}

void SdlScreen::pumpEvents(Shell& shell, std::int64_t timeoutMicros) {
    const Uint64 deadline = SDL_GetTicks64() + static_cast<Uint64>((timeoutMicros + 999) / 1000);
    SDL_Event event;
    for (;;) {
        const Uint64 now = SDL_GetTicks64();
        if (now >= deadline) {
            while (SDL_PollEvent(&event))
                handle(shell, event);
            return;
        }
        if (SDL_WaitEventTimeout(&event, static_cast<int>(deadline - now)))
            handle(shell, event);
    }
}

bool SdlScreen::toScreen(Shell& shell, float windowX, float windowY, math::float2* point) const {
    const gr::Context* context = shell.context();
    if (!context)
        return false;
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(m_window, &windowWidth, &windowHeight);
    const Letterbox box(windowWidth, windowHeight, context->width(), context->height());
    const math::float2 windowPoint(windowX, windowY);
    *point = box.toScreen(windowPoint);
    return box.contains(windowPoint);
}

void SdlScreen::closed(Shell& shell) {
    if (shell.terminationRequested())
        return;
    Trace::line("window closed");
    shell.requestTermination(0);
}

void SdlScreen::handle(Shell& shell, const SDL_Event& event) {
    math::float2 point;
    switch (event.type) {
    case SDL_QUIT:
        closed(shell);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            // The window's own close: SDL_QUIT follows it only while SDL
            // knows of no other window.
            closed(shell);
        } else if (event.window.event == SDL_WINDOWEVENT_MINIMIZED && !m_minimized) {
            // A minimised window is an application sent to the background.
            m_minimized = true;
            shell.resignActive();
        } else if (event.window.event == SDL_WINDOWEVENT_RESTORED && m_minimized) {
            m_minimized = false;
            shell.becomeActive();
        } else if ((event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) &&
                   shell.context()) {
            // The last frame again, as a stopped loop draws no new one.
            present(shell.context()->orientation(), nullptr);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (event.button.which == SDL_TOUCH_MOUSEID ||
            (event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_RIGHT))
            break;
        const MouseTouches::Button button =
            event.button.button == SDL_BUTTON_LEFT ? MouseTouches::BUTTON_LEFT : MouseTouches::BUTTON_RIGHT;
        const bool inside = toScreen(shell, event.button.x, event.button.y, &point);
        if (event.type == SDL_MOUSEBUTTONUP)
            m_mouse.release(shell, button, point);
        else if (inside)
            m_mouse.press(shell, button, point);
        break;
    }
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID) {
            toScreen(shell, event.motion.x, event.motion.y, &point);
            m_mouse.move(shell, point);
        }
        break;
    case SDL_MOUSEWHEEL:
        if (event.wheel.y != 0) {
            const int steps = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            if (toScreen(shell, x, y, &point))
                shell.wheel(steps, point);
            else
                shell.wheel(steps);
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        int windowWidth = 0, windowHeight = 0;
        SDL_GetWindowSize(m_window, &windowWidth, &windowHeight);
        toScreen(shell, event.tfinger.x * windowWidth, event.tfinger.y * windowHeight, &point);
        const TouchPoint touch = {FIRST_SCREEN_FINGER + static_cast<std::uintptr_t>(event.tfinger.fingerId), point.x,
                                  point.y};
        const TouchController::Phase phase = event.type == SDL_FINGERDOWN ? TouchController::PHASE_BEGAN
                                             : event.type == SDL_FINGERUP ? TouchController::PHASE_ENDED
                                                                          : TouchController::PHASE_MOVED;
        shell.touches(phase, &touch, 1);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (event.key.repeat)
            break;
        const bool down = event.type == SDL_KEYDOWN;
        const SDL_Keycode key = event.key.keysym.sym;
        if (down) {
            const math::float3& raw = shell.tilt();
            if (key == SDLK_LEFT)
                shell.setTilt(tilted(raw, -TILT_STEP, 0));
            else if (key == SDLK_RIGHT)
                shell.setTilt(tilted(raw, TILT_STEP, 0));
            else if (key == SDLK_UP)
                shell.setTilt(tilted(raw, 0, TILT_STEP));
            else if (key == SDLK_DOWN)
                shell.setTilt(tilted(raw, 0, -TILT_STEP));
            else if (key == SDLK_HOME)
                shell.setTilt(math::float3(0, 0, -1));
        }
        const App::KeyType mapped = keyType(key);
        if (mapped != App::KEY_NONE)
            shell.key(mapped, down);
        break;
    }
    default:
        break;
    }
}

} // namespace framework

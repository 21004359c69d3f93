#pragma once

#include <framework/TouchEvent.h>
#include <gr/Context.h>
#include <io/PathName.h>
#include <lang/Array.h>
#include <lang/String.h>

namespace framework {

class OSInterface;

// The application that the shell drives: one instance per process, registered
// in lang::GlobalStorage from construction to destruction. The shell calls it
// on the main thread only: update once per frame, the input operations as
// touches and keys arrive, activate and activateAudio when the frame loop
// starts (true) and stops (false).
class App {
public:
    // The 89 key codes; toString names them.
    enum KeyType {
        KEY_NONE,
        KEY_A,
        KEY_B,
        KEY_C,
        KEY_D,
        KEY_E,
        KEY_F,
        KEY_G,
        KEY_H,
        KEY_I,
        KEY_J,
        KEY_K,
        KEY_L,
        KEY_M,
        KEY_N,
        KEY_O,
        KEY_P,
        KEY_Q,
        KEY_R,
        KEY_S,
        KEY_T,
        KEY_U,
        KEY_V,
        KEY_W,
        KEY_X,
        KEY_Y,
        KEY_Z,
        KEY_PAGEDOWN,
        KEY_PAGEUP,
        KEY_HOME,
        KEY_END,
        KEY_INSERT,
        KEY_DELETE,
        KEY_RETURN,
        KEY_SHIFT,
        KEY_CONTROL,
        KEY_TAB,
        KEY_SPACE,
        KEY_BACKSPACE,
        KEY_PAUSE,
        KEY_ESCAPE,
        KEY_F1,
        KEY_F2,
        KEY_F3,
        KEY_F4,
        KEY_F5,
        KEY_F6,
        KEY_F7,
        KEY_F8,
        KEY_F9,
        KEY_F10,
        KEY_F11,
        KEY_F12,
        KEY_LEFT,
        KEY_RIGHT,
        KEY_UP,
        KEY_DOWN,
        KEY_LBUTTON,
        KEY_MBUTTON,
        KEY_RBUTTON,
        KEY_0,
        KEY_1,
        KEY_2,
        KEY_3,
        KEY_4,
        KEY_5,
        KEY_6,
        KEY_7,
        KEY_8,
        KEY_9,
        KEY_MULTIPLY,
        KEY_ADD,
        KEY_SUBTRACT,
        KEY_DIVIDE,
        KEY_LEFTSOFT,
        KEY_RIGHTSOFT,
        KEY_MIDDLE,
        KEY_ASTERISK,
        KEY_HASH,
        KEY_CLEAR,
        KEY_EDIT,
        KEY_SEND,
        KEY_VOLUME_UP,
        KEY_VOLUME_DOWN,
        KEY_GAMING_A,
        KEY_GAMING_B,
        KEY_BACK,
        KEY_MENU,
        KEY_ALT,
        KEY_COUNT
    };

    // The start-up record: the shell fills width, height and orientation
    // before framework::configure, and afterwards reads bits (32: 8 bits per
    // channel, else 16-bit colour), depthbuffer, orientation and framerate.
    struct Configuration {
        lang::String name;
        int width = 0;
        int height = 0;
        int bits = 16;
        bool fullscreen = true;
        bool showCursor = true;
        bool depthbuffer = false;
        bool stencilbuffer = false;
        bool captureMouse = false;
        int iconResourceID = 0;
        const char** usedShaders = nullptr;
        const char** usedParticles = nullptr;
        int idleTime = 1;
        bool debugMemoryAllocs = false;
        gr::Context::OrientationType orientation = 0;
        lang::String dbusInterface;
        int framerate = 60;
        lang::String publisher;
        lang::String product;
        lang::Array<gr::Context::PlatformType> renderer;
    };

    // Registers this instance as the process-wide application; os is not owned.
    explicit App(OSInterface* os);
    virtual ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // dt in seconds; the shell passes 3 as the last argument.
    virtual void update(float dt, gr::Context* context, int flags) = 0;
    // Key operations run while the key state still shows the previous value.
    virtual void keyDown(KeyType key);
    virtual void keyUp(KeyType key);
    virtual void orientationChanged();
    virtual void resolutionChanged();
    virtual void mouseMove(int x, int y);
    virtual void mouseWheel(int step);
    // Appends the touch, also when one of the same identity is held.
    virtual void touchBegan(const TouchEvent& touch);
    // Replaces the first held touch of the same identity; unknown ones are ignored.
    virtual void touchMoved(const TouchEvent& touch);
    // Removes the first held touch of the same identity, keeping the others' order.
    virtual void touchEnded(const TouchEvent& touch);
    // Forgets every key and touch held, whatever the argument.
    virtual void activate(bool active);
    virtual bool activateAudio(bool active);

    // The registered application, or null.
    static App* get();
    static bool initialized();
    // Destroys the registered application, then empties the roots of the
    // user's-folder streams.
    static void deleteApp();

    // Asks the shell to end the process with code after the current update.
    void quit(int code);
    bool quitRequested() const { return m_quit; }
    int exitCode() const { return m_exitCode; }

    // Keys outside KEY_NONE to KEY_ALT are ignored: never held, never set.
    void setKeyDown(KeyType key, bool down);
    bool isKeyDown(KeyType key) const;
    // The key's name ("LBUTTON"); "" outside the range.
    static const char* toString(KeyType key);

    // The touches held, in the order they began.
    const lang::Array<TouchEvent>& touches() const { return m_touches; }

    // The data folder below the default data path; throws io::IOException
    // when the path is longer than io::PathName holds.
    void setDataPath(const lang::String& path);
    // The default data path, the data folder and name joined.
    lang::String path(const lang::String& name) const;

    OSInterface* osInterface() const { return m_os; }

private:
    OSInterface* m_os;
    io::PathName m_dataPath;
    bool m_keys[KEY_COUNT];
    bool m_quit = false;
    int m_exitCode = 0;
    lang::Array<TouchEvent> m_touches;
};

// The game's two hooks, called once each by the shell's launch: configure
// before the window and the render context exist (any field may change),
// init last, with the render context and the resource manager in place; the
// application it returns is the shell's until App::deleteApp.
void configure(App::Configuration& config, OSInterface& os);
App* init(OSInterface* os, gr::Context* context);

} // namespace framework

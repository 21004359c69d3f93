#pragma once

#include <framework/App.h>
#include <framework/TouchController.h>
#include <gr/Context.h>
#include <lang/Array.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/float2.h>
#include <math/float3.h>
#include <pf/PlatformHost.h>
#include <pf/VideoPlayerDelegate.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace pf {
struct LocalNotification;
}

namespace framework {

class Clock;
class MoviePlayback;
class Screen;
class ShellOSInterface;

// The application shell: launches the game through its two hooks, runs the
// frame loop from a 60 Hz display tick, passes it touches, keys,
// accelerometer samples and activation changes, and tears everything down at
// termination. The platform (a Screen and the run loop) only feeds it events,
// ticks and a clock, so all of it runs without a window. From launch to
// teardown it is the platform services' host: alerts go to the screen or,
// without one that shows them, wait for the input script's answers; movies
// play full screen over the game, their pictures presented as its frames are.
// One at a time (the render context's present callback finds it); main thread
// only.
class Shell final : public pf::PlatformHost {
public:
    // The device's screen in points, held upright: a portrait tablet.
    static constexpr int SCREEN_WIDTH = 768;
    static constexpr int SCREEN_HEIGHT = 1024;
    static constexpr int TICKS_PER_SECOND = 60;
    // The accelerometer is sampled every second tick (30 Hz).
    static constexpr int ACCELEROMETER_TICKS = 2;

    // Ticks between updates for a frame rate: 60 / framerate, at least 1.
    static int frameInterval(int framerate);
    // The shell that lives, or null.
    static Shell* current() { return sm_current; }

    // Neither screen nor clock is owned; both outlive the shell. The data
    // path is the game data's folder, the documents path the user's folder.
    Shell(Screen& screen, Clock& clock, const lang::String& dataPath, const lang::String& documentsPath);
    // Tears down what the launch made, when terminate has not.
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Writes the frame presented as number frame (from 0) as PNG.
    void addFrameDump(int frame, const lang::String& path);
    // Dumps asked for and not written yet.
    int pendingFrameDumps() const;

    // Everything up to the game's application, in order; the loop starts with
    // the first activation. Throws what the screen throws (no GL context or
    // frame buffer).
    void launch();
    // The operating system's activation changes.
    void becomeActive();
    void resignActive();
    // Stops the loop and tears everything down; once.
    void terminate();

    // The frame driver: starts and stops the display link.
    void startUpdate();
    void stopUpdate();
    bool updateRunning() const { return m_linkRunning; }
    bool updateAllowed() const { return m_allowUpdate; }
    // One update of the game, as the display link fires it.
    void update();
    // One display refresh: every frame interval shows the movies' pictures at
    // the clock's time and ends those that are over, then hands the web panels
    // their finished loads, samples the accelerometer every
    // ACCELEROMETER_TICKS and fires the display link every frame interval.
    // Never waits on a film's decoder, except on a virtual clock (runs that
    // repeat): there, when a film's picture due is not decoded yet, it waits
    // at most a tick's time for the decoder and returns false, the refresh
    // not done; the next call does it at the same clock reading.
    bool tick();
    // The render context's present callback: shows the frame, writes dumps.
    void present();

    // Touches at logical screen points (the screen as the player sees it),
    // turned into the view's points and handed on as the platform would:
    // while a film is shown, to the film, which has no controls (and a touch
    // begun then stays the film's to its end); else those that begin on a
    // web panel shown to it, the rest to the game.
    void touches(TouchController::Phase phase, const TouchPoint* screenPoints, int count);
    // The game gets keys unless a film is shown: then the film takes them.
    void key(App::KeyType key, bool down);
    // Steps of the mouse wheel, away from the user positive; the film takes them while one is shown.
    void wheel(int delta);
    // The same over a logical screen point: a web panel shown there scrolls
    // its page with them, else the game gets them.
    void wheel(int delta, const math::float2& screenPoint);
    // The raw sample the simulated accelerometer reports from now on (device
    // axes, gravity units); level is (0, 0, -1).
    void setTilt(const math::float3& raw);
    const math::float3& tilt() const { return m_tilt; }

    // Termination is asked for by the window, a signal, the frame count or
    // the game's quit; the run loop then calls terminate. The first code wins.
    void requestTermination(int exitCode);
    bool terminationRequested() const { return m_terminationRequested; }
    int exitCode() const { return m_exitCode; }

    // How an alert waits for a scripted answer: one pass of the main loop,
    // false when no answer can come any more. The run loop sets it while it
    // runs; without it an alert the screen cannot show answers -1 at once.
    void setModalPass(std::function<bool()> pass) { m_modalPass = std::move(pass); }
    // Presses the button (from 0) of the alert that is up, or of the next one.
    void answerAlert(int button);
    // The clock that a film's wait on a stuck decoder is measured by while
    // the shell's clock is virtual (it stands still while a period waits): by
    // default the system's monotonic one. Not owned; it outlives the shell.
    void setRealClock(Clock& clock) { m_realClock = &clock; }
    // The longest a movie plays; 0 ends it at the next tick, a negative time
    // (the default) lets it play to its end.
    void setVideoSeconds(double seconds);
    // The application icon's badge number, in the screen's title and the
    // trace. Launch lowers it by one when above 0.
    void setBadge(int badge);
    int badge() const { return m_badge; }
    // A local notification arriving while the application runs: lowers the
    // badge and passes the event name, if any, to the listeners.
    void receiveLocalNotification(const pf::LocalNotification& notification);

    int runAlert(const lang::String& title, const lang::String& message, const char* const* buttons,
                 int count) override;
    bool presentMovie(pf::VideoPlayerDelegate* delegate, const lang::String& path) override;
    void dismissMovie(pf::VideoPlayerDelegate* delegate) override;
    void restoreStatusBarOrientation() override;
    int screenWidth() const override { return SCREEN_WIDTH; }
    int screenHeight() const override { return SCREEN_HEIGHT; }
    // The display's ticks, at TICKS_PER_SECOND.
    std::int64_t nowMicros() const override { return m_ticks * 1000000 / TICKS_PER_SECOND; }
    // The clock's.
    bool isClockVirtual() const override;

    // Updates run so far.
    int updates() const { return m_updates; }
    // Frames presented so far: the game's and the movies' pictures.
    int frames() const { return m_frames; }
    // Whether nothing but films' sounds, which play in real time, is left to
    // wait for: movies play, each has shown its last picture, and the loop is stopped.
    bool onlyFilmSoundPlays() const;
    // Frame periods since the launch (ticks / frame interval), counted also
    // while the loop is stopped.
    long framePeriods() const { return m_ticks / m_frameInterval; }
    gr::Context* context() const { return m_context; }
    const App::Configuration& config() const { return m_config; }
    Screen& screen() const { return m_screen; }

private:
    struct PendingDump {
        int frame;
        lang::String path;
    };

    struct Movie {
        lang::Ptr<pf::VideoPlayerDelegate> delegate;
        // Ticks to pass before the one that ends it; negative: no limit.
        long ticksLeft;
        // Null when the film could not be opened: it ends at the next tick.
        std::unique_ptr<MoviePlayback> playback;
    };

    void teardown();
    // False when the tick is held for a film's decoder.
    bool playMovies();
    // Whether the touch is a shown film's.
    bool filmTakes(std::uintptr_t touch, TouchController::Phase phase);
    static void presentCallback();

    Screen& m_screen;
    Clock& m_clock;
    std::unique_ptr<Clock> m_monotonic;
    Clock* m_realClock;
    lang::String m_dataPath;
    lang::String m_documentsPath;
    TouchController m_viewController;
    lang::Ptr<gr::Context> m_context;
    std::unique_ptr<ShellOSInterface> m_os;
    App::Configuration m_config;
    std::int64_t m_oldtime = 0;
    bool m_launched = false;
    bool m_linkRunning = false;
    bool m_allowUpdate = false;
    bool m_insideUpdate = false;
    bool m_terminationRequested = false;
    int m_exitCode = 0;
    int m_frameInterval = 1;
    long m_linkTicks = 0;
    long m_ticks = 0;
    int m_updates = 0;
    int m_frames = 0;
    math::float3 m_tilt = math::float3(0, 0, -1);
    lang::Array<PendingDump> m_dumps;
    std::function<bool()> m_modalPass;
    std::deque<int> m_alertAnswers;
    long m_videoTicks = -1;
    std::vector<Movie> m_movies;
    // The clock's reading for the films' frame period, kept while it is held.
    std::int64_t m_filmClock = 0;
    bool m_filmClockRead = false;
    // Touches begun while a film was shown, until they end.
    std::set<std::uintptr_t> m_filmTouches;
    int m_badge = 0;

    static Shell* sm_current;
};

} // namespace framework

/*
 * Hosts the game through its lifecycle. launch configures the game, makes the window, view and
 * render context and starts the game; becomeActive and resignActive start and stop updates;
 * terminate and teardown undo launch in reverse order. The run loop calls tick: it first advances
 * playing movies, which may hold the tick while a decoder catches up, then delivers web panel
 * loads, feeds tilt to the accelerometer and updates the game once every m_frameInterval ticks.
 * Touches, keys and wheel turns go first to a playing film, then to web panels, and the rest to
 * the game. Only one Shell may exist at a time, and sm_current points to it.
 */
#include <framework/Shell.h>

#include "AppCalls.h"
#include "FloatingPoint.h"
#include "MoviePlayback.h"
#include "ShellOSInterface.h"

#include <audio/AudioSession.h>
#include <framework/Clock.h>
#include <framework/FrameImage.h>
#include <framework/Screen.h>
#include <framework/ScreenRotation.h>
#include <framework/Trace.h>
#include <gr/createContext.h>
#include <hgr/DefaultResourceManager.h>
#include <hgr/Globals.h>
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <io/IOException.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Throwable.h>
#include <lang/throwError.h>
#include <pf/AccelerometerImpl.h>
#include <pf/LocalNotification.h>
#include <pf/LocalNotificationsImpl.h>
#include <pf/WebPanel.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace framework {

Shell* Shell::sm_current = nullptr;

namespace {

const char* phaseName(TouchController::Phase phase) {
    static const char* const names[] = {"began", "moved", "ended", "cancelled"};
    // The phase indexes the table directly, so it must be one of the four phases, in this order.
    return names[phase];
}

void complain(const lang::Throwable& e) { lang::Debug::report("%s\n", e.getMessage().format().c_str()); }

} // namespace

// Example: a framerate of 30 gives TICKS_PER_SECOND / 30 ticks between updates, and a framerate of
// 0 or below gives 1.
int Shell::frameInterval(int framerate) {
    // Above 60 the division gives 0, which no display link takes: every tick then.
    if (framerate < 1 || framerate > TICKS_PER_SECOND)
        return 1;
    // Integer division: a rate that does not divide TICKS_PER_SECOND evenly updates somewhat more
    // often than asked.
    return TICKS_PER_SECOND / framerate;
}

Shell::Shell(Screen& screen, Clock& clock, const lang::String& dataPath, const lang::String& documentsPath)
    : m_screen(screen), m_clock(clock), m_monotonic(Clock::monotonic()), m_realClock(m_monotonic.get()),
      m_dataPath(dataPath), m_documentsPath(documentsPath) {
    // sm_current is set only after this check, so a second Shell throws and the first one stays
    // registered.
    if (sm_current)
        lang::throwError(lang::Exception(lang::Format("Only one shell at a time")));
    sm_current = this;
}

Shell::~Shell() {
    // teardown does nothing if the shell was never launched or has already been torn down.
    teardown();
    sm_current = nullptr;
}

void Shell::addFrameDump(int frame, const lang::String& path) {
    PendingDump dump;
    dump.frame = frame;
    dump.path = path;
    m_dumps.add(dump);
}

int Shell::pendingFrameDumps() const { return m_dumps.size(); }

void Shell::launch() {
    m_launched = true;
    // Launching uses up one pending badge count, as receiving a notification does.
    if (m_badge > 0)
        setBadge(m_badge - 1);
    pf::PlatformHost::set(this);
    Trace::line("launch platform services");
    Trace::line("launch floating point: flush to zero, default NaN, no traps");
    setFloatingPointMode();
    // The update flags are reset so that becomeActive after launch starts the link from scratch.
    m_linkRunning = false;
    m_allowUpdate = true;
    m_insideUpdate = false;
    Trace::line("launch audio session inactive");
    audio::AudioSession::setActive(false);
    Trace::line("launch frame driver: display link of %d Hz", TICKS_PER_SECOND);
    Trace::line("launch status bar hidden");
    Trace::line("launch screen %dx%d", SCREEN_WIDTH, SCREEN_HEIGHT);
    m_os = std::make_unique<ShellOSInterface>(*this);
    Trace::line("launch OS interface");
    io::AppDataInputStream::setRootPath(m_documentsPath);
    io::AppDataOutputStream::setRootPath(m_documentsPath);
    Trace::line("launch documents %s", m_documentsPath.c_str());
    Trace::line("launch accelerometer every %d ticks", ACCELEROMETER_TICKS);
    m_os->setDefaultDataPath(m_dataPath);
    Trace::line("launch data path %s", m_dataPath.c_str());
    m_config.width = SCREEN_WIDTH;
    m_config.height = SCREEN_HEIGHT;
    // These are defaults that AppCalls::configure may change; the framerate, bits and depth buffer
    // below are read back from m_config after that call.
    m_config.orientation = 3;
    Trace::line("launch configuration %dx%d orientation %d", m_config.width, m_config.height, m_config.orientation);
    AppCalls::configure(m_config, *m_os);
    m_frameInterval = frameInterval(m_config.framerate);
    // Made turned already: a window turned later shows its first frame at the old size.
    const bool turned = m_config.orientation == 1 || m_config.orientation == 3;
    const int windowWidth = turned ? SCREEN_HEIGHT : SCREEN_WIDTH;
    const int windowHeight = turned ? SCREEN_WIDTH : SCREEN_HEIGHT;
    m_screen.createWindow(windowWidth, windowHeight);
    Trace::line("launch window %dx%d", windowWidth, windowHeight);
    // The view keeps the unturned size; only the window is turned.
    m_screen.createView(SCREEN_WIDTH, SCREEN_HEIGHT, m_config.bits, m_config.depthbuffer);
    Trace::line("launch view %d bits%s", m_config.bits == 32 ? 32 : 16, m_config.depthbuffer ? ", depth" : "");
    Trace::line("launch view controller");
    Trace::line("launch view in window");
    Trace::line("launch status bar orientation %d", m_config.orientation);
    // presentCallback is a plain function and reaches this Shell through sm_current.
    m_context = gr::createContext(SCREEN_WIDTH, SCREEN_HEIGHT, m_config.orientation, presentCallback);
    Trace::line("launch render context %dx%d orientation %d", SCREEN_WIDTH, SCREEN_HEIGHT, m_config.orientation);
    m_viewController.setContext(m_context);
    Trace::line("launch view controller context");
    m_context->setNativeSize(SCREEN_WIDTH, SCREEN_HEIGHT);
    Trace::line("launch native size %dx%d", SCREEN_WIDTH, SCREEN_HEIGHT);
    m_screen.showWindow(m_config.orientation);
    Trace::line("launch window shown");
    // Set once the context exists and before the game's init, which receives that context.
    hgr::DefaultResourceManager::set(new hgr::DefaultResourceManager(m_context));
    Trace::line("launch resource manager");
    AppCalls::init(m_os.get(), m_context);
}

void Shell::becomeActive() {
    Trace::line("shell active");
    m_allowUpdate = true;
    // Resetting m_oldtime keeps the first update after becoming active from treating the time
    // spent inactive as one long dt.
    m_oldtime = m_clock.nowMicros();
    // Before launch there is no m_os, and after the OS interface has stopped, activity changes
    // start or stop nothing.
    if (m_os && !m_os->stopped())
        startUpdate();
}

void Shell::resignActive() {
    Trace::line("shell inactive");
    m_allowUpdate = false;
    if (m_os && !m_os->stopped())
        stopUpdate();
}

void Shell::startUpdate() {
    Trace::line("shell startUpdate");
    m_viewController.resetTouches();
    AppCalls::activate(true);
    // The game is told it is active on every call, but link ticks restart from 0 only when the
    // link was not running, so the next tick updates at once.
    if (m_linkRunning)
        return;
    m_linkRunning = true;
    m_linkTicks = 0;
    Trace::line("shell display link every %d ticks", m_frameInterval);
}

void Shell::stopUpdate() {
    Trace::line("shell stopUpdate");
    m_viewController.resetTouches();
    m_linkRunning = false;
    AppCalls::activate(false);
}

void Shell::update() {
    // A modal wait inside the game's update may pump ticks.
    if (m_insideUpdate || !m_linkRunning)
        return;
    // Stays set across the game's update, so a nested tick from runAlert's modal pass returns at
    // the check above instead of entering the game again.
    m_insideUpdate = true;
    const std::int64_t now = m_clock.nowMicros();
    float dt = static_cast<float>(now - m_oldtime) * 1e-6f;
    // m_oldtime moves on even when the context is not ready, so time spent waiting is dropped
    // rather than added later.
    m_oldtime = now;
    if (m_context && m_context->ready()) {
        // dt is clamped to [0, 0.1] seconds: a 2 s stall advances the context's time by only 0.1
        // s, and a clock that goes backwards adds nothing.
        if (dt > 0.1f)
            dt = 0.1f;
        if (dt < 0)
            dt = 0;
        m_context->setTime(m_context->time() + dt);
        AppCalls::update(dt, m_context);
        ++m_updates;
        const App* app = App::get();
        if (app && app->quitRequested())
            requestTermination(app->exitCode());
    }
    m_insideUpdate = false;
}

bool Shell::tick() {
    // A held tick returns before any counter moves, so the run loop retries the same tick on its
    // next turn.
    if (!playMovies())
        return false;
    pf::WebPanel::deliverLoads();
    if (m_context && m_ticks % ACCELEROMETER_TICKS == 0)
        pf::AccelerometerImpl::setData(m_tilt, m_context->orientation());
    // Post-increment: with an interval of 2, link ticks 0, 2 and 4 update, while 1 and 3 do not.
    if (m_linkRunning && m_linkTicks++ % m_frameInterval == 0)
        update();
    ++m_ticks;
    return true;
}

void Shell::presentCallback() {
    if (sm_current)
        sm_current->present();
}

void Shell::present() {
    // The presented image is captured into frame only when some dump asks for this frame.
    bool capture = false;
    for (int i = 0; i < m_dumps.size(); ++i)
        capture = capture || m_dumps[i].frame == m_frames;
    FrameImage frame;
    m_screen.present(m_context->orientation(), capture ? &frame : nullptr);
    // i moves on only past entries that are kept, because removing an entry shifts the next one
    // into slot i; several dumps of one frame each write the same image.
    for (int i = 0; i < m_dumps.size();) {
        if (m_dumps[i].frame != m_frames) {
            ++i;
            continue;
        }
        Trace::line("shell frame %d to %s", m_frames, m_dumps[i].path.c_str());
        try {
            frame.writePng(m_dumps[i].path);
        } catch (const io::IOException& e) {
            complain(e);
            requestTermination(1);
        }
        m_dumps.remove(i);
    }
    // m_frames counts presents, and each frame dump compares its frame against it.
    ++m_frames;
}

void Shell::touches(TouchController::Phase phase, const TouchPoint* screenPoints, int count) {
    // Before launch or after teardown there is no context to convert points with, so touches are
    // dropped.
    if (!m_context)
        return;
    Trace::line("shell touches %s %d", phaseName(phase), count);
    static const pf::WebPanel::TouchPhase panelPhases[] = {pf::WebPanel::TOUCH_BEGAN, pf::WebPanel::TOUCH_MOVED,
                                                           pf::WebPanel::TOUCH_ENDED, pf::WebPanel::TOUCH_CANCELLED};
    std::vector<TouchPoint> game;
    for (int i = 0; i < count; ++i) {
        const TouchPoint& p = screenPoints[i];
        if (filmTakes(p.id, phase))
            continue;
        // Screen points are turned into view points in the same way the framebuffer's picture is,
        // so panels and the game get view coordinates.
        const math::float2 v =
            screenToView(m_context->orientation(), m_context->width(), m_context->height(), math::float2(p.x, p.y));
        // A touch that a panel takes never reaches the game.
        if (!pf::WebPanel::touch(p.id, panelPhases[phase], v))
            game.push_back(TouchPoint{p.id, v.x, v.y});
    }
    if (!game.empty())
        m_viewController.touches(phase, game.data(), static_cast<int>(game.size()));
}

bool Shell::filmTakes(std::uintptr_t touch, TouchController::Phase phase) {
    // A touch belongs to the film if a movie is playing now or if the touch began while one was. A
    // touch begun during a film keeps going to the film until it ends, even after the film stops.
    const bool taken = !m_movies.empty() || m_filmTouches.count(touch) > 0;
    if (phase == TouchController::PHASE_BEGAN && taken)
        m_filmTouches.insert(touch);
    // An ended or cancelled touch leaves the set; erasing an unknown id does nothing.
    if (phase == TouchController::PHASE_ENDED || phase == TouchController::PHASE_CANCELLED)
        m_filmTouches.erase(touch);
    if (taken)
        Trace::line("shell touch %lu %s taken by the film", static_cast<unsigned long>(touch), phaseName(phase));
    return taken;
}

void Shell::key(App::KeyType key, bool down) {
    if (key < App::KEY_NONE || key >= App::KEY_COUNT)
        return;
    // The game knows of no key pressed meanwhile, so it takes no release of one afterwards either.
    if (!m_movies.empty()) {
        Trace::line("shell key %s %s taken by the film", App::toString(key), down ? "down" : "up");
        return;
    }
    if (down)
        AppCalls::pressKey(key);
    else
        AppCalls::releaseKey(key);
}

void Shell::wheel(int delta) {
    if (!m_movies.empty()) {
        Trace::line("shell wheel %d taken by the film", delta);
        return;
    }
    AppCalls::mouseWheel(delta);
}

void Shell::wheel(int delta, const math::float2& screenPoint) {
    // A panel under the point takes the wheel turn. Otherwise, or while a film plays, the turn
    // falls through to the plain overload, which gives it to the film or the game.
    if (m_context && m_movies.empty() &&
        pf::WebPanel::wheel(
            screenToView(m_context->orientation(), m_context->width(), m_context->height(), screenPoint),
            static_cast<float>(delta))) {
        Trace::line("shell wheel %d on a web panel", delta);
        return;
    }
    wheel(delta);
}

void Shell::setTilt(const math::float3& raw) {
    Trace::line("shell tilt %g %g %g", raw.x, raw.y, raw.z);
    m_tilt = raw;
}

void Shell::requestTermination(int exitCode) {
    // The first request wins, so a later code, such as 0 from reaching the frame limit, does not
    // replace an earlier one.
    if (m_terminationRequested)
        return;
    Trace::line("shell termination requested, code %d", exitCode);
    m_terminationRequested = true;
    m_exitCode = exitCode;
}

void Shell::terminate() {
    if (!m_launched)
        return;
    Trace::line("shell terminate");
    lang::Debug::printf("applicationWillTerminate\n");
    m_allowUpdate = false;
    if (m_os && !m_os->stopped())
        stopUpdate();
    m_config = App::Configuration();
    Trace::line("shell configuration reset");
    teardown();
}

void Shell::teardown() {
    if (!m_launched)
        return;
    m_launched = false;
    // The game is deleted before the services, globals, context and view it was given.
    AppCalls::deleteApp();
    // Their observers went with the game.
    Trace::line("teardown platform services");
    m_movies.clear();
    pf::PlatformHost::set(nullptr);
    Trace::line("teardown scene-graph globals");
    hgr::Globals::cleanup();
    Trace::line("teardown render context");
    m_viewController.setContext(nullptr);
    m_context = nullptr;
    Trace::line("teardown OS interface");
    m_os.reset();
    Trace::line("teardown view");
    // The view goes before the window, the reverse of launch.
    m_screen.destroyView();
    Trace::line("teardown window");
    m_screen.destroyWindow();
}

void Shell::answerAlert(int button) {
    Trace::line("shell alert answer %d", button);
    // Answers are queued in order, and each runAlert takes the oldest.
    m_alertAnswers.push_back(button);
}

int Shell::runAlert(const lang::String& title, const lang::String& message, const char* const* buttons, int count) {
    Trace::line("shell alert \"%s\" with %d button(s)", title.c_str(), count);
    int pressed = m_screen.showAlert(title, message, buttons, count);
    // A negative result means the screen gave no answer of its own, so the answer comes from
    // answerAlert.
    if (pressed < 0) {
        // The run loop turns through m_modalPass until an answer arrives. With no pass set, or
        // once the pass returns false, the alert returns the negative value.
        while (m_alertAnswers.empty() && m_modalPass && m_modalPass()) {
        }
        if (!m_alertAnswers.empty()) {
            pressed = m_alertAnswers.front();
            m_alertAnswers.pop_front();
        }
    }
    Trace::line("shell alert answered %d", pressed);
    return pressed;
}

void Shell::setVideoSeconds(double seconds) {
    // Any negative length becomes -1, which never counts down because playMovies decrements only
    // positive counts, so such a movie ends only through its playback.
    m_videoTicks = seconds < 0 ? -1 : std::lround(seconds * TICKS_PER_SECOND);
}

bool Shell::presentMovie(pf::VideoPlayerDelegate* delegate, const lang::String& path) {
    Trace::line("shell movie %s presented", path.c_str());
    Movie movie{delegate, m_videoTicks, nullptr};
    // A file that cannot be opened still ends as a movie does, at the next tick.
    try {
        // The movie's frame period is m_frameInterval ticks, expressed in microseconds.
        movie.playback =
            std::make_unique<MoviePlayback>(m_context, path, std::int64_t{m_frameInterval} * 1000000 / TICKS_PER_SECOND,
                                            m_clock.isVirtual(), *m_realClock);
    } catch (const lang::Throwable& e) {
        complain(e);
    }
    m_movies.push_back(std::move(movie));
    return true;
}

void Shell::dismissMovie(pf::VideoPlayerDelegate* delegate) {
    Trace::line("shell movie dismissed");
    const auto movie =
        std::find_if(m_movies.begin(), m_movies.end(), [delegate](const Movie& m) { return m.delegate == delegate; });
    // An unknown delegate is ignored, and only the first match is removed.
    if (movie != m_movies.end())
        m_movies.erase(movie);
}

void Shell::restoreStatusBarOrientation() {
    if (m_context)
        Trace::line("shell status bar orientation %d", m_context->orientation());
}

bool Shell::playMovies() {
    // Movies advance only on ticks whose number is a multiple of m_frameInterval.
    const bool framePeriod = m_ticks % m_frameInterval == 0;
    // Ending one dismisses it, and its observer may start another.
    std::vector<lang::Ptr<pf::VideoPlayerDelegate>> over;
    lang::Ptr<pf::VideoPlayerDelegate> waiting;
    for (Movie& movie : m_movies) {
        bool ended = !movie.playback || movie.ticksLeft == 0;
        if (!ended && framePeriod) {
            // One reading for all, kept while a period waits: a virtual clock moves on at every one.
            if (!m_filmClockRead) {
                m_filmClock = m_clock.nowMicros();
                m_filmClockRead = true;
            }
            try {
                const MoviePlayback::Step step = movie.playback->show(m_filmClock, m_frames);
                // STEP_OVER ends the movie, and STEP_WAITING marks it as waiting for its decoder;
                // when several wait, the last one is the one waited for.
                ended = step == MoviePlayback::STEP_OVER;
                if (step == MoviePlayback::STEP_WAITING)
                    waiting = movie.delegate;
            } catch (const lang::Throwable& e) {
                complain(e);
                ended = true;
            }
        }
        if (ended)
            over.push_back(movie.delegate);
    }
    // Only a tick that is not held clears the clock reading and counts down the time limits; a
    // held tick repeats with the same reading.
    if (!waiting) {
        m_filmClockRead = false;
        for (Movie& movie : m_movies)
            if (movie.ticksLeft > 0)
                --movie.ticksLeft;
    }
    // Ended movies are reported even on a held tick, so one tick can end one movie and hold for
    // another.
    for (const lang::Ptr<pf::VideoPlayerDelegate>& delegate : over)
        delegate->playEnded();
    if (!waiting)
        return true;
    // The tick is held, and the loop turns meanwhile: a tick's time at most here.
    const auto movie =
        std::find_if(m_movies.begin(), m_movies.end(), [&](const Movie& m) { return m.delegate == waiting; });
    // The waiting movie may have been dismissed by a playEnded call; then nothing is waited for,
    // but the tick is still held.
    if (movie != m_movies.end())
        movie->playback->waitForDecoder(1000000 / TICKS_PER_SECOND);
    return false;
}

bool Shell::onlyFilmSoundPlays() const {
    // True only while the game is not updating and every movie has a playback with just sound
    // left; RunLoop then paces its turns.
    return !m_linkRunning && !m_movies.empty() && std::all_of(m_movies.begin(), m_movies.end(), [](const Movie& m) {
        return m.playback && m.playback->onlySoundLeft();
    });
}

bool Shell::isClockVirtual() const { return m_clock.isVirtual(); }

void Shell::setBadge(int badge) {
    Trace::line("shell badge %d", badge);
    m_badge = badge;
    m_screen.showBadge(badge);
}

void Shell::receiveLocalNotification(const pf::LocalNotification& notification) {
    Trace::line("shell local notification");
    // Each notification received takes one from a positive badge.
    if (m_badge > 0)
        setBadge(m_badge - 1);
    if (const char* eventName = pf::LocalNotificationsImpl::getEventName(&notification))
        pf::LocalNotificationsImpl::notifyListeners(eventName);
}

} // namespace framework

#include "MoviePlayback.h"

#include <audio/AudioClip.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioOutput.h>
#include <framework/Clock.h>
#include <framework/Letterbox.h>
#include <framework/Trace.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/RenderState2D.h>
#include <io/FileInputStream.h>
#include <lang/Debug.h>
#include <lang/Throwable.h>
#include <pf/Movie.h>

#include <algorithm>

namespace framework {

MoviePlayback::MoviePlayback(gr::Context* context, const lang::String& path, std::int64_t tickMicros, bool virtualClock,
                             Clock& realClock, pf::Movie::OutputOpener openOutput)
    : m_context(context), m_movie(new pf::Movie(new io::FileInputStream(path), std::move(openOutput))),
      m_tickMicros(tickMicros), m_virtualClock(virtualClock), m_realClock(realClock), m_span(tickMicros) {}

MoviePlayback::~MoviePlayback() = default;

lang::Ptr<audio::AudioOutput> MoviePlayback::platformOutput(const audio::AudioConfiguration& layout) {
    return new audio::AudioOutput(layout);
}

void MoviePlayback::start(std::int64_t nowMicros) {
    m_started = true;
    m_start = nowMicros;
    audio::AudioClip* sound = m_movie->sound();
    if (!sound)
        return;
    m_output = m_movie->soundOutput();
    lang::String failure = m_movie->outputFailure();
    try {
        if (m_output) {
            m_output->startOutput();
            m_soundId = m_output->playClip(sound, 1, false, 0);
            const audio::AudioConfiguration& layout = m_output->getConfiguration();
            const int frame = layout.channels * layout.bitsPerSample / 8;
            m_halfPeriodBytes = m_tickMicros / 2 * layout.samplesPerSec / 1000000 * frame;
        }
    } catch (const lang::Throwable& e) {
        failure = e.getMessage().format();
    }
    if (failure.length() > 0)
        lang::Debug::report("the film plays without sound: %s\n", failure.c_str());
    if (m_soundId < 0)
        m_movie->dropSound();
}

MoviePlayback::Step MoviePlayback::show(std::int64_t nowMicros, int framesPresented) {
    if (!m_filmOver) {
        // A virtual clock stands still while a period waits: the wait is measured in real time.
        const std::int64_t waited = m_virtualClock ? m_realClock.nowMicros() : nowMicros;
        // Until the first picture has come, the film stands at its start.
        std::int64_t time = m_started ? filmTime(nowMicros) : 0;
        // The first picture is shown before any other, however late the
        // first reading of the sound comes.
        const pf::Movie::Progress progress =
            m_movie->poll(m_shown < 0 ? std::min<std::int64_t>(time, 0) : time, m_span, waited);
        if (!m_started && m_movie->pictureNumber() >= 0) {
            start(nowMicros);
            time = filmTime(nowMicros);
        }
        if (progress == pf::Movie::PROGRESS_BEHIND && m_virtualClock)
            return STEP_WAITING;
        m_filmOver = progress == pf::Movie::PROGRESS_OVER;
        // The first picture waits, as a picture is due, for its time: for the
        // sound to be heard, a queue's time after it starts.
        if (!m_filmOver && m_movie->pictureNumber() >= 0 && m_movie->pictureNumber() != m_shown &&
            time >= -m_tickMicros / 2)
            draw(framesPresented);
        if (!m_filmOver)
            return STEP_SHOWING;
    }
    // The rest of the sound is waited for while the device plays it.
    const bool heard = !m_output || !m_output->isClipPlaying(m_soundId) || m_output->isDeviceLost();
    return heard || deviceStands(m_virtualClock ? m_realClock.nowMicros() : nowMicros) ? STEP_OVER : STEP_SHOWING;
}

bool MoviePlayback::deviceStands(std::int64_t realMicros) {
    const std::int64_t played = m_output->playedBytes();
    if (played != m_devicePlayed) {
        m_devicePlayed = played;
        m_deviceMovedAt = realMicros;
    }
    return realMicros - m_deviceMovedAt >= STAND_PERIODS * m_tickMicros;
}

void MoviePlayback::dropOutput(std::int64_t nowMicros) {
    lang::Debug::report("the film plays on without sound: its sound device is gone\n");
    if (m_followsSound)
        m_start = nowMicros - (m_heard ? m_heardTime : 0);
    m_output->stopOutput();
    m_soundId = -1;
    m_movie->dropSound();
}

std::int64_t MoviePlayback::filmTime(std::int64_t nowMicros) {
    m_span = m_tickMicros;
    if (m_virtualClock || m_soundId < 0)
        return nowMicros - m_start;
    const bool stands = deviceStands(nowMicros);
    std::int64_t played = 0;
    const bool playing = m_output->playedBytesOf(m_soundId, &played);
    // Asked after the readings: those of a device that is gone say nothing.
    if (m_output->isDeviceLost()) {
        dropOutput(nowMicros);
        return nowMicros - m_start;
    }
    // The sound is heard a queue's time after it is mixed, and later still
    // when the decoder or the device falls behind: the pictures keep to what
    // has been heard.
    if (m_followsSound && playing && !stands)
        return heardAt(nowMicros, played);
    // Not mixed yet, on a device that plays: the film stands before its start.
    if (m_followsSound && !m_heard && !stands)
        return -m_tickMicros;
    if (m_followsSound) {
        m_followsSound = false;
        // Once the sound has ended, the clock goes on from it; where the
        // device stands, from now, where the film stood.
        m_start = !m_heard ? nowMicros : playing ? nowMicros - m_heardTime : m_heardAt - m_heardTime;
    }
    const std::int64_t time = nowMicros - m_start;
    // The sound moves to meet the pictures, and leads them again once it is heard in step.
    if ((playing || !m_heard) && m_movie->retime(time, playing ? &played : nullptr) && !stands) {
        m_followsSound = true;
        return heardAt(nowMicros, played);
    }
    return time;
}

std::int64_t MoviePlayback::heardAt(std::int64_t nowMicros, std::int64_t played) {
    m_heardTime = m_movie->soundTime(played);
    m_heardAt = nowMicros;
    m_heard = true;
    m_span = std::min(m_tickMicros, 2 * (m_movie->heardBy(played + m_halfPeriodBytes) - m_heardTime));
    return m_heardTime;
}

void MoviePlayback::waitForDecoder(std::int64_t micros) { m_movie->waitForDecoder(micros); }

void MoviePlayback::draw(int framesPresented) {
    m_shown = m_movie->pictureNumber();
    Trace::line("shell film picture %d", m_shown);
    const int width = m_movie->width();
    const int height = m_movie->height();
    // The pictures' size is known from the first one decoded. An opaque
    // image, drawn without blending, whose texture takes the rows as they are.
    if (!m_image)
        m_image = m_context->createImage(width, height, 0, gr::SurfaceFormat::X8B8G8R8, nullptr);
    m_image->blt(0, 0, m_movie->picture(), width * 4, 0, width, height, gr::SurfaceFormat::A8B8G8R8, nullptr,
                 gr::SurfaceFormat());
    // The game's 2D state is its own: it comes back as it was.
    const gr::RenderState2D gameState = m_context->getRenderState2D();
    m_context->setRenderState2D(gr::RenderState2D());
    {
        gr::Context::RenderScene scene(m_context);
        // The screen keeps what was drawn: while nothing else has been shown
        // since this film's last picture, its bars are there and the picture
        // covers the rest.
        if (framesPresented != m_framesAfterLast || m_context->width() != m_screenWidth ||
            m_context->height() != m_screenHeight)
            m_context->clear(0xFF000000, true, true, true);
        m_framesAfterLast = framesPresented + 1;
        m_screenWidth = m_context->width();
        m_screenHeight = m_context->height();
        const Letterbox box(m_context->width(), m_context->height(), width, height);
        m_image->draw(m_context, static_cast<float>(box.x()), static_cast<float>(box.y()), 0, 0, width, height,
                      static_cast<float>(box.width()), static_cast<float>(box.height()));
    }
    m_context->setRenderState2D(gameState);
    m_context->present();
    m_context->statistics.reset();
}

} // namespace framework

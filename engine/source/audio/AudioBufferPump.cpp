/*
 * Keeps buffers filled from a background thread that calls fillBuffer on each registered buffer
 * about every 10 ms. m_runMutex stays locked while the thread should run; stop unlocks it, the
 * thread's next tryLock succeeds, and the loop ends. m_listMutex is held for a whole round, so add
 * and remove wait for a round in progress.
 */
#include <audio/AudioBufferPump.h>

#include <lang/Functor.h>

#include <mutex>

namespace audio {

AudioBufferPump::AudioBufferPump() {}

AudioBufferPump::~AudioBufferPump() { stop(); }

void AudioBufferPump::addBuffer(AudioBuffer* buffer) {
    std::lock_guard<lang::Mutex> lock(m_listMutex);
    m_buffers.add(buffer);
}

void AudioBufferPump::removeBuffer(AudioBuffer* buffer) {
    std::lock_guard<lang::Mutex> lock(m_listMutex);
    // Walking backwards removes every entry of a buffer that was added twice, without skipping
    // any.
    for (int i = m_buffers.size() - 1; i >= 0; --i)
        if (m_buffers[i].ptr() == buffer)
            m_buffers.remove(i);
}

void AudioBufferPump::start() {
    if (m_thread)
        return;
    m_runMutex.lock();
    lang::Functor func(
        new lang::Func1<void, void (AudioBufferPump::*)(), AudioBufferPump*>(&AudioBufferPump::pumpThreadFunc, this));
    m_thread = new lang::Thread(func, true);
}

void AudioBufferPump::stop() {
    if (!m_thread)
        return;
    m_runMutex.unlock();
    m_thread = nullptr;
}

void AudioBufferPump::pumpThreadFunc() {
    for (;;) {
        if (m_runMutex.tryLock()) {
            m_runMutex.unlock();
            return;
        }
        lang::Thread::sleep(10);
        std::lock_guard<lang::Mutex> lock(m_listMutex);
        for (int i = 0; i < m_buffers.size(); ++i)
            m_buffers[i]->fillBuffer();
    }
}

} // namespace audio

#pragma once

#include <audio/AudioBuffer.h>
#include <lang/Array.h>
#include <lang/Mutex.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>

namespace audio {

// A thread that tops up a list of ring buffers every 10 ms. start and stop
// must be called from the same thread, which holds the run lock meanwhile.
class AudioBufferPump : public lang::Object {
public:
    AudioBufferPump();
    // Stops the thread if it runs.
    ~AudioBufferPump() override;

    AudioBufferPump(const AudioBufferPump&) = delete;
    AudioBufferPump& operator=(const AudioBufferPump&) = delete;

    void addBuffer(AudioBuffer* buffer);
    void removeBuffer(AudioBuffer* buffer);

    // Starts the thread unless it runs.
    void start();
    // Ends the thread and waits for it, if it runs.
    void stop();
    bool isRunning() const { return m_thread.ptr() != nullptr; }

    void pumpThreadFunc();

private:
    lang::Mutex m_runMutex;
    lang::Mutex m_listMutex;
    lang::Ptr<lang::Thread> m_thread;
    lang::Array<lang::Ptr<AudioBuffer>> m_buffers;
};

} // namespace audio

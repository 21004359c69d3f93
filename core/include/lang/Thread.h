#pragma once

#include <lang/Object.h>

#include <pthread.h>

namespace lang {

class Functor;

// Runs its own copy of a bound call once on a new thread. An exception that
// the call lets out ends the thread quietly, so workers report failures
// through their own objects. Used only by the thread that created it.
class Thread : public Object {
public:
    // With join set, the destructor waits for the thread to end; otherwise the
    // thread runs on by itself and cleans up after itself.
    // Throws lang::Exception "Creating thread failed" when the system refuses.
    Thread(const Functor& func, bool join);
    ~Thread() override;

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Scheduling priority within the thread's current policy; failures of
    // the scheduling calls are not reported.
    int priority();
    void setPriority(int priority);

    // Suspends the calling thread.
    static void sleep(unsigned int ms);
    static void yield();

private:
    // Handed to the new thread, which deletes it when the call is done.
    Functor* m_functor;
    pthread_t m_thread;
    bool m_join;

    void startThread();
};

} // namespace lang

/*
 * Checks lang::Thread, Functor bindings and lang::Mutex. Worker methods are bound with Func3
 * together with a Probe, whose live-copy count shows when a thread has freed its bound call. A
 * joined Thread's scope exit waits for the thread whatever ends the call, while an unjoined one
 * lets it run on. Mutex tests show recursive ownership and exclusion. Pump runs a polling thread
 * that stops once its owner frees the run lock.
 */
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Functor.h>
#include <lang/Mutex.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <lang/Thread.h>
#include <lang/ThreadInterruptedException.h>
#include <lang/throwError.h>

#include "support/RowName.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

// Counts its live copies, so a test sees when a bound call has been freed.
struct Probe {
    // Atomic because Probes are copied and destroyed on both the test and worker threads.
    static std::atomic<int> sm_live;
    Probe() { ++sm_live; }
    Probe(const Probe&) { ++sm_live; }
    ~Probe() { --sm_live; }
};
std::atomic<int> Probe::sm_live(0);

// Waits for every probe to go; true when they went.
bool probesGone() {
    return testsupport::waitUntil([] { return Probe::sm_live == 0; });
}

class Worker {
public:
    void run(lang::String name, Probe) {
        m_name = name.c_str();
        // m_name is set before the promise, so whoever waits on m_done sees it.
        m_done.set_value();
    }
    void throwLang(lang::String, Probe) {
        m_ran = true;
        lang::throwError(lang::Exception(lang::Format("worker failed")));
    }
    void throwInterrupted(lang::String, Probe) {
        m_ran = true;
        lang::throwError(lang::ThreadInterruptedException());
    }
    void throwStd(lang::String, Probe) {
        m_ran = true;
        throw std::runtime_error("worker failed");
    }
    void exitThread(lang::String, Probe) {
        m_ran = true;
        pthread_exit(nullptr);
    }

    // Set on the worker thread and read by the test thread.
    std::atomic<bool> m_ran{false};
    std::string m_name;
    std::promise<void> m_done;
};

typedef void (Worker::*WorkerMethod)(lang::String, Probe);
typedef lang::Func3<void, WorkerMethod, Worker*, lang::String, Probe> WorkerCall;

lang::Functor bind(Worker& worker, WorkerMethod method, const char* name) {
    // WorkerCall holds the method, the worker's address, the name and a Probe, so worker must
    // outlive the thread.
    return lang::Functor(new WorkerCall(method, &worker, lang::String(name), Probe()));
}

struct EndRow {
    const char* name;
    WorkerMethod method;
};

class ThreadEndTest : public ::testing::TestWithParam<EndRow> {};

// Whatever leaves the call, the thread ends, frees its call and the join returns.
TEST_P(ThreadEndTest, EndsQuietlyAndJoins) {
    Worker worker;
    { lang::Thread thread(bind(worker, GetParam().method, "w"), true); }
    EXPECT_TRUE(worker.m_ran);
    // The bound call and its Probe are already freed when the join returns, whether the method
    // threw or called pthread_exit.
    EXPECT_EQ(Probe::sm_live, 0);
}

INSTANTIATE_TEST_SUITE_P(Throws, ThreadEndTest,
                         ::testing::Values(EndRow{"LangException", &Worker::throwLang},
                                           EndRow{"Interrupted", &Worker::throwInterrupted},
                                           EndRow{"StdException", &Worker::throwStd},
                                           EndRow{"ThreadExit", &Worker::exitThread}),
                         testsupport::RowName());

TEST(ThreadTest, UnjoinedThreadRunsOnAndFreesItsCall) {
    Worker worker;
    std::future<void> done = worker.m_done.get_future();
    {
        lang::Functor call = bind(worker, &Worker::run, "level-0042.lua");
        // Both the local Functor and the Thread go at the block's end while the thread may still
        // be running.
        lang::Thread thread(call, false);
    }
    ASSERT_EQ(done.wait_for(std::chrono::seconds(testsupport::HANG_SECONDS)), std::future_status::ready);
    EXPECT_EQ(worker.m_name, "level-0042.lua");
    // Polling is needed because the worker frees its call only after fulfilling the promise.
    EXPECT_TRUE(probesGone());
}

class LockProbe {
public:
    explicit LockProbe(lang::Mutex& mutex) : m_mutex(mutex) {}
    void tryOnce() {
        // tryLock from a second thread reports whether the mutex is held elsewhere; a successful
        // take is released at once.
        m_took = m_mutex.tryLock();
        if (m_took)
            m_mutex.unlock();
    }
    void count() {
        for (int i = 0; i < 20000; ++i) {
            m_mutex.lock();
            ++m_count;
            m_mutex.unlock();
        }
    }
    lang::Mutex& m_mutex;
    bool m_took = false;
    int m_count = 0;
};

typedef lang::Func1<void, void (LockProbe::*)(), LockProbe*> ProbeCall;

bool tryFromOtherThread(lang::Mutex& mutex) {
    LockProbe probe(mutex);
    { lang::Thread thread(lang::Functor(new ProbeCall(&LockProbe::tryOnce, &probe)), true); }
    return probe.m_took;
}

TEST(MutexTest, RecursiveLockIsHeldUntilTheLastUnlock) {
    lang::Mutex mutex;
    mutex.lock();
    // The owning thread can lock again, and another thread is shut out until the second unlock.
    ASSERT_TRUE(mutex.tryLock());
    EXPECT_FALSE(tryFromOtherThread(mutex));
    mutex.unlock();
    EXPECT_FALSE(tryFromOtherThread(mutex));
    mutex.unlock();
    EXPECT_TRUE(tryFromOtherThread(mutex));
}

TEST(MutexTest, ExcludesOtherThreads) {
    lang::Mutex mutex;
    LockProbe probe(mutex);
    {
        lang::Thread first(lang::Functor(new ProbeCall(&LockProbe::count, &probe)), true);
        lang::Thread second(lang::Functor(new ProbeCall(&LockProbe::count, &probe)), true);
    }
    // 40000 = 2 threads * 20000 increments, exact only if no increment is lost.
    EXPECT_EQ(probe.m_count, 40000);
}

// The shape of the audio buffer pump: a joined thread that runs while its
// owner holds the run lock, kept in a Ptr whose release joins it.
class Pump {
public:
    // Stops a running pump so the thread is not left waiting on a run lock no one will free.
    ~Pump() {
        if (m_thread)
            stop();
    }
    void start() {
        // m_run is taken before the thread starts, so its first tryLock fails and the loop runs.
        m_run.lock();
        m_thread = new lang::Thread(lang::Functor(new PumpCall(&Pump::pumpThreadFunc, this)), true);
        m_thread->setPriority(m_thread->priority() + 5);
    }
    void stop() {
        // The unlock must come first: if the Ptr were cleared first, its release would join a
        // thread that could never get the lock.
        m_run.unlock();
        m_thread = nullptr;
    }
    int passes() {
        m_buffers.lock();
        int passes = m_passes;
        m_buffers.unlock();
        return passes;
    }

private:
    typedef lang::Func1<void, void (Pump::*)(), Pump*> PumpCall;

    void pumpThreadFunc() {
        // Each failed tryLock means the owner still wants the pump: sleep 1 ms, then count a pass
        // under m_buffers. Success ends the loop, and the lock is freed at once.
        while (!m_run.tryLock()) {
            lang::Thread::sleep(1);
            m_buffers.lock();
            ++m_passes;
            m_buffers.unlock();
        }
        m_run.unlock();
    }

    lang::Mutex m_run;
    lang::Mutex m_buffers;
    int m_passes = 0;
    lang::Ptr<lang::Thread> m_thread;
};

TEST(ThreadTest, PumpRunsUntilItsRunLockIsFreed) {
    Pump pump;
    pump.start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return pump.passes() >= 3; }));

    pump.stop();

    // After stop returns the thread is gone, so the count cannot change during the 5 ms sleep.
    const int passes = pump.passes();
    lang::Thread::sleep(5);
    EXPECT_EQ(pump.passes(), passes);
}

} // namespace

#include "support/ProcessThreads.h"
#include "support/WaitUntil.h"

#include "Workers.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using pf::Workers;

namespace {

// A job that comes within the idle time is run by the thread of the job
// before it, not a new one. Tries a few times for a pair of jobs whose gap
// is well inside the idle time (2 s), so a busy machine cannot decide the result.
TEST(Workers, AJobWithinTheIdleTimeReusesTheThreadThatWaits) {
    // Never destroyed, as the pools are: its thread may outlive the test.
    static Workers* const pool = new Workers(1, 0);
    Workers& workers = *pool;
    const auto runOne = [&workers] {
        std::atomic<long> thread(0);
        workers.add(std::string(), [&thread] { thread = syscall(SYS_gettid); });
        EXPECT_TRUE(testsupport::waitUntil([&] { return thread != 0 && workers.running() == 0; }));
        return thread.load();
    };
    int tried = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const long first = runOne();
        // From here on the thread waits for the next job.
        const auto idleFrom = std::chrono::steady_clock::now();
        const long second = runOne();
        if (std::chrono::steady_clock::now() - idleFrom > std::chrono::milliseconds(500))
            continue;
        ++tried;
        EXPECT_EQ(second, first) << "a new thread for a job within the idle time";
    }
    if (tried == 0)
        GTEST_SKIP() << "no job came within half a second";
}

// A key's jobs run one at a time here: the three queued behind the first
// start no thread, the threads there are take them as it ends.
TEST(Workers, JobsHeldBackByTheirKeyStartNoThread) {
    static Workers* const pool = new Workers(4, 1);
    Workers& workers = *pool;
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    std::atomic<int> ran(0);
    workers.add("key", [&] {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return released; });
        ++ran;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return workers.running() == 1; }));
    for (int i = 0; i < 3; ++i) {
        const size_t threads = testsupport::threadsOfTheProcess();
        workers.add("key", [&] { ++ran; });
        EXPECT_LE(testsupport::threadsOfTheProcess(), threads) << "a thread for a job its key holds back";
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    changed.notify_all();
    EXPECT_TRUE(testsupport::waitUntil([&] { return ran == 4 && workers.running() == 0; }))
        << "the held-back jobs did not run once the first ended";
}

// Three jobs of one key queued while none of it runs, beside one idle
// thread: that thread takes the first, and the others wait for it, each
// key held to its one job; no new thread starts for them.
TEST(Workers, JobsOfOneKeyBesideAnIdleThreadStartNoThread) {
    static Workers* const pool = new Workers(4, 1);
    Workers& workers = *pool;
    std::atomic<bool> idled(false);
    workers.add(std::string(), [&] { idled = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return idled && workers.running() == 0; }));
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    std::atomic<int> ran(0);
    const size_t threads = testsupport::threadsOfTheProcess();
    for (int i = 0; i < 3; ++i) {
        workers.add("key", [&] {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return released; });
            ++ran;
        });
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return workers.running() == 1; }));
    EXPECT_LE(testsupport::threadsOfTheProcess(), threads) << "a thread for jobs their key holds back";
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    changed.notify_all();
    EXPECT_TRUE(testsupport::waitUntil([&] { return ran == 3 && workers.running() == 0; }))
        << "the held-back jobs did not run once the first ended";
}

} // namespace

#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace pf {

// Jobs run on at most a fixed number of threads; a job with a key waits
// while perKey jobs of its key run. A thread with nothing to run waits for
// the next job a while before it ends, so jobs that come and go (a player
// reloading) reuse the threads there are rather than end and start them.
// Never destroyed: its threads may outlive main. Any thread.
class Workers {
public:
    // How long a thread waits for a job before it ends.
    static constexpr std::chrono::seconds IDLE{2};

    Workers(int most, int perKey) : m_most(most), m_perKey(perKey) {}
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // An empty key is held back by no other job.
    void add(const std::string& key, std::function<void()> job);

    // Jobs running now.
    int running();

    // The most jobs running at once since the last call, which starts
    // counting again from now.
    int takePeak();

private:
    struct Job {
        std::string key;
        std::function<void()> run;
    };

    bool mayRun(const Job& job) const;
    int runnable() const;
    void run();

    const int m_most;
    const int m_perKey;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    std::map<std::string, int> m_running;
    int m_threads = 0;
    int m_idle = 0;
    int m_busy = 0;
    int m_peak = 0;
};

} // namespace pf

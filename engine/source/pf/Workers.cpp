#include "Workers.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace pf {

void Workers::add(const std::string& key, std::function<void()> job) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.push_back(Job{key, std::move(job)});
    m_changed.notify_all();
    if (m_threads == m_most || runnable() <= m_idle)
        return;
    try {
        std::thread(&Workers::run, this).detach();
    } catch (const std::system_error&) {
        // The threads there are take it; with none, the next job's thread does.
        return;
    }
    ++m_threads;
}

int Workers::running() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_busy;
}

int Workers::takePeak() {
    std::lock_guard<std::mutex> lock(m_mutex);
    const int peak = m_peak;
    m_peak = m_busy;
    return peak;
}

bool Workers::mayRun(const Job& job) const {
    const auto running = m_running.find(job.key);
    return job.key.empty() || running == m_running.end() || running->second < m_perKey;
}

// Queued jobs that could start now, each key's within its limit.
int Workers::runnable() const {
    std::map<std::string, int> taken;
    int count = 0;
    for (const Job& job : m_jobs) {
        const auto running = m_running.find(job.key);
        const int busy = running == m_running.end() ? 0 : running->second;
        if (job.key.empty() || busy + taken[job.key]++ < m_perKey)
            ++count;
    }
    return count;
}

// A job held back by its key is taken by the thread of one that ends.
void Workers::run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        const auto isRunnable = [this](const Job& job) { return mayRun(job); };
        auto next = std::find_if(m_jobs.begin(), m_jobs.end(), isRunnable);
        if (next == m_jobs.end()) {
            ++m_idle;
            const bool woken =
                m_changed.wait_for(lock, IDLE, [&] { return std::any_of(m_jobs.begin(), m_jobs.end(), isRunnable); });
            --m_idle;
            if (!woken)
                break;
            continue;
        }
        Job job = std::move(*next);
        m_jobs.erase(next);
        ++m_running[job.key];
        m_peak = std::max(m_peak, ++m_busy);
        lock.unlock();
        job.run();
        // What the job holds goes before the thread counts itself out.
        job.run = nullptr;
        lock.lock();
        --m_busy;
        if (--m_running[job.key] == 0)
            m_running.erase(job.key);
        // A job of its key may now run.
        m_changed.notify_all();
    }
    --m_threads;
}

} // namespace pf

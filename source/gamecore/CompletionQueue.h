#pragma once

#include <cstdint>
#include <deque>
#include <functional>

namespace gamecore {

// Completions of asynchronous requests, held until the frame loop runs them
// between two frames, so that none runs inside the request that asked for
// it. The game object owns the one queue of the game and runs it at the start
// of its frame step. Main thread only.
class CompletionQueue {
public:
    using Task = std::function<void()>;

    // Runs task at the next run(); owner names who may cancel it.
    void post(const void* owner, Task task);

    // Drops the tasks of owner that have not run; its objects may go then.
    void cancel(const void* owner);

    // Runs, in order, the tasks posted before the call; those they post wait
    // for the next run. A task that throws is reported on standard error and
    // the others still run.
    void run();

    bool empty() const { return m_tasks.empty(); }

private:
    struct Entry {
        uint64_t serial;
        const void* owner;
        Task task;
    };

    std::deque<Entry> m_tasks;
    uint64_t m_nextSerial = 0;
};

} // namespace gamecore

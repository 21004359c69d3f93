#include "CompletionQueue.h"

#include <lang/Debug.h>
#include <lang/Throwable.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace gamecore {

void CompletionQueue::post(const void* owner, Task task) {
    m_tasks.push_back(Entry{m_nextSerial++, owner, std::move(task)});
}

void CompletionQueue::cancel(const void* owner) {
    m_tasks.erase(std::remove_if(m_tasks.begin(), m_tasks.end(), [owner](const Entry& e) { return e.owner == owner; }),
                  m_tasks.end());
}

void CompletionQueue::run() {
    // A task may cancel others or post more: take one at a time, by serial.
    const uint64_t end = m_nextSerial;
    while (!m_tasks.empty() && m_tasks.front().serial < end) {
        Task task = std::move(m_tasks.front().task);
        m_tasks.pop_front();
        // The requests' callers are gone by now: report, and let the game go on.
        try {
            task();
        } catch (const lang::Throwable& e) {
            lang::Debug::report("Completion failed: %s\n", e.getMessage().format().c_str());
        } catch (const std::exception& e) {
            lang::Debug::report("Completion failed: %s\n", e.what());
        }
    }
}

} // namespace gamecore

#pragma once

#include <lang/Object.h>

#include <atomic>

namespace net {

// A switch that any thread may throw once to end the network waits of the
// connections made with it: from then on their connecting and transfers
// throw lang::ThreadInterruptedException "Connection to {0} cancelled", at
// once when they are waiting, a host name's lookup included.
class Cancellation : public lang::Object {
public:
    // Throws lang::Exception when the system gives no descriptor for it.
    Cancellation();
    ~Cancellation() override;
    Cancellation(const Cancellation&) = delete;
    Cancellation& operator=(const Cancellation&) = delete;

    // Any thread; again is harmless.
    void cancel();
    bool cancelled() const { return m_cancelled; }

    // Readable once cancelled, for a poll beside a socket.
    int descriptor() const { return m_fd; }

private:
    int m_fd;
    std::atomic<bool> m_cancelled;
};

} // namespace net

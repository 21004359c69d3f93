#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A name server on 127.0.0.1 that answers A queries over UDP with 127.0.0.1
// and every other query as truncated (no records, TC set), so the resolver
// asks again over TCP; it takes those connections but never reads or
// answers on them. A lookup of both families sent to it has its IPv4
// address and waits on TCP for the rest for ever.
class TruncatingNameServer {
public:
    TruncatingNameServer();
    ~TruncatingNameServer();
    TruncatingNameServer(const TruncatingNameServer&) = delete;
    TruncatingNameServer& operator=(const TruncatingNameServer&) = delete;

    // "127.0.0.1:<port>", as net::InetSocket::setNameServers takes it.
    std::string address() const;
    // Waits up to half a minute for one more TCP connection than those
    // waited for before; false when none came.
    bool waitForTcp();

private:
    int m_udp = -1;
    int m_tcp = -1;
    int m_wake[2] = {-1, -1};
    unsigned short m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_accepted;
    std::vector<int> m_held;
    size_t m_waited = 0;
    std::thread m_thread;

    void run();
};

} // namespace testsupport

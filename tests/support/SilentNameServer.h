#pragma once

#include <string>

namespace testsupport {

// A name server on 127.0.0.1 that takes every query and answers none, so a
// lookup sent to it never returns by itself.
class SilentNameServer {
public:
    SilentNameServer();
    ~SilentNameServer();
    SilentNameServer(const SilentNameServer&) = delete;
    SilentNameServer& operator=(const SilentNameServer&) = delete;

    // "127.0.0.1:<port>", as net::InetSocket::setNameServers takes it.
    std::string address() const;
    // Waits up to half a minute for the next query; false when none came.
    bool waitForQuery();

private:
    int m_socket = -1;
    unsigned short m_port = 0;
};

} // namespace testsupport

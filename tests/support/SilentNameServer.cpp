/*
 * Binds a UDP socket on a free loopback port and never answers, so a name lookup sent there waits
 * with no reply. waitForQuery tells a test that a query has arrived, and it removes one datagram
 * each time it is called.
 */
#include "support/SilentNameServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

namespace {

// What a test waits for a lookup's thread to have asked: it may start late
// on a loaded machine.
const int WAIT_MS = 30 * 1000;

} // namespace

SilentNameServer::SilentNameServer() {
    m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("silent name server: cannot bind on 127.0.0.1");
    m_port = ntohs(address.sin_port);
}

SilentNameServer::~SilentNameServer() { close(m_socket); }

std::string SilentNameServer::address() const { return "127.0.0.1:" + std::to_string(m_port); }

bool SilentNameServer::waitForQuery() {
    pollfd entry = {m_socket, POLLIN, 0};
    // False if no query came within WAIT_MS.
    if (poll(&entry, 1, WAIT_MS) <= 0)
        return false;
    char query[512];
    // A datagram longer than the buffer is cut off; it still counts as a query.
    return recv(m_socket, query, sizeof query, 0) > 0;
}

} // namespace testsupport

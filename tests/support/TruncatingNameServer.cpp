#include "support/TruncatingNameServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace {

// What a test waits for a lookup's thread to have asked: it may start late
// on a loaded machine.
const int WAIT_MS = 30 * 1000;

// A socket of type bound to 127.0.0.1:port (0 for any free port); -1 when
// the port is taken.
int bound(int type, unsigned short port) {
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// Makes the query of length bytes in packet its answer: its header and
// question, with 127.0.0.1 for an A query, and truncated (TC) with no records
// for any other. The answer's length; 0 for no query.
size_t answer(unsigned char* packet, size_t length, size_t room) {
    size_t at = 12;
    while (at < length && packet[at] != 0)
        at += packet[at] + 1u;
    at += 5;
    if (length < 12 || at > length)
        return 0;
    const bool a = packet[at - 4] == 0 && packet[at - 3] == 1;
    static const unsigned char RECORD[] = {0xC0, 12, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 127, 0, 0, 1};
    if (a && at + sizeof RECORD > room)
        return 0;
    // Answer, recursion available; no counts but the question's and the
    // answer's.
    packet[2] |= a ? 0x80 : 0x82;
    packet[3] = 0x80;
    for (size_t i = 6; i < 12; ++i)
        packet[i] = 0;
    if (!a)
        return at;
    packet[7] = 1;
    std::memcpy(packet + at, RECORD, sizeof RECORD);
    return at + sizeof RECORD;
}

unsigned short portOf(int fd) {
    sockaddr_in address = {};
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

} // namespace

TruncatingNameServer::TruncatingNameServer() {
    // The same port for both, as resolvers expect: a free UDP port whose TCP
    // twin may be taken, so a few are tried.
    for (int attempt = 0; attempt < 20 && m_tcp < 0; ++attempt) {
        if (m_udp >= 0)
            close(m_udp);
        m_udp = bound(SOCK_DGRAM, 0);
        if (m_udp < 0)
            break;
        m_port = portOf(m_udp);
        m_tcp = bound(SOCK_STREAM, m_port);
    }
    if (m_udp < 0 || m_tcp < 0 || listen(m_tcp, 16) != 0 || pipe(m_wake) != 0)
        throw std::runtime_error("truncating name server: cannot bind on 127.0.0.1");
    m_thread = std::thread(&TruncatingNameServer::run, this);
}

TruncatingNameServer::~TruncatingNameServer() {
    const char stop = 0;
    if (write(m_wake[1], &stop, 1) != 1)
        std::terminate();
    m_thread.join();
    for (int fd : m_held)
        close(fd);
    for (int fd : {m_udp, m_tcp, m_wake[0], m_wake[1]})
        close(fd);
}

std::string TruncatingNameServer::address() const { return "127.0.0.1:" + std::to_string(m_port); }

bool TruncatingNameServer::waitForTcp() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_accepted.wait_for(lock, std::chrono::milliseconds(WAIT_MS), [this] { return m_held.size() > m_waited; }))
        return false;
    ++m_waited;
    return true;
}

void TruncatingNameServer::run() {
    for (;;) {
        pollfd entries[3] = {{m_udp, POLLIN, 0}, {m_tcp, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(entries, 3, -1) < 0 || entries[2].revents)
            return;
        if (entries[0].revents) {
            unsigned char packet[512];
            sockaddr_in from = {};
            socklen_t size = sizeof from;
            const ssize_t n = recvfrom(m_udp, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &size);
            const size_t length = answer(packet, n < 0 ? 0 : static_cast<size_t>(n), sizeof packet);
            if (length > 0)
                sendto(m_udp, packet, length, 0, reinterpret_cast<sockaddr*>(&from), size);
        }
        if (entries[1].revents) {
            const int fd = accept4(m_tcp, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_held.push_back(fd);
                m_accepted.notify_all();
            }
        }
    }
}

} // namespace testsupport

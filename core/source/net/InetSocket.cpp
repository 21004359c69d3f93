#include <net/InetSocket.h>

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace net {

namespace {

std::atomic<int> s_timeout(10000);

// A blocking connect has no time-out of its own: connect without blocking
// and wait for the outcome.
bool connectWithin(int fd, const sockaddr* address, socklen_t length, int timeoutMs) {
    int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    bool connected = ::connect(fd, address, length) == 0;
    if (!connected && errno == EINPROGRESS) {
        pollfd entry = {fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        connected = poll(&entry, 1, timeoutMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
                    error == 0;
    }
    fcntl(fd, F_SETFL, flags);
    return connected;
}

} // namespace

InetSocket::InetSocket() : m_socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), m_connected(false) {}

InetSocket::~InetSocket() {
    closeSocket();
}

void InetSocket::closeSocket() {
    if (m_socket >= 0)
        close(m_socket);
    m_socket = -1;
}

void InetSocket::setTimeout(int milliseconds) {
    s_timeout = milliseconds;
}

int InetSocket::timeout() {
    return s_timeout;
}

void InetSocket::connect(const lang::String& host, unsigned short port) {
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    char service[16];
    std::snprintf(service, sizeof service, "%d", port);
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), service, &hints, &list) != 0)
        lang::throwError(lang::Exception(lang::Format("Failed to resolve address for {0}", host)));

    closeSocket();
    const int timeoutMs = timeout();
    bool created = false;
    for (addrinfo* entry = list; entry; entry = entry->ai_next) {
        // A socket whose connect failed need not accept a second attempt,
        // and the next entry may be of another family.
        m_socket = socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
        if (m_socket < 0)
            continue;
        created = true;
        if (connectWithin(m_socket, entry->ai_addr, entry->ai_addrlen, timeoutMs)) {
            freeaddrinfo(list);
            timeval limit = {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
            setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            setsockopt(m_socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            m_connected = true;
            return;
        }
        closeSocket();
    }
    freeaddrinfo(list);
    if (!created)
        lang::throwError(lang::Exception(lang::Format("Failed to create sockey to {0}", host)));
    lang::throwError(lang::Exception(lang::Format("Could not connect to host {0}", host)));
}

int InetSocket::send(const char* data, int len) {
    if (!m_connected)
        lang::throwError(lang::Exception(lang::Format("Trying to send to unconnected socket")));
    ssize_t n;
    do
        n = ::send(m_socket, data, len, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        int error = errno;
        lang::throwError(lang::Exception(lang::Format("Send failed, error: {0}", error)));
    }
    return static_cast<int>(n);
}

int InetSocket::recv(char* buf, int len) {
    if (!m_connected)
        lang::throwError(lang::Exception(lang::Format("Trying to recv from unconnected socket")));
    ssize_t n;
    do
        n = ::recv(m_socket, buf, len, 0);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        int error = errno;
        lang::throwError(lang::Exception(lang::Format("Receive failed, error: {0}", error)));
    }
    return static_cast<int>(n);
}

} // namespace net

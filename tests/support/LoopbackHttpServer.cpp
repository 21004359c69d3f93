/*
 * Runs a scripted HTTP server for tests on one background thread that owns every socket. The
 * thread accepts each connection, picks its reply, and reads and records the request before
 * accepting the next. It then serves and closes the held connections once enough have gathered.
 * Callers talk to the thread only through the mutex-guarded queue, the standing reply and the hold
 * count, and read back the recorded requests and the closed count, with the condition variable
 * waking them. Two pipes reach the thread while it sits in poll: one stops it for good and one
 * lets held replies go early.
 */
#include "support/LoopbackHttpServer.h"

#include "support/WaitUntil.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace testsupport {

namespace {

// Long enough for any test, short enough that a broken client cannot hang the run.
const int LIMIT_SECONDS = 5;

} // namespace

LoopbackHttpServer::Reply LoopbackHttpServer::whole(const std::string& bytes) {
    Reply reply;
    reply.parts.push_back(bytes);
    return reply;
}

// The one-millisecond pause before each byte, together with TCP_NODELAY in take, keeps the bytes
// from being merged into one segment.
LoopbackHttpServer::Reply LoopbackHttpServer::bytewise(const std::string& bytes) {
    Reply reply;
    for (char c : bytes)
        reply.parts.push_back(std::string(1, c));
    reply.pauseMs = 1;
    return reply;
}

LoopbackHttpServer::Reply LoopbackHttpServer::ok(const std::string& body) {
    return whole("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

LoopbackHttpServer::Reply LoopbackHttpServer::ok(const std::string& contentType, const std::string& body) {
    return whole("HTTP/1.1 200 OK\r\nContent-Type: " + contentType +
                 "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

LoopbackHttpServer::LoopbackHttpServer(const std::string& host) : m_host(host) {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 || (ntohl(address.sin_addr.s_addr) >> 24) != 127)
        throw std::runtime_error("loopback server: not a loopback address: " + host);
    socklen_t size = sizeof address;
    // The port in address is still 0, so bind takes a free port and getsockname reads back which
    // one. The let-go pipe is non-blocking so that run can drain it without waiting.
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(m_listen, 16) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size) != 0 || pipe2(m_wake, O_CLOEXEC) != 0 ||
        pipe2(m_letGo, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("loopback server: cannot listen on " + host);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // The byte is never read, so the stop pipe stays readable and every later poll in run, take or
    // serve sees it and gives up.
    char stop = 1;
    (void)!write(m_wake[1], &stop, 1);
    m_thread.join();
    close(m_listen);
    close(m_wake[0]);
    close(m_wake[1]);
    close(m_letGo[0]);
    close(m_letGo[1]);
}

std::string LoopbackHttpServer::url(const std::string& path) const {
    return "http://" + m_host + ":" + std::to_string(m_port) + path;
}

void LoopbackHttpServer::push(const Reply& reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(reply);
}

void LoopbackHttpServer::setStandingReply(const Reply& reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_standing = reply;
}

void LoopbackHttpServer::holdRepliesUntil(std::size_t count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holdUntil = count;
}

void LoopbackHttpServer::letHeldRepliesGo() {
    char go = 1;
    (void)!write(m_letGo[1], &go, 1);
}

std::string LoopbackHttpServer::request(std::size_t n) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_served.wait_for(lock, std::chrono::seconds(HANG_SECONDS), [&] { return m_requests.size() > n; }))
        throw std::runtime_error("loopback server: no such request");
    return m_requests[n];
}

bool LoopbackHttpServer::waitClosed(std::size_t count, int seconds) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_served.wait_for(lock, std::chrono::seconds(seconds), [&] { return m_closed >= count; });
}

bool LoopbackHttpServer::waitReadable(int fd, int timeoutMs) {
    pollfd entries[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    // A readable stop pipe counts as failure even if fd also has data, so a stopping server never
    // goes on reading.
    return poll(entries, 2, timeoutMs) > 0 && !(entries[1].revents & POLLIN);
}

void LoopbackHttpServer::run() {
    // Connections whose replies wait for more requests.
    std::vector<std::pair<int, Reply>> held;
    for (;;) {
        pollfd entries[3] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}, {m_letGo[0], POLLIN, 0}};
        // On EINTR the loop goes on to check revents, which poll fills in only when it succeeds.
        if (poll(entries, 3, -1) < 0 && errno != EINTR)
            break;
        if (entries[1].revents & POLLIN)
            break;
        bool letGo = false;
        char go;
        // Drains every queued let-go byte, so several calls made before this pass count as one.
        while (read(m_letGo[0], &go, 1) == 1)
            letGo = true;
        if (entries[0].revents & POLLIN) {
            int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            // take reads the request here, before the next accept, so replies and recorded
            // requests follow connection order.
            if (fd >= 0)
                held.emplace_back(fd, take(fd));
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // With a hold count of 3, the first two connections wait here with their requests
            // recorded. The third releases all three, and the count starts again from zero. A
            // let-go byte that arrives while nothing is held is used up without effect.
            if (held.empty() || (held.size() < m_holdUntil && !letGo))
                continue;
        }
        for (const auto& connection : held) {
            serve(connection.first, connection.second);
            close(connection.first);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Counted only after close, so waitClosed returning true means the client can
                // already see the end.
                ++m_closed;
            }
            m_served.notify_all();
        }
        held.clear();
    }
    // Connections still held when the server stops are closed without any reply.
    for (const auto& connection : held)
        close(connection.first);
}

LoopbackHttpServer::Reply LoopbackHttpServer::take(int fd) {
    Reply reply;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue.empty()) {
            // The default standing reply has no parts, so serve sends nothing and the connection
            // closes at once.
            reply = m_standing;
        } else {
            reply = m_queue.front();
            m_queue.pop_front();
        }
    }
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

    std::string request;
    char buffer[4096];
    // Stops at the blank line that ends the headers, so any body is not recorded. It also stops
    // when the client closes, on an error, on timeout, or when the server stops.
    while (reply.readRequest && request.find("\r\n\r\n") == std::string::npos &&
           waitReadable(fd, LIMIT_SECONDS * 1000)) {
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        request.append(buffer, n);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An empty string is recorded even when nothing was read, so request(n) still lines up
        // with connection n.
        m_requests.push_back(request);
    }
    m_served.notify_all();
    return reply;
}

void LoopbackHttpServer::serve(int fd, const Reply& reply) {
    char buffer[4096];
    for (const std::string& part : reply.parts) {
        // The pause also comes before the first part.
        if (reply.pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.pauseMs));
        for (size_t sent = 0; sent < part.size();) {
            pollfd entries[2] = {{fd, POLLOUT, 0}, {m_wake[0], POLLIN, 0}};
            // A timeout or a stop ends the reply; holdOpen and reset are then skipped.
            if (poll(entries, 2, LIMIT_SECONDS * 1000) <= 0 || (entries[1].revents & POLLIN))
                return;
            ssize_t n = send(fd, part.data() + sent, part.size() - sent, MSG_NOSIGNAL);
            // EAGAIN means the socket buffer is full, and the loop polls again.
            if (n < 0 && errno != EAGAIN)
                return; // the client has gone
            if (n > 0)
                sent += n;
        }
    }
    const int holdMs = reply.untilClosed ? -1 : LIMIT_SECONDS * 1000;
    // Reads and discards data until the client closes or fails, stays quiet for the limit (with no
    // limit under untilClosed), or the server stops.
    while (reply.holdOpen && waitReadable(fd, holdMs) && recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
    if (reply.reset) {
        // A zero linger makes the close in run send a reset instead of an orderly shutdown.
        linger abort = {1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
}

} // namespace testsupport

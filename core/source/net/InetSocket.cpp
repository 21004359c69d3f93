#include <net/InetSocket.h>

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/ThreadInterruptedException.h>
#include <lang/throwError.h>

#include <ares.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace net {

namespace {

std::atomic<int> s_timeout(10000);
std::atomic<int> s_deadline(60000);

std::mutex& nameServersLock() {
    static std::mutex lock;
    return lock;
}

std::string& nameServers() {
    static std::string servers;
    return servers;
}

// One lookup's outcome, written by c-ares's callback. It owns the addresses
// until they are taken: c-ares 1.18 hands a lookup of both families that is
// cancelled with one family's answer in (the other's retried over TCP, say)
// that answer as a success, from within ares_cancel.
struct Lookup {
    bool done = false;
    int status = ARES_ENOTFOUND;
    ares_addrinfo* addresses = nullptr;

    Lookup() = default;
    Lookup(const Lookup&) = delete;
    Lookup& operator=(const Lookup&) = delete;
    ~Lookup() {
        if (addresses)
            ares_freeaddrinfo(addresses);
    }
};

void lookupDone(void* arg, int status, int, ares_addrinfo* addresses) {
    Lookup& lookup = *static_cast<Lookup*>(arg);
    lookup.done = true;
    lookup.status = status;
    lookup.addresses = addresses;
}

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A blocking connect has no time-out of its own: connect without blocking
// and wait for the outcome, or for the cancellation's descriptor (-1 for none).
bool connectWithin(int fd, const sockaddr* address, socklen_t length, int timeoutMs, int cancelFd) {
    int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    bool connected = ::connect(fd, address, length) == 0;
    if (!connected && errno == EINPROGRESS) {
        pollfd entries[2] = {{fd, POLLOUT, 0}, {cancelFd, POLLIN, 0}};
        int error = 0;
        socklen_t size = sizeof error;
        connected = poll(entries, 2, timeoutMs) > 0 && entries[0].revents != 0 &&
                    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    fcntl(fd, F_SETFL, flags);
    return connected;
}

} // namespace

struct InetSocket::Address {
    int family;
    int type;
    int protocol;
    sockaddr_storage address;
    socklen_t length;
};

InetSocket::InetSocket()
    : m_socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), m_connected(false), m_deadline(0), m_deadlineMs(0) {}

InetSocket::~InetSocket() { closeSocket(); }

void InetSocket::closeSocket() {
    if (m_socket >= 0)
        close(m_socket);
    m_socket = -1;
}

void InetSocket::setTimeout(int milliseconds) {
    // The platform reads a time-out of 0 as waiting for ever.
    if (milliseconds < 1)
        lang::throwError(lang::Exception(lang::Format("Invalid time-out {0,d} ms", milliseconds)));
    s_timeout = milliseconds;
}

int InetSocket::timeout() { return s_timeout; }

void InetSocket::setDeadline(int milliseconds) {
    if (milliseconds < 1)
        lang::throwError(lang::Exception(lang::Format("Invalid deadline {0,d} ms", milliseconds)));
    s_deadline = milliseconds;
}

int InetSocket::deadline() { return s_deadline; }

void InetSocket::setNameServers(const lang::String& servers) {
    std::lock_guard<std::mutex> lock(nameServersLock());
    nameServers() = servers.c_str();
}

// The system's getaddrinfo cannot be interrupted and holds its thread for
// the resolver's whole time-out: c-ares's lookups are waited for here, beside
// the cancellation, within the time-out and the deadline. Numeric addresses
// need no lookup (c-ares 1.18 asks its name servers about them).
std::vector<InetSocket::Address> InetSocket::resolve(const lang::String& host, const char* service) {
    std::vector<Address> found;
    const auto add = [&found](int family, int type, int protocol, const sockaddr* address, socklen_t length) {
        Address entry = {family, type, protocol, {}, length};
        std::memcpy(&entry.address, address, std::min<size_t>(length, sizeof entry.address));
        found.push_back(entry);
    };
    addrinfo numericHints = {};
    numericHints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    numericHints.ai_family = AF_UNSPEC;
    numericHints.ai_socktype = SOCK_STREAM;
    addrinfo* numeric = nullptr;
    if (getaddrinfo(host.c_str(), service, &numericHints, &numeric) == 0) {
        for (const addrinfo* entry = numeric; entry; entry = entry->ai_next)
            add(entry->ai_family, entry->ai_socktype, entry->ai_protocol, entry->ai_addr, entry->ai_addrlen);
        freeaddrinfo(numeric);
        return found;
    }

    static const int initialized = ares_library_init(ARES_LIB_INIT_ALL);
    const auto failed = [&host] {
        lang::throwError(lang::Exception(lang::Format("Failed to resolve address for {0}", host)));
    };
    ares_channel channel = nullptr;
    if (initialized != ARES_SUCCESS || ares_init(&channel) != ARES_SUCCESS)
        failed();
    // Outlives the channel: its end may still write into it.
    Lookup lookup;
    // Ends the lookup however this returns; its callback writes into lookup.
    // c-ares 1.18 leaks a lookup that ares_destroy alone ends.
    const auto end = [](ares_channel ended) {
        ares_cancel(ended);
        ares_destroy(ended);
    };
    const std::unique_ptr<ares_channeldata, decltype(end)> owned(channel, end);
    {
        std::lock_guard<std::mutex> lock(nameServersLock());
        if (!nameServers().empty() && ares_set_servers_ports_csv(channel, nameServers().c_str()) != ARES_SUCCESS)
            failed();
    }
    ares_addrinfo_hints hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    ares_getaddrinfo(channel, host.c_str(), service, &hints, lookupDone, &lookup);
    const int timeoutMs = timeout();
    const long long giveUp = nowMs() + timeoutMs;
    while (!lookup.done) {
        ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
        const int bits = ares_getsock(channel, sockets, ARES_GETSOCK_MAXNUM);
        pollfd entries[ARES_GETSOCK_MAXNUM + 1];
        int count = 0;
        for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
            const short events = static_cast<short>((ARES_GETSOCK_READABLE(bits, i) ? POLLIN : 0) |
                                                    (ARES_GETSOCK_WRITABLE(bits, i) ? POLLOUT : 0));
            if (events)
                entries[count++] = pollfd{sockets[i], events, 0};
        }
        entries[count] = pollfd{cancelDescriptor(), POLLIN, 0};
        const long long left = giveUp - nowMs();
        if (left <= 0)
            failed();
        timeval most = {static_cast<time_t>(left / 1000), static_cast<suseconds_t>(left % 1000 * 1000)};
        timeval next;
        const timeval* wait = ares_timeout(channel, &most, &next);
        const int limit = std::min(waitLimit(timeoutMs), static_cast<int>(wait->tv_sec * 1000 + wait->tv_usec / 1000));
        const int ready = poll(entries, static_cast<nfds_t>(count + 1), limit);
        if (ready < 0 && errno != EINTR)
            failed();
        checkCancelled();
        if (ready == 0) {
            ares_process_fd(channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
            continue;
        }
        for (int i = 0; i < count && !lookup.done; ++i)
            if (entries[i].revents)
                ares_process_fd(channel,
                                entries[i].revents & (POLLIN | POLLERR | POLLHUP) ? entries[i].fd : ARES_SOCKET_BAD,
                                entries[i].revents & POLLOUT ? entries[i].fd : ARES_SOCKET_BAD);
    }
    const std::unique_ptr<ares_addrinfo, void (*)(ares_addrinfo*)> addresses(lookup.addresses, ares_freeaddrinfo);
    lookup.addresses = nullptr;
    if (lookup.status != ARES_SUCCESS || !addresses)
        failed();
    for (const ares_addrinfo_node* entry = addresses->nodes; entry; entry = entry->ai_next)
        add(entry->ai_family, entry->ai_socktype, entry->ai_protocol, entry->ai_addr, entry->ai_addrlen);
    return found;
}

void InetSocket::connect(const lang::String& host, unsigned short port, const lang::String& name,
                         Cancellation* cancellation, const AddressCheck& check) {
    char service[16];
    std::snprintf(service, sizeof service, "%d", port);
    m_name = name.length() > 0 ? name : host + ":" + service;
    m_cancellation = cancellation;
    checkCancelled();
    m_deadlineMs = deadline();
    m_deadline = nowMs() + m_deadlineMs;

    const std::vector<Address> addresses = resolve(host, service);

    closeSocket();
    const int timeoutMs = timeout();
    bool created = false;
    bool allowed = !check;
    for (const Address& entry : addresses) {
        if (check) {
            char numeric[NI_MAXHOST];
            if (getnameinfo(reinterpret_cast<const sockaddr*>(&entry.address), entry.length, numeric, sizeof numeric,
                            nullptr, 0, NI_NUMERICHOST) != 0 ||
                !check(lang::String(numeric)))
                continue;
            allowed = true;
        }
        // A socket whose connect failed need not accept a second attempt,
        // and the next entry may be of another family.
        m_socket = socket(entry.family, entry.type | SOCK_CLOEXEC, entry.protocol);
        if (m_socket < 0)
            continue;
        created = true;
        if (connectWithin(m_socket, reinterpret_cast<const sockaddr*>(&entry.address), entry.length,
                          waitLimit(timeoutMs), cancelDescriptor())) {
            m_connected = true;
            return;
        }
        closeSocket();
        checkCancelled();
    }
    if (!allowed)
        lang::throwError(lang::Exception(lang::Format("No allowed address for {0}", host)));
    if (!created)
        lang::throwError(lang::Exception(lang::Format("Failed to create sockey to {0}", host)));
    lang::throwError(lang::Exception(lang::Format("Could not connect to host {0}", host)));
}

void InetSocket::checkCancelled() const {
    if (m_cancellation && m_cancellation->cancelled())
        lang::throwError(lang::ThreadInterruptedException(lang::Format("Connection to {0} cancelled", m_name)));
}

int InetSocket::cancelDescriptor() const { return m_cancellation ? m_cancellation->descriptor() : -1; }

// The time-out, cut to what is left of the deadline; throws once it has passed.
int InetSocket::waitLimit(int timeoutMs) const {
    const long long left = m_deadline - nowMs();
    if (left <= 0)
        lang::throwError(
            lang::Exception(lang::Format("Connection to {0} took longer than {1,d} ms", m_name, m_deadlineMs)));
    return static_cast<int>(std::min<long long>(timeoutMs, left));
}

// Waits at most limit for the socket to be ready. Throws when nothing moved
// for the whole time-out; after a wait cut short by the deadline the caller's
// next waitLimit throws.
void InetSocket::waitUntilReady(short events, int limit, int timeoutMs, const char* timedOutPattern) {
    pollfd entries[2] = {{m_socket, events, 0}, {cancelDescriptor(), POLLIN, 0}};
    const int n = poll(entries, 2, limit);
    if (n < 0 && errno != EINTR)
        failTransfer("Failed to wait for {0}: {1}", errno);
    checkCancelled();
    if (n == 0 && limit == timeoutMs)
        lang::throwError(lang::Exception(lang::Format(timedOutPattern, m_name, timeoutMs)));
}

void InetSocket::failTransfer(const char* pattern, int error) const {
    char text[128];
    const char* reason = strerror_r(error, text, sizeof text);
    lang::throwError(lang::Exception(lang::Format(pattern, m_name, lang::String(reason))));
}

bool InetSocket::wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// Both transfers try first and wait with poll only when nothing can move, so
// the time-out and the deadline hold alike and the platform's own socket
// time-outs are never needed.
int InetSocket::send(const char* data, int len) {
    if (!m_connected)
        lang::throwError(lang::Exception(lang::Format("Trying to send to unconnected socket")));
    const int timeoutMs = timeout();
    for (;;) {
        checkCancelled();
        const int limit = waitLimit(timeoutMs);
        const ssize_t n = ::send(m_socket, data, len, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
            return static_cast<int>(n);
        if (!wouldBlock(errno))
            lang::throwError(lang::Exception(lang::Format("Send failed, error: {0}", double(errno))));
        waitUntilReady(POLLOUT, limit, timeoutMs, "Timed out sending to {0} after {1,d} ms");
    }
}

int InetSocket::recv(char* buf, int len) {
    if (!m_connected)
        lang::throwError(lang::Exception(lang::Format("Trying to recv from unconnected socket")));
    const int timeoutMs = timeout();
    for (;;) {
        checkCancelled();
        const int limit = waitLimit(timeoutMs);
        const ssize_t n = ::recv(m_socket, buf, len, MSG_DONTWAIT);
        if (n >= 0)
            return static_cast<int>(n);
        if (!wouldBlock(errno))
            failTransfer("Failed to receive from {0}: {1}", errno);
        waitUntilReady(POLLIN, limit, timeoutMs, "Timed out receiving from {0} after {1,d} ms");
    }
}

} // namespace net

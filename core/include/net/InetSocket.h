#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <net/Cancellation.h>

#include <functional>
#include <vector>

namespace net {

// A blocking TCP client socket. Every failure is a lang::Exception.
// Used by one thread at a time.
class InetSocket : public lang::Object {
public:
    InetSocket();
    ~InetSocket() override;

    // Asked with each resolved address (numeric, as "127.0.0.1" or "::1")
    // just before the socket connects to it; false skips the address. The
    // address checked is the one connected to.
    typedef std::function<bool(const lang::String& address)> AddressCheck;

    InetSocket(const InetSocket&) = delete;
    InetSocket& operator=(const InetSocket&) = delete;

    // Looks host up, waiting at most timeout() for the lookup, then tries
    // each of its addresses with a fresh socket, waiting at most timeout()
    // for each, and starts the connection's deadline(). Transfer
    // failures name the connection as name, or as "host:port" when name is
    // empty. Throws "Failed to resolve address for {0}", "Failed to create
    // sockey to {0}" or "Could not connect to host {0}". With a cancellation,
    // the lookup, connecting and every transfer end once it is cancelled (see
    // net::Cancellation); the socket holds it until it goes. With a check,
    // only the addresses it allows are tried; throws "No allowed address for
    // {0}" when it allows none.
    void connect(const lang::String& host, unsigned short port, const lang::String& name = lang::String(),
                 Cancellation* cancellation = nullptr, const AddressCheck& check = AddressCheck());

    // One transfer each, of at least one byte unless the peer has closed
    // (recv returns 0). Throws when nothing moves within timeout(), when the
    // connection has lasted deadline(), or for the platform's failures, with
    // the reason in words. A peer that has gone makes send throw instead of
    // raising a signal.
    int send(const char* data, int len);
    int recv(char* buf, int len);

    // How long connecting and each transfer may wait, in milliseconds: 10000
    // unless set; throws for less than 1. Read when a socket connects and at
    // each transfer. Any thread may call it.
    static void setTimeout(int milliseconds);
    static int timeout();

    // How long one connection may last in all, from the start of connect, in
    // milliseconds: 60000 unless set; throws for less than 1. A peer that
    // trickles bytes cannot hold a download past it. Read when a socket
    // connects. Any thread may call it.
    static void setDeadline(int milliseconds);
    static int deadline();

    // The name servers lookups ask: those of the system's resolver settings
    // when empty (the default), else a list of "address[:port]" separated by
    // commas, for tests that bring their own. Any thread may call it.
    static void setNameServers(const lang::String& servers);

private:
    int m_socket;
    bool m_connected;
    lang::String m_name;
    // On the monotonic clock, in milliseconds.
    long long m_deadline;
    int m_deadlineMs;
    lang::Ptr<Cancellation> m_cancellation;

    struct Address;
    std::vector<Address> resolve(const lang::String& host, const char* service);
    void closeSocket();
    void checkCancelled() const;
    int cancelDescriptor() const;
    int waitLimit(int timeoutMs) const;
    void waitUntilReady(short events, int limit, int timeoutMs, const char* timedOutPattern);
    [[noreturn]] void failTransfer(const char* pattern, int error) const;
    static bool wouldBlock(int error);
};

} // namespace net

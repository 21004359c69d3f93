#pragma once

#include <lang/Object.h>
#include <lang/String.h>

namespace net {

// A blocking TCP client socket. Every failure is a lang::Exception.
// Used by one thread at a time.
class InetSocket : public lang::Object {
public:
    InetSocket();
    ~InetSocket() override;

    InetSocket(const InetSocket&) = delete;
    InetSocket& operator=(const InetSocket&) = delete;

    // Tries each resolved address of host with a fresh socket, waiting at
    // most timeout() for each. Throws "Failed to resolve address for {0}",
    // "Failed to create sockey to {0}" or "Could not connect to host {0}".
    void connect(const lang::String& host, unsigned short port);

    // One platform call each; a call that makes no progress within timeout()
    // fails. recv returns 0 once the peer has closed. A peer that has gone
    // makes send throw instead of raising a signal.
    int send(const char* data, int len);
    int recv(char* buf, int len);

    // How long connecting and each transfer may wait, in milliseconds (more
    // than 0; 10000 unless set); read when a socket connects. Any thread may call it.
    static void setTimeout(int milliseconds);
    static int timeout();

private:
    int m_socket;
    bool m_connected;

    void closeSocket();
};

} // namespace net

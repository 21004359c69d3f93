#pragma once

#include <lang/Object.h>
#include <lang/String.h>
#include <net/InetSocket.h>

namespace net {

// One TCP connection, made by the constructor and closed by the destructor.
// The socket's exceptions pass through every call.
class InetStream : public lang::Object {
public:
    // name: what transfer failures call the connection ("host:port" when
    // empty); cancellation, when given, ends its waits (net::InetSocket::connect).
    InetStream(const lang::String& host, unsigned short port, const lang::String& name = lang::String(),
               Cancellation* cancellation = nullptr,
               const InetSocket::AddressCheck& check = InetSocket::AddressCheck());

    // Sends all len bytes; returns the count sent.
    int send(const char* data, int len);
    // Waits for len bytes; returns fewer only when the peer has closed.
    int recv(char* buf, int len);
    // One receive: whatever has arrived, at most len bytes; 0 when the peer
    // has closed.
    int recvSome(char* buf, int len);

private:
    InetSocket m_socket;
};

} // namespace net

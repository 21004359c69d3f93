/*
 * Wraps an InetSocket that the constructor connects; send and recv repeat the socket's call until
 * len bytes have moved or a call moves none, while recvSome makes a single call.
 */
#include <net/InetStream.h>

namespace net {

InetStream::InetStream(const lang::String& host, unsigned short port, const lang::String& name,
                       Cancellation* cancellation, const InetSocket::AddressCheck& check) {
    m_socket.connect(host, port, name, cancellation, check);
}

int InetStream::send(const char* data, int len) {
    int total = 0;
    int n;
    do {
        n = m_socket.send(data + total, len - total);
        total += n;
    } while (n > 0 && total < len);
    return total;
}

int InetStream::recv(char* buf, int len) {
    int total = 0;
    int n;
    do {
        n = m_socket.recv(buf + total, len - total);
        total += n;
    } while (n > 0 && total < len);
    return total;
}

int InetStream::recvSome(char* buf, int len) { return m_socket.recv(buf, len); }

} // namespace net

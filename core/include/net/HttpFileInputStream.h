#pragma once

#include <io/InputStream.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <net/InetSocket.h>

#include <memory>

namespace net {

class Cancellation;
class HttpReply;
class InetStream;

// One file fetched over plain HTTP/1.1 ("http://" or no scheme; a port in the
// URL is honoured, 80 otherwise; no IPv6 address in brackets). The constructor connects, sends the request
// and reads the reply up to the body; reads then deliver the body. Every
// failure is a lang::Exception naming the URL: a refused URL, the socket's
// failures (its time-out and deadline included, see net::InetSocket), a status
// outside 2xx, a malformed reply, a body cut short or longer than bodyLimit().
// Made, read and destroyed on one thread.
class HttpFileInputStream : public io::InputStream {
public:
    explicit HttpFileInputStream(const lang::String& url);
    // With a body limit of its own in place of bodyLimit() (throws for less
    // than 0), and, when cancellation is given, waits that end once it is
    // cancelled (lang::ThreadInterruptedException, see net::Cancellation).
    HttpFileInputStream(const lang::String& url, int limit, Cancellation* cancellation);
    // The same, connecting only to the addresses check allows (see
    // net::InetSocket::connect), and with takeRedirect handing a redirect
    // back through redirect() instead of failing. Following it is the
    // caller's choice.
    HttpFileInputStream(const lang::String& url, int limit, Cancellation* cancellation,
                        const InetSocket::AddressCheck& check, bool takeRedirect);
    ~HttpFileInputStream() override;

    // Waits for size body bytes; returns fewer only at the end of the body.
    // Throws "Unexpected end of body from {0}" when the server closes before
    // the Content-Length, and "Body longer than {1} bytes from {0}" when a
    // body without one passes the limit.
    int read(void* data, int size) override;
    // Does nothing: the stream cannot be rewound.
    bool seek(int offset, io::InputStream::SeekMode mode) override;
    // The body's length as the header gives it (decoded, for a chunked body),
    // 0 when unknown; reads do not count it down.
    int available() const override;
    lang::String toString() const override;
    // The reply's Content-Type field as given, empty without one.
    const lang::String& contentType() const;
    // The Location field of a redirect taken, as given (perhaps relative);
    // empty when the reply is none. Its body reads as empty.
    const lang::String& redirect() const;

    // The largest body a stream accepts, in bytes: 4 MiB unless set; throws
    // for less than 0. A Content-Length or chunk sizes above it fail in the
    // constructor, before anything is stored. Read when a stream is made
    // without a limit of its own. Any thread may call it.
    static void setBodyLimit(int bytes);
    static int bodyLimit();

    // Throws for a URL with a scheme other than http or with bytes that could
    // split or bend the request line (controls, spaces).
    static void checkUrl(const lang::String& url);
    // The host ends at the first ':' or '/'. parseHost and parsePort throw
    // "Unsupported IPv6 address in url {0}" for a host in brackets.
    static lang::String parseHost(const lang::String& url);
    // Throws "Missing filename in url {0}" when no '/' follows the host.
    static lang::String parsePath(const lang::String& url);
    // Throws "Invalid port in url {0}" for a port that is not 1 to 65535.
    static unsigned short parsePort(const lang::String& url);

private:
    lang::Ptr<InetStream> m_connection;
    std::unique_ptr<HttpReply> m_reply;
};

} // namespace net

#pragma once

#include <lang/String.h>

#include <functional>
#include <string>

namespace net {

// One HTTP/1.1 reply read from a byte source: the status line and the header
// fields, then the body. A chunked body is decoded whole while the reply is
// read, so its length is known up front. Every fault of the reply is a
// lang::Exception that names the URL.
class HttpReply {
public:
    // One transfer of at most len bytes into buf; 0 at the end of the reply.
    typedef std::function<int(char* buf, int len)> Receive;

    // The header (status line and fields), each chunk-size line and the
    // trailer may each take at most this many bytes.
    static const int MAX_HEADER = 64 * 1024;

    // Reads up to the body; throws for a malformed or truncated header, a
    // status outside 2xx, a bad Content-Length, a bad chunked body, or a body
    // that would pass bodyLimit bytes (known from the header or the chunk sizes).
    // With takeRedirect, a redirect (301, 302, 303, 307 or 308) with a
    // Location field is no failure: location() gives it, and its body is
    // left unread (empty).
    HttpReply(const Receive& receive, const lang::String& url, int bodyLimit, bool takeRedirect = false);

    HttpReply(const HttpReply&) = delete;
    HttpReply& operator=(const HttpReply&) = delete;

    // Up to size body bytes; fewer only at the end of the body, which is the
    // Content-Length when one was given and the end of the reply otherwise.
    // Throws when the reply ends before the Content-Length, and when a body
    // without one passes the limit.
    int read(void* data, int size);

    // The length the header gives, the decoded length of a chunked body, or
    // 0 when neither is known. Reads do not count it down.
    int available() const { return m_length; }
    // The Content-Type field as given (the last one), empty without one.
    const lang::String& contentType() const { return m_contentType; }
    // A redirect's Location field as given; empty for a reply that is none.
    const lang::String& location() const { return m_location; }

    // Outside text for a message: bytes outside printable ASCII as "\xNN".
    static lang::String printable(const char* text, int length);

private:
    static const int BUFFER_SIZE = 16 * 1024;

    Receive m_receive;
    lang::String m_url;
    char m_buffer[BUFFER_SIZE];
    int m_pos;
    int m_end;
    int m_length;
    int m_limit;
    // Body bytes still to come from the connection, -1 when the end is the close.
    int m_left;
    // Body bytes delivered so far when the end is the close.
    long long m_unframedRead;
    bool m_chunked;
    std::string m_decoded;
    int m_decodedPos;
    lang::String m_contentType;
    bool m_takeRedirect;
    lang::String m_location;

    bool fill();
    void readLine(std::string& line, int& budget);
    void readHeader();
    void readChunkedBody();
    [[noreturn]] void fail(const char* pattern) const;
    [[noreturn]] void fail(const char* pattern, const std::string& detail) const;
    [[noreturn]] void failTooLong() const;
};

} // namespace net

/*
 * Reads a file over plain HTTP. The constructor checks the URL, splits out host, port and path,
 * opens an InetStream and sends one GET request with Connection: close. It then hands reading of
 * the reply to HttpReply through a lambda over the connection. read, available, contentType and
 * redirect all delegate to that reply, and seek always fails. A process-wide body limit supplies
 * the limit for the one-argument constructor, which reads it when it runs.
 */
#include <net/HttpFileInputStream.h>

#include "HttpReply.h"

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <net/InetStream.h>

#include <atomic>
#include <cstdio>

namespace net {

namespace {

const unsigned short HTTP_PORT = 80;

// This is atomic so that setBodyLimit and constructors on other threads can use it without a lock.
std::atomic<int> s_bodyLimit(4 << 20);

lang::String substring(const lang::String& text, int start, int end) {
    lang::String part;
    part.assign(text, start, static_cast<unsigned>(end - start));
    return part;
}

// The host starts behind "://", or at the start when there is none.
int hostStart(const lang::String& url) {
    int scheme = url.indexOf("://", 0);
    return scheme < 0 ? 0 : scheme + 3;
}

// Where the host ends: at the first ':' or '/' behind its start. An IPv6
// address, in brackets, holds ':' itself: it is refused by name rather than
// read as a host cut short.
int hostEnd(const lang::String& url) {
    int start = hostStart(url);
    if (start < url.length() && url[start] == '[')
        lang::throwError(lang::Exception(lang::Format("Unsupported IPv6 address in url {0}", url)));
    int colon = url.indexOf(":", start);
    int slash = url.indexOf("/", start);
    if (colon < 0)
        return slash < 0 ? url.length() : slash;
    return slash < 0 || colon < slash ? colon : slash;
}

int checkedBodyLimit(int bytes) {
    if (bytes < 0)
        lang::throwError(lang::Exception(lang::Format("Invalid body limit {0,d} bytes", bytes)));
    return bytes;
}

} // namespace

void HttpFileInputStream::setBodyLimit(int bytes) { s_bodyLimit = checkedBodyLimit(bytes); }

int HttpFileInputStream::bodyLimit() { return s_bodyLimit; }

// The URL comes from a server's reply.
void HttpFileInputStream::checkUrl(const lang::String& url) {
    for (int i = 0; i < url.length(); ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        // Space, control bytes and DEL are refused, so none of them can reach the request that is
        // built from the URL.
        if (c <= ' ' || c == 0x7f)
            lang::throwError(lang::Exception(
                lang::Format("Invalid character in url {0}", HttpReply::printable(url.c_str(), url.length()))));
    }
    int scheme = url.indexOf("://", 0);
    if (scheme >= 0 && substring(url, 0, scheme).toUpperCase() != lang::String("HTTP"))
        lang::throwError(lang::Exception(lang::Format("Unsupported protocol in url {0}", url)));
}

lang::String HttpFileInputStream::parseHost(const lang::String& url) {
    return substring(url, hostStart(url), hostEnd(url));
}

lang::String HttpFileInputStream::parsePath(const lang::String& url) {
    int slash = url.indexOf("/", hostStart(url));
    if (slash < 0)
        lang::throwError(lang::Exception(lang::Format("Missing filename in url {0}", url)));
    return substring(url, slash, url.length());
}

unsigned short HttpFileInputStream::parsePort(const lang::String& url) {
    int end = hostEnd(url);
    if (end >= url.length() || url[end] != ':')
        return HTTP_PORT;
    int slash = url.indexOf("/", end);
    if (slash < 0)
        slash = url.length();
    long port = 0;
    // The port needs at least one character between ':' and the next '/' or the end. Every one
    // must be a digit, and the value must be from 1 to 65535. The running check stops as soon as
    // the value passes 65535, so long digit runs can't overflow.
    bool valid = end + 1 < slash;
    for (int i = end + 1; i < slash && valid; ++i) {
        char c = url[i];
        valid = c >= '0' && c <= '9' && (port = port * 10 + (c - '0')) <= 65535;
    }
    if (!valid || port == 0)
        lang::throwError(lang::Exception(lang::Format("Invalid port in url {0}", url)));
    return static_cast<unsigned short>(port);
}

HttpFileInputStream::HttpFileInputStream(const lang::String& url) : HttpFileInputStream(url, bodyLimit(), nullptr) {}

HttpFileInputStream::HttpFileInputStream(const lang::String& url, int limit, Cancellation* cancellation)
    : HttpFileInputStream(url, limit, cancellation, InetSocket::AddressCheck(), false) {}

HttpFileInputStream::HttpFileInputStream(const lang::String& url, int limit, Cancellation* cancellation,
                                         const InetSocket::AddressCheck& check, bool takeRedirect) {
    // A negative limit is refused before any connection is made.
    checkedBodyLimit(limit);
    checkUrl(url);
    lang::String host = parseHost(url);
    unsigned short port = parsePort(url);
    m_connection = new InetStream(host, port, url, cancellation, check);
    lang::String path = parsePath(url);

    lang::String hostField = host;
    // The Host field names the port only when it isn't 80. ":65535" plus its terminator fits in
    // text.
    if (port != HTTP_PORT) {
        char text[8];
        std::snprintf(text, sizeof text, ":%d", port);
        hostField += text;
    }
    lang::String request = lang::String("GET ") + path + " HTTP/1.1\r\nHost: " + hostField +
                           "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    m_connection->send(request.c_str(), request.length());

    InetStream* connection = m_connection;
    // The reply pulls bytes through the raw connection pointer, so the connection must outlive the
    // reply.
    m_reply.reset(new HttpReply([connection](char* buf, int len) { return connection->recvSome(buf, len); }, url, limit,
                                takeRedirect));
}

HttpFileInputStream::~HttpFileInputStream() {}

int HttpFileInputStream::read(void* data, int size) { return m_reply->read(data, size); }

// The stream is forward-only, so every seek request fails.
bool HttpFileInputStream::seek(int, io::InputStream::SeekMode) { return false; }

int HttpFileInputStream::available() const { return m_reply->available(); }

const lang::String& HttpFileInputStream::contentType() const { return m_reply->contentType(); }

const lang::String& HttpFileInputStream::redirect() const { return m_reply->location(); }

// Returns an empty string rather than a description of the stream.
lang::String HttpFileInputStream::toString() const { return lang::String(); }

} // namespace net

/*
 * Drives HttpFileInputStream against LoopbackHttpServer, which serves the replies pushed to it in
 * turn and records each request it receives. URL splitting is checked through the static parsers.
 * A fetch starts in the constructor, which sends the request and takes in the reply header, so
 * header faults and chunk faults surface there, while a body that is cut short or held open
 * surfaces in read. The time-out, the deadline and the body limit are process-wide statics. A test
 * may change them because TearDown puts back the defaults that the final test checks.
 */
#include "support/ThrownMessage.h"

#include <lang/Ptr.h>
#include <lang/ThreadInterruptedException.h>
#include <net/Cancellation.h>
#include <net/HttpFileInputStream.h>
#include <net/InetSocket.h>

#include "support/LoopbackHttpServer.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::LoopbackHttpServer;

class HttpTest : public ::testing::Test {
protected:
    // Sets 2 s per wait so that a stalled test ends soon; tests that need less set their own.
    void SetUp() override { net::InetSocket::setTimeout(2000); }
    // Restores every static a test may change; HttpLimits expects exactly these values.
    void TearDown() override {
        net::InetSocket::setTimeout(10000);
        net::InetSocket::setDeadline(60000);
        net::HttpFileInputStream::setBodyLimit(4 << 20);
    }

    LoopbackHttpServer m_server;
};

// Reads the way the level download does: available() + 1 bytes, then on to the end.
std::string readAll(net::HttpFileInputStream& stream) {
    // One byte more than available() asks read for more than the body announced, so the loop ends
    // only on a read of 0. When no length is announced, available() is 0 and the body arrives one
    // byte per read.
    std::vector<char> buffer(stream.available() + 1);
    std::string body;
    for (int n; (n = stream.read(buffer.data(), static_cast<int>(buffer.size()))) > 0;)
        body.append(buffer.data(), n);
    return body;
}

struct UrlRow {
    const char* name;
    const char* url;
    const char* host;
    const char* path;
    unsigned short port;
};

void PrintTo(const UrlRow& row, std::ostream* out) { *out << row.url; }

class UrlTest : public ::testing::TestWithParam<UrlRow> {};

// The port is 80 when none is given. A colon in the query is not taken as a port, and the scheme
// may be absent or upper case.
TEST_P(UrlTest, SplitsHostPathAndPort) {
    const UrlRow& row = GetParam();
    EXPECT_STREQ(net::HttpFileInputStream::parseHost(row.url).c_str(), row.host);
    EXPECT_STREQ(net::HttpFileInputStream::parsePath(row.url).c_str(), row.path);
    EXPECT_EQ(net::HttpFileInputStream::parsePort(row.url), row.port);
}

INSTANTIATE_TEST_SUITE_P(Urls, UrlTest,
                         ::testing::Values(UrlRow{"ColonInTheQuery", "http://levels.example/get?date=1&x=a:b",
                                                  "levels.example", "/get?date=1&x=a:b", 80},
                                           UrlRow{"NoScheme", "levels.example/day/1.lua", "levels.example",
                                                  "/day/1.lua", 80},
                                           UrlRow{"Port", "http://127.0.0.1:8080/a", "127.0.0.1", "/a", 8080},
                                           UrlRow{"UpperCaseSchemeHighestPort", "HTTP://h:65535/", "h", "/", 65535}),
                         testsupport::RowName());

TEST_F(HttpTest, SendsTheExactRequest) {
    m_server.push(LoopbackHttpServer::ok("hello"));
    net::HttpFileInputStream stream(m_server.url("/levels/get?date=20101224&version=1.1.1").c_str());

    // The constructor has already sent the request, byte for byte, with the port in the Host
    // field.
    EXPECT_EQ(m_server.request(0), "GET /levels/get?date=20101224&version=1.1.1 HTTP/1.1\r\n"
                                   "Host: 127.0.0.1:" +
                                       std::to_string(m_server.port()) +
                                       "\r\n"
                                       "Accept: */*\r\n"
                                       "Connection: close\r\n\r\n");
    // The stream cannot seek, and it names itself with an empty string.
    EXPECT_FALSE(stream.seek(0, io::InputStream::SEEKMODE_BEGIN));
    EXPECT_STREQ(stream.toString().c_str(), "");
}

TEST_F(HttpTest, ReadStopsAtTheEndOfTheBody) {
    m_server.push(LoopbackHttpServer::whole("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"));
    net::HttpFileInputStream stream(m_server.url("/f").c_str());
    char buffer[6] = {};

    // available() is known before any read, because the constructor has taken in the header.
    EXPECT_EQ(stream.available(), 5);
    EXPECT_EQ(stream.read(buffer, 6), 5);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(stream.read(buffer, 6), 0);
    // available() stays at the announced length after the body is read; it is not the count still
    // unread.
    EXPECT_EQ(stream.available(), 5);
}

TEST_F(HttpTest, ContentTypeIsTheFieldAsGivenOrEmpty) {
    m_server.push(LoopbackHttpServer::whole("HTTP/1.1 200 OK\r\ncontent-TYPE:  text/html; charset=utf-8 \r\n"
                                            "Content-Length: 0\r\n\r\n"));
    m_server.push(LoopbackHttpServer::ok(""));
    // Field names match in any case, and the value loses the spaces around it. The second reply
    // has no Content-Type, so it gives an empty string.
    EXPECT_STREQ(net::HttpFileInputStream(m_server.url("/f").c_str()).contentType().c_str(),
                 "text/html; charset=utf-8");
    EXPECT_STREQ(net::HttpFileInputStream(m_server.url("/f").c_str()).contentType().c_str(), "");
}

struct ReplyRow {
    const char* name;
    LoopbackHttpServer::Reply reply;
    int available;
    std::string body;
};

std::string header(const std::string& fields) { return "HTTP/1.1 200 OK\r\n" + fields + "\r\n"; }

// A header of exactly size bytes, blank line included, and a body of "ok".
std::string headerOfSize(size_t size) {
    // The fixed parts take 46 + 4 = 50 bytes, so the filler is size - 50, for example 65,486 f's
    // at the 64 KiB cap.
    const std::string start = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Filler: ";
    const std::string end = "\r\n\r\n";
    return start + std::string(size - start.size() - end.size(), 'f') + end + "ok";
}

const int MAX_HEADER = 64 * 1024;

void PrintTo(const ReplyRow& row, std::ostream* out) { *out << row.name; }

class GoodReplyTest : public HttpTest, public ::testing::WithParamInterface<ReplyRow> {};

TEST_P(GoodReplyTest, DeliversTheBody) {
    m_server.push(GetParam().reply);
    net::HttpFileInputStream stream(m_server.url("/f").c_str());

    // With chunked coding, available() is the sum of the chunks (11 in the Chunked row) and any
    // Content-Length is ignored. Without a length, available() is 0.
    EXPECT_EQ(stream.available(), GetParam().available);
    EXPECT_EQ(readAll(stream), GetParam().body);
}

// The rows cover replies split one byte per segment, field names and "chunked" in any case, chunk
// extensions and trailers, hex sizes in either case (1a = 1A = 26), the same length given twice,
// bytes past the length being dropped, bare line feeds, and a header of exactly the cap.
INSTANTIATE_TEST_SUITE_P(
    Replies, GoodReplyTest,
    ::testing::Values(
        ReplyRow{"OneBytePerSegment",
                 LoopbackHttpServer::bytewise(header("Server: t\r\nContent-Length: 5\r\n") + "hello"), 5, "hello"},
        ReplyRow{"LowerCaseFields", LoopbackHttpServer::whole(header("content-length:  5 \r\n") + "hello"), 5, "hello"},
        ReplyRow{"NoLengthReadsToTheClose", LoopbackHttpServer::whole(header("") + "to the end"), 0, "to the end"},
        ReplyRow{"SameLengthTwice",
                 LoopbackHttpServer::whole(header("Content-Length: 5\r\ncontent-length: 5\r\n") + "hello"), 5, "hello"},
        ReplyRow{"BytesBeyondTheLengthAreLeft", LoopbackHttpServer::whole(header("Content-Length: 3\r\n") + "abcdef"),
                 3, "abc"},
        ReplyRow{"Chunked",
                 LoopbackHttpServer::whole(header("Transfer-Encoding: chunked\r\nContent-Length: 99\r\n") +
                                           "5\r\nhello\r\n6;name=value\r\n world\r\n0\r\nTrailer: x\r\n\r\n"),
                 11, "hello world"},
        ReplyRow{"ChunkedOneBytePerSegment",
                 LoopbackHttpServer::bytewise(header("transfer-encoding: Chunked\r\n") + "3\r\nabc\r\n0\r\n\r\n"), 3,
                 "abc"},
        ReplyRow{"BareLineFeeds", LoopbackHttpServer::whole("HTTP/1.0 204\nContent-Length: 0\n\n"), 0, ""},
        ReplyRow{"HexChunkSizes",
                 LoopbackHttpServer::whole(header("Transfer-Encoding: chunked\r\n") + "1a\r\n" + std::string(26, 'a') +
                                           "\r\n1A\r\n" + std::string(26, 'b') + "\r\n0\r\n\r\n"),
                 52, std::string(26, 'a') + std::string(26, 'b')},
        ReplyRow{"HeaderOfExactlyTheCap", LoopbackHttpServer::whole(headerOfSize(MAX_HEADER)), 2, "ok"}),
    testsupport::RowName());

struct BadReplyRow {
    const char* name;
    LoopbackHttpServer::Reply reply;
    // The message, with {url} for the requested URL.
    std::string message;
};

void PrintTo(const BadReplyRow& row, std::ostream* out) { *out << row.name; }

class BadReplyTest : public HttpTest, public ::testing::WithParamInterface<BadReplyRow> {};

TEST_P(BadReplyTest, IsRefused) {
    m_server.push(GetParam().reply);
    std::string url = m_server.url("/f");
    std::string expected = GetParam().message;
    // 5 is the length of "{url}", which every expected message contains.
    expected.replace(expected.find("{url}"), 5, url);

    EXPECT_EQ(thrownMessage([&] { net::HttpFileInputStream stream(url.c_str()); }), expected);
}

// 2147483648 = 2^31 is refused as a length. 2147483647 and the chunk size 0x80000000 pass as
// numbers but exceed the 4 MiB default limit. A chunk declared as 0xffff bytes with only 5 sent
// fails inside the constructor. Control bytes are shown in messages as \xHH.
INSTANTIATE_TEST_SUITE_P(
    Replies, BadReplyTest,
    ::testing::Values(
        BadReplyRow{"NotFound", LoopbackHttpServer::whole("HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!"),
                    "HTTP status 404 from {url}"},
        BadReplyRow{"NegativeLength", LoopbackHttpServer::whole(header("Content-Length: -5\r\n")),
                    "Invalid Content-Length -5 from {url}"},
        BadReplyRow{"HugeLength", LoopbackHttpServer::whole(header("Content-Length: 2147483648\r\n")),
                    "Invalid Content-Length 2147483648 from {url}"},
        BadReplyRow{
            "ConflictingLengths",
            LoopbackHttpServer::whole(header("Content-Length: 1200\r\nContent-Length: 5\r\n") + std::string(1200, 'x')),
            "Conflicting Content-Length from {url}"},
        BadReplyRow{"EmptyLength", LoopbackHttpServer::whole(header("Content-Length: \r\n") + "hello"),
                    "Invalid Content-Length  from {url}"},
        BadReplyRow{"LengthNotANumber", LoopbackHttpServer::whole(header("Content-Length: 12ab\r\n")),
                    "Invalid Content-Length 12ab from {url}"},
        BadReplyRow{"HeaderOneByteOverTheCap", LoopbackHttpServer::whole(headerOfSize(MAX_HEADER + 1)),
                    "Reply header too long from {url}"},
        BadReplyRow{"HugeHeader", LoopbackHttpServer::whole(header("X-Filler: " + std::string(1 << 20, 'a') + "\r\n")),
                    "Reply header too long from {url}"},
        BadReplyRow{"ClosedInTheHeader", LoopbackHttpServer::whole("HTTP/1.1 200 OK\r\nContent-Len"),
                    "Unexpected end of reply from {url}"},
        BadReplyRow{"ControlBytesInTheStatusLine", LoopbackHttpServer::whole("HTTP/1.1 \x1b[2J200\x7f OK\r\n\r\n"),
                    "Malformed status line HTTP/1.1 \\x1B[2J200\\x7F OK from {url}"},
        BadReplyRow{"NoStatusLine", LoopbackHttpServer::whole("Content-Length: 5\r\n\r\nhello"),
                    "Malformed status line Content-Length: 5 from {url}"},
        BadReplyRow{"FieldWithoutColon", LoopbackHttpServer::whole(header("Content-Length 5\r\n")),
                    "Malformed header field Content-Length 5 from {url}"},
        BadReplyRow{"BadChunkSize",
                    LoopbackHttpServer::whole(header("Transfer-Encoding: chunked\r\n") + "x5\r\nhello\r\n0\r\n\r\n"),
                    "Malformed chunk size x5 from {url}"},
        BadReplyRow{"ChunkLongerThanSent",
                    LoopbackHttpServer::whole(header("Transfer-Encoding: chunked\r\n") + "ffff\r\nhello"),
                    "Unexpected end of reply from {url}"},
        BadReplyRow{"ChunkSizeBeyondInt",
                    LoopbackHttpServer::whole(header("Transfer-Encoding: chunked\r\n") + "80000000\r\n"),
                    "Body longer than 4194304 bytes from {url}"},
        BadReplyRow{"LengthAboveTheDefaultLimit", LoopbackHttpServer::whole(header("Content-Length: 2147483647\r\n")),
                    "Body longer than 4194304 bytes from {url}"},
        BadReplyRow{"UnknownCoding", LoopbackHttpServer::whole(header("Transfer-Encoding: gzip\r\n")),
                    "Unsupported transfer coding gzip from {url}"}),
    testsupport::RowName());

TEST_F(HttpTest, UrlWithoutPathFailsAfterConnecting) {
    std::string url = m_server.url("");
    // A URL with no path is refused, and the server's first recorded request is empty.
    EXPECT_EQ(thrownMessage([&] { net::HttpFileInputStream stream(url.c_str()); }), "Missing filename in url " + url);
    EXPECT_EQ(m_server.request(0), "");
}

// These come before any connection: the port given is never listened on.
TEST_F(HttpTest, RefusedUrlsAreNeverFetched) {
    const std::string host = "127.0.0.1:" + std::to_string(m_server.port());
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"https://" + host + "/f", "Unsupported protocol in url "},
        {"ftp://" + host + "/f", "Unsupported protocol in url "},
        {"http://" + host + "/a b", "Invalid character in url "},
        {"http://" + host + "/f\r\nX-Injected: 1\x1b", "Invalid character in url "},
        {"http://127.0.0.1:0/f", "Invalid port in url "},
        {"http://127.0.0.1:65536/f", "Invalid port in url "},
        {"http://127.0.0.1:8o/f", "Invalid port in url "},
        {"http://127.0.0.1:/f", "Invalid port in url "},
        {"http://[::1]:" + std::to_string(m_server.port()) + "/f", "Unsupported IPv6 address in url "},
        {"http://[::1]/f", "Unsupported IPv6 address in url "},
    };
    // Control bytes are shown escaped.
    auto shown = [](std::string url) {
        // Each CR, LF and ESC becomes \x followed by two upper-case hex digits, as the stream
        // shows them.
        for (auto escape : {std::make_pair("\r", "\\x0D"), {"\n", "\\x0A"}, {"\x1b", "\\x1B"}})
            for (size_t at; (at = url.find(escape.first)) != std::string::npos;)
                url.replace(at, 1, escape.second);
        return url;
    };
    // Port 0, port 65536, a letter in the port and an empty port are each refused, as is a
    // bracketed IPv6 host with or without a port.
    for (const auto& row : rows)
        EXPECT_EQ(thrownMessage([&] { net::HttpFileInputStream stream(row.first.c_str()); }),
                  row.second + shown(row.first));
    // The server's first recorded request belongs to this fetch, so none of the refused URLs
    // reached it.
    m_server.push(LoopbackHttpServer::ok("first"));
    net::HttpFileInputStream stream(m_server.url("/f").c_str());
    EXPECT_EQ(m_server.request(0).substr(0, 7), "GET /f ");
}

TEST_F(HttpTest, ServerHoldingTheConnectionOpenTimesOut) {
    // With no Content-Length and a held connection, the read waits for a close that never comes;
    // 200 ms bounds each wait.
    net::InetSocket::setTimeout(200);
    LoopbackHttpServer::Reply reply = LoopbackHttpServer::whole(header("") + "partial");
    reply.holdOpen = true;
    m_server.push(reply);
    net::HttpFileInputStream stream(m_server.url("/f").c_str());
    char buffer[64];

    EXPECT_EQ(thrownMessage([&] { stream.read(buffer, sizeof buffer); }),
              "Timed out receiving from " + m_server.url("/f") + " after 200 ms");
}

TEST_F(HttpTest, BodyCutShortThrows) {
    m_server.push(LoopbackHttpServer::whole(header("Content-Length: 100\r\n") + "0123456789"));
    const std::string url = m_server.url("/f");
    net::HttpFileInputStream stream(url.c_str());
    char buffer[100];

    // Four of the ten bytes sent are returned. The next read meets the close 90 bytes short of the
    // announced length and throws.
    EXPECT_EQ(stream.read(buffer, 4), 4);
    EXPECT_EQ(thrownMessage([&] { stream.read(buffer, sizeof buffer); }), "Unexpected end of body from " + url);
}

TEST_F(HttpTest, ResetConnectionIsNamedInWords) {
    LoopbackHttpServer::Reply reply = LoopbackHttpServer::whole(header("Content-Length: 100\r\n") + "0123456789");
    // The server resets the connection instead of closing it, so the receive fails with the
    // system's text for a reset.
    reply.reset = true;
    m_server.push(reply);
    const std::string url = m_server.url("/f");
    char buffer[100];

    // The reset may overtake the header, so the constructor may be the one to see it.
    EXPECT_EQ(thrownMessage([&] {
                  net::HttpFileInputStream stream(url.c_str());
                  stream.read(buffer, sizeof buffer);
              }),
              "Failed to receive from " + url + ": Connection reset by peer");
}

// Each byte comes well within the time-out, but the whole takes seconds.
TEST_F(HttpTest, TricklingServerMeetsTheDeadline) {
    net::InetSocket::setDeadline(300);
    // The 69-byte header arrives a byte every 50 ms, about 3.45 s in all. No single wait nears the
    // 2 s time-out, but the 300 ms deadline for the whole connection is passed.
    LoopbackHttpServer::Reply reply = LoopbackHttpServer::bytewise(header("X-Slow: " + std::string(40, 's') + "\r\n"));
    reply.pauseMs = 50;
    m_server.push(reply);
    const std::string url = m_server.url("/f");

    EXPECT_EQ(thrownMessage([&] { net::HttpFileInputStream stream(url.c_str()); }),
              "Connection to " + url + " took longer than 300 ms");
}

struct LimitRow {
    const char* name;
    LoopbackHttpServer::Reply reply;
    // The body, or the message with {url} for the requested URL.
    std::string body;
    std::string message;
};

void PrintTo(const LimitRow& row, std::ostream* out) { *out << row.name; }

// open returns a new stream that the unique_ptr owns, so the stream is destroyed even when reading
// throws. A lang::Exception's message is kept, and an empty expected message means the row must
// succeed.
class BodyLimitTest : public HttpTest, public ::testing::WithParamInterface<LimitRow> {
protected:
    // Fetches the row's reply through a stream that open makes on the URL.
    template <class Open>
    void expectRow(Open open) {
        m_server.push(GetParam().reply);
        std::string url = m_server.url("/f");
        std::string expected = GetParam().message;
        if (!expected.empty())
            expected.replace(expected.find("{url}"), 5, url);
        std::string body;
        std::string message;

        try {
            std::unique_ptr<net::HttpFileInputStream> stream(open(url));
            body = readAll(*stream);
        } catch (const lang::Exception& e) {
            message = e.getMessage().format().c_str();
        }
        // Both are compared, so a refused row must also deliver no body.
        EXPECT_EQ(message, expected);
        EXPECT_EQ(body, GetParam().body);
    }
};

TEST_P(BodyLimitTest, TenBytes) {
    net::HttpFileInputStream::setBodyLimit(10);
    expectRow([](const std::string& url) { return new net::HttpFileInputStream(url.c_str()); });
}

// The process-wide limit of 0 must not touch a stream's own.
TEST_P(BodyLimitTest, TenBytesOfTheStreamsOwn) {
    // 0 is an accepted process-wide limit; this stream uses its own limit of 10 and no
    // cancellation.
    net::HttpFileInputStream::setBodyLimit(0);
    expectRow([](const std::string& url) { return new net::HttpFileInputStream(url.c_str(), 10, nullptr); });
}

LoopbackHttpServer::Reply heldOpen(const std::string& bytes) {
    LoopbackHttpServer::Reply reply = LoopbackHttpServer::whole(bytes);
    reply.holdOpen = true;
    return reply;
}

// The server holds each connection open: a stream that waited for more than
// the limit would time out instead.
INSTANTIATE_TEST_SUITE_P(
    Limits, BodyLimitTest,
    ::testing::Values(
        LimitRow{"LengthAtTheLimit", heldOpen(header("Content-Length: 10\r\n") + "0123456789"), "0123456789", ""},
        LimitRow{"LengthOverTheLimit", heldOpen(header("Content-Length: 11\r\n")), "",
                 "Body longer than 10 bytes from {url}"},
        LimitRow{"ChunksAtTheLimit",
                 heldOpen(header("Transfer-Encoding: chunked\r\n") + "6\r\nabcdef\r\n4\r\nghij\r\n0\r\n\r\n"),
                 "abcdefghij", ""},
        LimitRow{"ChunksGrowingOverTheLimit",
                 heldOpen(header("Transfer-Encoding: chunked\r\n") + "6\r\nabcdef\r\n5\r\n"), "",
                 "Body longer than 10 bytes from {url}"},
        LimitRow{"UnframedAtTheLimit", LoopbackHttpServer::whole(header("") + "0123456789"), "0123456789", ""},
        LimitRow{"UnframedOverTheLimit", heldOpen(header("") + "0123456789a"), "",
                 "Body longer than 10 bytes from {url}"}),
    testsupport::RowName());

// The server holds the connection open: without the cancellation the read
// would wait for the time-out, whose message differs.
TEST_F(HttpTest, CancellingEndsAWaitingRead) {
    // Only 7 of the announced 100 bytes ever arrive, and the connection stays open.
    m_server.push(heldOpen(header("Content-Length: 100\r\n") + "partial"));
    const std::string url = m_server.url("/f");
    lang::Ptr<net::Cancellation> cancellation = new net::Cancellation;
    net::HttpFileInputStream stream(url.c_str(), 100, cancellation);
    char buffer[100];
    // Cancels from another thread, which is joined only after the read has thrown.
    std::thread canceller([&] { cancellation->cancel(); });

    // The cancellation may come before the read waits or while it waits.
    EXPECT_EQ(thrownMessage<lang::ThreadInterruptedException>([&] { stream.read(buffer, sizeof buffer); }),
              "Connection to " + url + " cancelled");
    canceller.join();
}

TEST_F(HttpTest, CancelledStreamNeverConnects) {
    const std::string url = m_server.url("/f");
    lang::Ptr<net::Cancellation> cancellation = new net::Cancellation;
    // Cancelling twice must still leave the object cancelled.
    cancellation->cancel();
    cancellation->cancel();

    EXPECT_EQ(thrownMessage<lang::ThreadInterruptedException>(
                  [&] { net::HttpFileInputStream stream(url.c_str(), 100, cancellation); }),
              "Connection to " + url + " cancelled");
    // A stream without it still gets the standing reply, the first connection.
    EXPECT_EQ(thrownMessage([&] { net::HttpFileInputStream stream(url.c_str()); }),
              "Unexpected end of reply from " + url);
    // This request is the second stream's, so the cancelled stream sent none.
    EXPECT_EQ(m_server.request(0).substr(0, 7), "GET /f ");
}

TEST(HttpLimits, ValuesThatWouldDisableThemAreRefused) {
    // Zero or negative time-outs and a zero deadline are refused, as is a negative body limit,
    // whether process-wide or a stream's own; 0 remains a valid body limit.
    EXPECT_EQ(thrownMessage([] { net::InetSocket::setTimeout(0); }), "Invalid time-out 0 ms");
    EXPECT_EQ(thrownMessage([] { net::InetSocket::setTimeout(-1); }), "Invalid time-out -1 ms");
    EXPECT_EQ(thrownMessage([] { net::InetSocket::setDeadline(0); }), "Invalid deadline 0 ms");
    EXPECT_EQ(thrownMessage([] { net::HttpFileInputStream::setBodyLimit(-1); }), "Invalid body limit -1 bytes");
    EXPECT_EQ(thrownMessage([] { net::HttpFileInputStream stream("http://127.0.0.1/f", -1, nullptr); }),
              "Invalid body limit -1 bytes");
    // The refused calls leave each value at its default.
    EXPECT_EQ(net::InetSocket::timeout(), 10000);
    EXPECT_EQ(net::InetSocket::deadline(), 60000);
    EXPECT_EQ(net::HttpFileInputStream::bodyLimit(), 4 << 20);
}

} // namespace

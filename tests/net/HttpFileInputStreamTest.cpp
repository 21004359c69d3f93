#include "support/ThrownMessage.h"

#include <lang/Ptr.h>
#include <net/HttpFileInputStream.h>
#include <net/InetSocket.h>

#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::LoopbackHttpServer;

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override { net::InetSocket::setTimeout(2000); }
    void TearDown() override { net::InetSocket::setTimeout(10000); }

    LoopbackHttpServer m_server;
};

// Reads the way the level download does: available() + 1 bytes, then on to the end.
std::string readAll(net::HttpFileInputStream& stream) {
    std::vector<char> buffer(stream.available() + 1);
    std::string body;
    for (int n; (n = stream.read(buffer.data(), static_cast<int>(buffer.size()))) > 0;)
        body.append(buffer.data(), n);
    return body;
}

struct UrlRow {
    const char* url;
    const char* host;
    const char* path;
    unsigned short port;
};

void PrintTo(const UrlRow& row, std::ostream* out) {
    *out << row.url;
}

class UrlTest : public ::testing::TestWithParam<UrlRow> {};

TEST_P(UrlTest, SplitsHostPathAndPort) {
    const UrlRow& row = GetParam();
    EXPECT_STREQ(net::HttpFileInputStream::parseHost(row.url).c_str(), row.host);
    EXPECT_STREQ(net::HttpFileInputStream::parsePath(row.url).c_str(), row.path);
    EXPECT_EQ(net::HttpFileInputStream::parsePort(row.url), row.port);
}

INSTANTIATE_TEST_SUITE_P(Urls, UrlTest,
                         ::testing::Values(UrlRow{"http://levels.example/get?date=1&x=a:b", "levels.example",
                                                  "/get?date=1&x=a:b", 80},
                                           UrlRow{"levels.example/day/1.lua", "levels.example", "/day/1.lua", 80},
                                           UrlRow{"http://127.0.0.1:8080/a", "127.0.0.1", "/a", 8080},
                                           UrlRow{"HTTP://h:65535/", "h", "/", 65535}));

TEST_F(HttpTest, SendsTheExactRequest) {
    m_server.push(LoopbackHttpServer::ok("hello"));
    net::HttpFileInputStream stream(m_server.url("/levels/get?date=20101224&version=1.1.1").c_str());

    EXPECT_EQ(m_server.request(0), "GET /levels/get?date=20101224&version=1.1.1 HTTP/1.1\r\n"
                                   "Host: 127.0.0.1:" +
                                       std::to_string(m_server.port()) +
                                       "\r\n"
                                       "Accept: */*\r\n"
                                       "Connection: close\r\n\r\n");
    EXPECT_FALSE(stream.seek(0, io::InputStream::SEEKMODE_BEGIN));
    EXPECT_STREQ(stream.toString().c_str(), "");
}

TEST_F(HttpTest, ReadStopsAtTheEndOfTheBody) {
    m_server.push(LoopbackHttpServer::whole("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"));
    net::HttpFileInputStream stream(m_server.url("/f").c_str());
    char buffer[6] = {};

    EXPECT_EQ(stream.available(), 5);
    EXPECT_EQ(stream.read(buffer, 6), 5);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(stream.read(buffer, 6), 0);
    EXPECT_EQ(stream.available(), 5);
}

template <class Row>
std::string rowName(const ::testing::TestParamInfo<Row>& row) {
    return row.param.name;
}

struct ReplyRow {
    const char* name;
    LoopbackHttpServer::Reply reply;
    int available;
    std::string body;
};

std::string header(const std::string& fields) {
    return "HTTP/1.1 200 OK\r\n" + fields + "\r\n";
}

void PrintTo(const ReplyRow& row, std::ostream* out) {
    *out << row.name;
}

class GoodReplyTest : public HttpTest, public ::testing::WithParamInterface<ReplyRow> {};

TEST_P(GoodReplyTest, DeliversTheBody) {
    m_server.push(GetParam().reply);
    net::HttpFileInputStream stream(m_server.url("/f").c_str());

    EXPECT_EQ(stream.available(), GetParam().available);
    EXPECT_EQ(readAll(stream), GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, GoodReplyTest,
    ::testing::Values(
        ReplyRow{"OneBytePerSegment",
                 LoopbackHttpServer::bytewise(header("Server: t\r\nContent-Length: 5\r\n") + "hello"), 5, "hello"},
        ReplyRow{"LowerCaseFields", LoopbackHttpServer::whole(header("content-length:  5 \r\n") + "hello"), 5,
                 "hello"},
        ReplyRow{"NoLengthReadsToTheClose", LoopbackHttpServer::whole(header("") + "to the end"), 0,
                 "to the end"},
        ReplyRow{"BytesBeyondTheLengthAreLeft", LoopbackHttpServer::whole(header("Content-Length: 3\r\n") + "abcdef"),
                 3, "abc"},
        ReplyRow{"Chunked",
                 LoopbackHttpServer::whole(header("Transfer-Encoding: chunked\r\nContent-Length: 99\r\n") +
                                           "5\r\nhello\r\n6;name=value\r\n world\r\n0\r\nTrailer: x\r\n\r\n"),
                 11, "hello world"},
        ReplyRow{"ChunkedOneBytePerSegment",
                 LoopbackHttpServer::bytewise(header("transfer-encoding: Chunked\r\n") + "3\r\nabc\r\n0\r\n\r\n"), 3,
                 "abc"},
        ReplyRow{"BareLineFeeds", LoopbackHttpServer::whole("HTTP/1.0 204\nContent-Length: 0\n\n"), 0, ""}),
    rowName<ReplyRow>);

struct BadReplyRow {
    const char* name;
    LoopbackHttpServer::Reply reply;
    // The message, with {url} for the requested URL.
    std::string message;
};

void PrintTo(const BadReplyRow& row, std::ostream* out) {
    *out << row.name;
}

class BadReplyTest : public HttpTest, public ::testing::WithParamInterface<BadReplyRow> {};

TEST_P(BadReplyTest, IsRefused) {
    m_server.push(GetParam().reply);
    std::string url = m_server.url("/f");
    std::string expected = GetParam().message;
    expected.replace(expected.find("{url}"), 5, url);

    EXPECT_EQ(thrownMessage([&] { net::HttpFileInputStream stream(url.c_str()); }), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, BadReplyTest,
    ::testing::Values(
        BadReplyRow{"NotFound", LoopbackHttpServer::whole("HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!"),
                    "HTTP status 404 from {url}"},
        BadReplyRow{"NegativeLength", LoopbackHttpServer::whole(header("Content-Length: -5\r\n")),
                    "Invalid Content-Length -5 from {url}"},
        BadReplyRow{"HugeLength", LoopbackHttpServer::whole(header("Content-Length: 2147483648\r\n")),
                    "Invalid Content-Length 2147483648 from {url}"},
        BadReplyRow{"LengthNotANumber", LoopbackHttpServer::whole(header("Content-Length: 12ab\r\n")),
                    "Invalid Content-Length 12ab from {url}"},
        BadReplyRow{"HugeHeader",
                    LoopbackHttpServer::whole(header("X-Filler: " + std::string(1 << 20, 'a') + "\r\n")),
                    "Reply header too long from {url}"},
        BadReplyRow{"ClosedInTheHeader", LoopbackHttpServer::whole("HTTP/1.1 200 OK\r\nContent-Len"),
                    "Unexpected end of reply from {url}"},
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
                    "Chunked body too long from {url}"},
        BadReplyRow{"UnknownCoding", LoopbackHttpServer::whole(header("Transfer-Encoding: gzip\r\n")),
                    "Unsupported transfer coding gzip from {url}"}),
    rowName<BadReplyRow>);

TEST_F(HttpTest, UrlWithoutPathFailsAfterConnecting) {
    std::string url = m_server.url("");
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
        {"http://" + host + "/f\r\nX-Injected: 1", "Invalid character in url "},
        {"http://127.0.0.1:0/f", "Invalid port in url "},
        {"http://127.0.0.1:65536/f", "Invalid port in url "},
        {"http://127.0.0.1:8o/f", "Invalid port in url "},
        {"http://127.0.0.1:/f", "Invalid port in url "},
    };
    for (const auto& row : rows)
        EXPECT_EQ(thrownMessage([&] { net::HttpFileInputStream stream(row.first.c_str()); }), row.second + row.first);
    m_server.push(LoopbackHttpServer::ok("first"));
    net::HttpFileInputStream stream(m_server.url("/f").c_str());
    EXPECT_EQ(m_server.request(0).substr(0, 7), "GET /f ");
}

TEST_F(HttpTest, ServerHoldingTheConnectionOpenTimesOut) {
    net::InetSocket::setTimeout(200);
    LoopbackHttpServer::Reply reply = LoopbackHttpServer::whole(header("") + "partial");
    reply.holdOpen = true;
    m_server.push(reply);
    net::HttpFileInputStream stream(m_server.url("/f").c_str());
    char buffer[64];

    EXPECT_EQ(thrownMessage([&] { stream.read(buffer, sizeof buffer); }),
              "Receive failed, error: " + std::to_string(EAGAIN));
}

} // namespace

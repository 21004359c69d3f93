/*
 * Exercises net::InetSocket and net::InetStream against a LoopbackHttpServer and stub name
 * servers: refusals before connecting, closed ports, end of stream, time-outs, host-name lookup,
 * cancelled lookups, a broken pipe and leaked descriptors. The fixture sets the process-wide
 * socket time-out to 2000 ms before each test, then puts back 10000 ms and clears the name servers
 * afterwards, so a test that shortens the time-out or points lookups at a stub leaves no trace in
 * the next one. Failures are checked through the exact text thrownMessage gets from the
 * lang::Exception thrown.
 */
#include "support/ThrownMessage.h"

#include <lang/Ptr.h>
#include <net/Cancellation.h>
#include <net/HttpFileInputStream.h>
#include <net/InetSocket.h>
#include <net/InetStream.h>

#include "support/LoopbackHttpServer.h"
#include "support/SilentNameServer.h"
#include "support/TruncatingNameServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <vector>

namespace {

using testsupport::LoopbackHttpServer;

class InetSocketTest : public ::testing::Test {
protected:
    void SetUp() override { net::InetSocket::setTimeout(2000); }
    void TearDown() override {
        net::InetSocket::setTimeout(10000);
        net::InetSocket::setNameServers("");
    }

    LoopbackHttpServer m_server;
};

// A port on 127.0.0.1 that nobody listens on.
unsigned short closedPort() {
    // The zeroed address leaves sin_port at 0, so bind takes any free port. getsockname reads back
    // which one, and close frees it again with no listen in between, so a connect to it finds
    // nobody.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

// Counts the entries of /proc/self/fd, where each open descriptor of the process shows as a
// symbolic link; only the difference between two counts is used.
int openDescriptors() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        count += entry.is_symlink() ? 1 : 0;
    return count;
}

// Both directions must throw on a socket that never connected, even for a single byte.
TEST_F(InetSocketTest, TransfersBeforeConnectAreRefused) {
    net::InetSocket socket;
    char byte = 0;
    EXPECT_EQ(thrownMessage([&] { socket.send(&byte, 1); }), "Trying to send to unconnected socket");
    EXPECT_EQ(thrownMessage([&] { socket.recv(&byte, 1); }), "Trying to recv from unconnected socket");
}

TEST_F(InetSocketTest, ClosedPortCannotBeReached) {
    EXPECT_EQ(thrownMessage([&] { net::InetStream("127.0.0.1", closedPort()); }),
              "Could not connect to host 127.0.0.1");
}

TEST_F(InetSocketTest, ReceiveEndsWhenThePeerCloses) {
    LoopbackHttpServer::Reply reply = LoopbackHttpServer::whole("0123456789");
    // The test sends no request, so the server is set not to read one before it replies.
    reply.readRequest = false;
    m_server.push(reply);
    net::InetStream stream("127.0.0.1", m_server.port());
    std::vector<char> buffer(100);

    ASSERT_EQ(stream.recv(buffer.data(), 100), 10);
    EXPECT_EQ(std::string(buffer.data(), 10), "0123456789");
    // After the ten bytes the peer has closed, so the next receive gives 0 and does not throw.
    EXPECT_EQ(stream.recv(buffer.data(), 100), 0);
}

TEST_F(InetSocketTest, SilentPeerTimesOut) {
    // A short time-out keeps the test quick; the message must quote it, as "after 200 ms".
    net::InetSocket::setTimeout(200);
    LoopbackHttpServer::Reply reply;
    reply.readRequest = false;
    // The connection stays open but nothing is ever written, so only the time-out can end the
    // receive.
    reply.holdOpen = true;
    m_server.push(reply);
    net::InetStream stream("127.0.0.1", m_server.port());
    char byte = 0;

    EXPECT_EQ(thrownMessage([&] { stream.recv(&byte, 1); }),
              "Timed out receiving from 127.0.0.1:" + std::to_string(m_server.port()) + " after 200 ms");
}

TEST_F(InetSocketTest, HostNamesAreLookedUpInTheSystemsHostsFile) {
    LoopbackHttpServer::Reply reply = LoopbackHttpServer::whole("hi");
    reply.readRequest = false;
    m_server.push(reply);
    // "localhost" is resolved through the hosts file, so this works whatever name servers are set.
    net::InetStream stream("localhost", m_server.port());
    char buffer[2];
    ASSERT_EQ(stream.recv(buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "hi");
}

// So long that only the cancellation can end the wait within a test.
const int TEN_MINUTES_MS = 10 * 60 * 1000;

TEST_F(InetSocketTest, ALookupThatNeverReturnsEndsAtItsCancellation) {
    // With a ten-minute time-out, only the cancellation can end this lookup in time.
    net::InetSocket::setTimeout(TEN_MINUTES_MS);
    testsupport::SilentNameServer names;
    // The stub receives queries but never answers, so the lookup blocks until something ends it.
    net::InetSocket::setNameServers(names.address().c_str());
    const lang::Ptr<net::Cancellation> cancellation = new net::Cancellation;
    std::future<std::string> message = std::async(std::launch::async, [&] {
        return thrownMessage([&] { net::InetStream("pictures.kivo.test", 80, "", cancellation); });
    });
    // Cancelling only once the query has reached the server makes sure the cancellation lands
    // during the lookup, not before it starts.
    ASSERT_TRUE(names.waitForQuery());
    cancellation->cancel();
    // Only a hang runs into this.
    ASSERT_EQ(message.wait_for(std::chrono::seconds(testsupport::HANG_SECONDS)), std::future_status::ready);
    EXPECT_EQ(message.get(), "Connection to pictures.kivo.test:80 cancelled");
}

// A name server that answers the IPv4 query and truncates the IPv6 one makes
// each lookup ask again over TCP, where it waits: lookups cancelled there,
// with half their answer in, leave nothing behind, as the test build's leak
// checker reads.
TEST_F(InetSocketTest, LookupsCancelledWhileTheyAskAgainOverTcpLeaveNothingBehind) {
    net::InetSocket::setTimeout(TEN_MINUTES_MS);
    testsupport::TruncatingNameServer names;
    net::InetSocket::setNameServers(names.address().c_str());
    // Fifty rounds make a leak from any single cancelled lookup large enough for the leak check to
    // see.
    for (int i = 0; i < 50; ++i) {
        const lang::Ptr<net::Cancellation> cancellation = new net::Cancellation;
        std::future<std::string> message = std::async(std::launch::async, [&] {
            return thrownMessage([&] { net::InetStream("pictures.kivo.test", 80, "", cancellation); });
        });
        // Waits until the lookup has moved over to TCP, which is the state whose clean-up is under
        // test.
        ASSERT_TRUE(names.waitForTcp());
        cancellation->cancel();
        // Only a hang runs into this.
        ASSERT_EQ(message.wait_for(std::chrono::seconds(testsupport::HANG_SECONDS)), std::future_status::ready);
        EXPECT_EQ(message.get(), "Connection to pictures.kivo.test:80 cancelled");
    }
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer this reports leaks found so far without ending the process; 0 means
    // none.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

TEST_F(InetSocketTest, ALookupThatNeverReturnsEndsAtTheTimeOut) {
    // Here no cancellation is given, so the 200 ms time-out must end the lookup and turn it into a
    // resolve failure.
    net::InetSocket::setTimeout(200);
    testsupport::SilentNameServer names;
    net::InetSocket::setNameServers(names.address().c_str());
    EXPECT_EQ(thrownMessage([] { net::InetStream("pictures.kivo.test", 80); }),
              "Failed to resolve address for pictures.kivo.test");
    // Proves the failure came from the time-out after asking, not from a lookup that never reached
    // the server.
    EXPECT_TRUE(names.waitForQuery());
}

// Without care the broken pipe's signal would end the process.
TEST_F(InetSocketTest, PeerClosingWhileWeSendIsAnError) {
    LoopbackHttpServer::Reply reply;
    reply.readRequest = false;
    m_server.push(reply);
    net::InetStream stream("127.0.0.1", m_server.port());
    m_server.request(0);
    // Sixty-four 1 MiB sends add up to more than the socket buffers hold, so one of them must
    // reach the peer after it has closed.
    std::vector<char> block(1 << 20, 'x');

    std::string message = thrownMessage([&] {
        for (int i = 0; i < 64; ++i)
            stream.send(block.data(), static_cast<int>(block.size()));
    });
    // Which error comes depends on whether the peer's reset has arrived before the write, so both
    // codes are accepted.
    EXPECT_TRUE(message == "Send failed, error: " + std::to_string(EPIPE) ||
                message == "Send failed, error: " + std::to_string(ECONNRESET))
        << message;
}

TEST_F(InetSocketTest, NoDescriptorOutlivesAConnection) {
    m_server.push(LoopbackHttpServer::ok("body"));
    // Taken before any connection, so every descriptor opened below must be closed by the end.
    const int before = openDescriptors();
    {
        net::HttpFileInputStream stream(m_server.url("/file").c_str());
        char buffer[16];
        // The server closes before we see the end, so its side is gone too.
        while (stream.read(buffer, sizeof buffer) > 0) {
        }
    }
    // The server's descriptor for the connection counts too until it closes it.
    ASSERT_TRUE(m_server.waitClosed(1));
    // Failed connects count too: the stream's constructor and a bare connect must each close the
    // socket they opened before throwing.
    thrownMessage([&] { net::InetStream("127.0.0.1", closedPort()); });
    thrownMessage([&] { net::InetSocket().connect("127.0.0.1", closedPort()); });
    EXPECT_EQ(openDescriptors(), before);
}

} // namespace

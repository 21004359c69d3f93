#pragma once

#include "support/WaitUntil.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// An HTTP server on 127.0.0.1 (or another address of 127.0.0.0/8) and a free port, for tests and benchmarks. One
// thread answers the connections in turn with scripted replies and records
// the bytes of each request.
class LoopbackHttpServer {
public:
    struct Reply {
        // Each part goes out with its own send, after pauseMs.
        std::vector<std::string> parts;
        int pauseMs = 0;
        // Read the request (up to its blank line or the client's close) first.
        bool readRequest = true;
        // After the last part, wait for the client to close rather than close.
        bool holdOpen = false;
        // With holdOpen, however long the client stays (until the server
        // goes), not only until it has been quiet for a few seconds.
        bool untilClosed = false;
        // Close with a reset rather than an orderly close.
        bool reset = false;
    };

    // The bytes in one send.
    static Reply whole(const std::string& bytes);
    // One byte per send, each after a short pause, so each is its own segment.
    static Reply bytewise(const std::string& bytes);
    // Status line, Content-Length and body.
    static Reply ok(const std::string& body);
    // The same with a Content-Type field.
    static Reply ok(const std::string& contentType, const std::string& body);

    explicit LoopbackHttpServer(const std::string& host = "127.0.0.1");
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    unsigned short port() const { return m_port; }
    // "http://<host>:<port>" followed by path.
    std::string url(const std::string& path) const;

    // Replies go to the next connections in order. With none queued, a
    // connection gets the standing reply, which closes at once unless set.
    void push(const Reply& reply);
    void setStandingReply(const Reply& reply);
    // Replies wait until count connections have sent their requests (and
    // then every count more), then go out in turn: clients that all ask
    // before any of them hears. 1 unless set.
    void holdRepliesUntil(std::size_t count);
    // Sends the replies held for more requests now, however few have come.
    void letHeldRepliesGo();

    // The bytes of the request of connection n (from 0), once that connection
    // has been served (throws when it is not within HANG_SECONDS).
    std::string request(std::size_t n);

    // Waits until the server has closed its side of count connections in
    // all; false when seconds passed first.
    bool waitClosed(std::size_t count, int seconds = HANG_SECONDS);

private:
    std::string m_host;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    // Readable when the held replies are let go.
    int m_letGo[2] = {-1, -1};
    unsigned short m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_served;
    std::deque<Reply> m_queue;
    std::size_t m_closed = 0;
    std::size_t m_holdUntil = 1;
    Reply m_standing;
    std::vector<std::string> m_requests;
    std::thread m_thread;

    void run();
    // The reply for a new connection, and its request read and recorded.
    Reply take(int fd);
    void serve(int fd, const Reply& reply);
    // False when the server is stopping or nothing came within timeoutMs (-1: no limit).
    bool waitReadable(int fd, int timeoutMs);
};

} // namespace testsupport

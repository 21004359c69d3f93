// An 8 MB body over loopback through the HTTP stream, beside a raw recv loop
// on the same server and reply: the ratio shows what the stream costs.
#include <net/HttpFileInputStream.h>

#include "support/LoopbackHttpServer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// 8 << 20 is 8,388,608 body bytes, read in 65,536-byte chunks by both benchmarks, so one full body
// takes at least 128 reads.
const int BODY_SIZE = 8 << 20;
const int READ_SIZE = 64 << 10;

// Created on first use and never destroyed, so one server and its standing reply of BODY_SIZE 'x'
// bytes serve every iteration of both benchmarks.
testsupport::LoopbackHttpServer& server() {
    static testsupport::LoopbackHttpServer* server = [] {
        auto* s = new testsupport::LoopbackHttpServer;
        s->setStandingReply(testsupport::LoopbackHttpServer::ok(std::string(BODY_SIZE, 'x')));
        return s;
    }();
    return *server;
}

void BM_RawRecvLoop(benchmark::State& state) {
    // Connection: close asks the server to end the connection after the reply, so recv returns 0
    // at the end and the loop below stops.
    const std::string request = "GET /level HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(server().port());
    std::vector<char> buffer(READ_SIZE);
    for (auto _ : state) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            send(fd, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size()))
            state.SkipWithError("cannot reach the loopback server");
        long total = 0;
        for (ssize_t n; (n = recv(fd, buffer.data(), buffer.size(), 0)) > 0;)
            total += n;
        close(fd);
        // total also counts the status line and headers, so only a shortfall below the body size
        // is treated as an error.
        if (total < BODY_SIZE)
            state.SkipWithError("short reply");
    }
    state.SetBytesProcessed(state.iterations() * BODY_SIZE);
}
BENCHMARK(BM_RawRecvLoop)->Unit(benchmark::kMillisecond);

void BM_HttpFileInputStream(benchmark::State& state) {
    net::HttpFileInputStream::setBodyLimit(BODY_SIZE);
    const std::string url = server().url("/level");
    std::vector<char> buffer(READ_SIZE);
    for (auto _ : state) {
        net::HttpFileInputStream stream(url.c_str());
        long total = 0;
        for (int n; (n = stream.read(buffer.data(), READ_SIZE)) > 0;)
            total += n;
        // Unlike the raw loop, the stream's reads are checked to add up to exactly the body size.
        if (total != BODY_SIZE)
            state.SkipWithError("short body");
    }
    state.SetBytesProcessed(state.iterations() * BODY_SIZE);
}
BENCHMARK(BM_HttpFileInputStream)->Unit(benchmark::kMillisecond);

} // namespace

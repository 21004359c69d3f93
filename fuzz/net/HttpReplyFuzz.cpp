// Feeds arbitrary bytes to the HTTP reply reader as if they came off a socket.
#include "HttpReply.h"

#include <lang/Exception.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // The first byte sets how much each transfer delivers, so replies split
    // everywhere; the second the body limit, so small bodies meet it too.
    const size_t step = data[0] % 64 + 1;
    const int limit = data[1] * 4;
    data += 2;
    size -= 2;
    size_t pos = 0;
    net::HttpReply::Receive receive = [&](char* buf, int len) {
        size_t n = std::min({step, size - pos, static_cast<size_t>(len)});
        std::memcpy(buf, data + pos, n);
        pos += n;
        return static_cast<int>(n);
    };
    try {
        net::HttpReply reply(receive, "http://fuzz.invalid/f", limit);
        char buffer[300];
        int total = 0;
        for (int n; (n = reply.read(buffer, sizeof buffer)) > 0;)
            total += n;
        // A known length is never exceeded, and no body passes the limit.
        if ((reply.available() > 0 && total > reply.available()) || total > limit)
            __builtin_trap();
    } catch (const lang::Exception&) {
    }
    return 0;
}

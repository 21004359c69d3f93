// The level download from a level server on 127.0.0.1 whose reply to the
// query and level file come from outside: the download ends in bounded time,
// either with the level checked, stored as it came and handed over, or
// failed with nothing stored. Input: the reply ("{url}" stands for the level
// file's address on the server), a NUL, the level file (encrypted with the
// key below, as the server would send it).
#include <LevelDownload.h>

#include "support/LoopbackHttpServer.h"
#include "support/Scratch.h"
#include "support/Speed.h"

#include <lang/Thread.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using gamecore::LevelDownload;

namespace {

// Polls of the status, 1 ms apart: a minute. A download on the loopback
// takes a few milliseconds; coarser polls would wait longer than it runs.
const int MAX_POLLS = 60000;

lang::Array<unsigned char> key() {
    lang::Array<unsigned char> bytes;
    for (int i = 0; i < 32; ++i)
        bytes.add(static_cast<unsigned char>(i));
    return bytes;
}

std::string withAddress(std::string reply, const std::string& url) {
    for (size_t at = reply.find("{url}"); at != std::string::npos; at = reply.find("{url}", at + url.size()))
        reply.replace(at, 5, url);
    return reply;
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

// A server answers many inputs, as starting its thread and ending it under
// the sanitizer costs more than an input; a new one now and then, since it
// keeps every request's bytes.
testsupport::LoopbackHttpServer& server() {
    constexpr int INPUTS_PER_SERVER = 1000;
    static std::unique_ptr<testsupport::LoopbackHttpServer> server;
    static int inputs = 0;
    if (inputs++ % INPUTS_PER_SERVER == 0)
        server = std::make_unique<testsupport::LoopbackHttpServer>();
    return *server;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::skipDiskFlushes();
    const char* text = reinterpret_cast<const char*>(data);
    const size_t replySize = strnlen(text, size);
    const std::string level = replySize < size ? std::string(text + replySize + 1, size - replySize - 1) : "";

    // The query takes the reply queued for it, every later connection the
    // level: whatever the download asks for, nothing is left for the next input.
    testsupport::LoopbackHttpServer& server = ::server();
    server.push(testsupport::LoopbackHttpServer::ok(withAddress(std::string(text, replySize), server.url("/level"))));
    server.setStandingReply(testsupport::LoopbackHttpServer::ok(level));
    const std::string stored = fuzzsupport::scratchPath("day1.lua");
    {
        LevelDownload download(key());
        download.start(server.url("/query?date=day1").c_str(), stored.c_str());
        int polls = 0;
        while (download.status().status == 0 && ++polls < MAX_POLLS)
            lang::Thread::sleep(1);
        const int status = download.status().status;
        lang::Array<unsigned char> taken;
        lang::String name;
        download.takeLevel(taken, name);
        if (status == 3) {
            if (taken.size() == 0 || contents(stored) != level)
                __builtin_trap();
        } else if (status != -1 || taken.size() != 0 || exists(stored)) {
            __builtin_trap();
        }
    }
    fuzzsupport::emptyScratchFolder();
    return 0;
}

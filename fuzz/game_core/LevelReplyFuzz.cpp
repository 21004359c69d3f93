// Feeds arbitrary bytes to the reader of the level server's reply, as they
// would come off the query's body.
#include <LevelServerReply.h>

#include <lang/Exception.h>

#include <cstddef>
#include <cstdint>

using gamecore::LevelServerReply;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const LevelServerReply reply =
            LevelServerReply::parse(reinterpret_cast<const char*>(data), static_cast<int>(size));
        const lang::String url = reply.levelUrl();
        // Only an http address without an error gets through.
        if (reply.error != 0 || url.length() < 7)
            __builtin_trap();
    } catch (const lang::Exception&) {
    }
    return 0;
}

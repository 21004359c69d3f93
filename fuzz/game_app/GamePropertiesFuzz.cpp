// The build's game.properties from outside: read or refused, and what is read
// keeps every analytics key to its form.
#include <GameProperties.h>

#include <io/IOException.h>

#include "support/Scratch.h"

#include <cstddef>
#include <cstdint>

using app::GameProperties;

namespace {

bool isAnalyticsKey(const lang::String& key) {
    if (key.length() != 20)
        return false;
    for (const char* c = key.c_str(); *c; ++c)
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzsupport::writeScratchFile(GameProperties::FILE_NAME, data, size);
    try {
        const GameProperties properties = GameProperties::read(path.c_str());
        if (!isAnalyticsKey(properties.analyticsKeyLite) || !isAnalyticsKey(properties.analyticsKeyFull))
            __builtin_trap();
    } catch (const io::IOException&) {
    }
    return 0;
}

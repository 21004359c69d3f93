// Bundle indexes from outside: written to a scratch file and parsed from it.
#include <io/FileBundle.h>
#include <io/IOException.h>
#include <lang/Ptr.h>

#include "support/Scratch.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string index = fuzzsupport::writeScratchFile("bundleIndex.idx", data, size);
    lang::Ptr<io::FileBundle> bundle = new io::FileBundle;
    try {
        bundle->parseIndex(index.c_str(), "base/");
    } catch (const io::IOException&) {
    }
    bundle->containsFile("base/a");
    return 0;
}

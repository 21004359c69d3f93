// Bundle indexes from outside: written to a scratch file and parsed from it.
#include <io/FileBundle.h>
#include <io/IOException.h>
#include <lang/Ptr.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string scratchFile() {
    char path[] = "/tmp/fuzz-bundle-index-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        std::abort();
    close(fd);
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string index = scratchFile();
    FILE* f = std::fopen(index.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();
    lang::Ptr<io::FileBundle> bundle = new io::FileBundle;
    try {
        bundle->parseIndex(index.c_str(), "base/");
    } catch (const io::IOException&) {
    }
    bundle->containsFile("base/a");
    return 0;
}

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

// One file for all inputs of a run, removed when the run ends.
class ScratchFile {
public:
    ScratchFile() {
        char path[] = "/tmp/fuzz-bundle-index-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0)
            std::abort();
        close(fd);
        m_path = path;
    }
    ~ScratchFile() { std::remove(m_path.c_str()); }
    const char* path() const { return m_path.c_str(); }

private:
    std::string m_path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFile index;
    FILE* f = std::fopen(index.path(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();
    lang::Ptr<io::FileBundle> bundle = new io::FileBundle;
    try {
        bundle->parseIndex(index.path(), "base/");
    } catch (const io::IOException&) {
    }
    bundle->containsFile("base/a");
    return 0;
}

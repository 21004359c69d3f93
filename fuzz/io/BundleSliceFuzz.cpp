// Files served as slices of a bundle file, read, skipped and sought in any
// order: every byte a stream gives is its own slice's, at the place a model
// of the stream expects, and no step reaches past the slice.
// Input: 16 steps (a byte each), the index text, a NUL, the bundle file.
#include <io/FileBundle.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <lang/Ptr.h>

#include "support/Scratch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

const size_t STEPS = 16;
const char* const LISTED[] = {"a", "b", "c"};

// The stream of one slice, step by step beside what it should do.
void check(const std::string& name, const std::string& bundle, int offset, int size, const uint8_t* steps) {
    io::FileInputStream in(name.c_str());
    // Bytes of the slice that the bundle file holds.
    const int held = std::clamp<long long>(static_cast<long long>(bundle.size()) - offset, 0, size);
    int at = 0;
    char buffer[256];
    for (size_t i = 0; i < STEPS; ++i) {
        const int kind = steps[i] & 3;
        const int amount = steps[i] >> 2;
        if (kind == 0) {
            const int n = in.read(buffer, amount * 4);
            const int expected = std::clamp(std::min(amount * 4, held - at), 0, amount * 4);
            if (n != expected || (n > 0 && std::memcmp(buffer, bundle.data() + offset + at, size_t(n)) != 0))
                __builtin_trap();
            at += n;
        } else if (kind == 1) {
            const int n = in.skip(amount * 4);
            if (n != std::min(amount * 4, size - at))
                __builtin_trap();
            at += n;
        } else {
            const io::InputStream::SeekMode mode =
                kind == 2 ? io::InputStream::SEEKMODE_BEGIN
                          : (amount & 1 ? io::InputStream::SEEKMODE_CURRENT : io::InputStream::SEEKMODE_END);
            const int move = (amount >> 1) * 2 - 32;
            const long long base = mode == io::InputStream::SEEKMODE_BEGIN     ? 0
                                   : mode == io::InputStream::SEEKMODE_CURRENT ? at
                                                                               : size;
            const long long target = base + move;
            const bool inside = target >= 0 && target <= size;
            if (in.seek(move, mode) != inside)
                __builtin_trap();
            if (inside)
                at = int(target);
        }
        if (in.available() != size - at)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < STEPS)
        return 0;
    const uint8_t* steps = data;
    const char* text = reinterpret_cast<const char*>(data + STEPS);
    const size_t rest = size - STEPS;
    const size_t indexSize = strnlen(text, rest);
    const std::string bundle = indexSize < rest ? std::string(text + indexSize + 1, rest - indexSize - 1) : "";
    const std::string bundlePath = fuzzsupport::writeScratchFile("data.pak", bundle.data(), bundle.size());
    const std::string index = fuzzsupport::writeScratchFile("bundleIndex.idx", text, indexSize);

    lang::Ptr<io::FileBundle> files = new io::FileBundle;
    try {
        files->parseIndex(index.c_str(), fuzzsupport::scratchFolder());
    } catch (const io::IOException&) {
    }
    io::FileInputStream::sm_fileBundle = files;
    for (const char* listed : LISTED) {
        const std::string name = fuzzsupport::scratchPath(listed);
        // Slices of other files than the one written here are not this target's.
        if (!files->containsFile(name.c_str()) || !(files->getBundle(name.c_str()) == bundlePath.c_str()))
            continue;
        check(name, bundle, files->getOffset(name.c_str()), files->getSize(name.c_str()), steps);
    }
    io::FileInputStream::sm_fileBundle = nullptr;
    return 0;
}

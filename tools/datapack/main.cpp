// datapack: writes the engine's 2D data files from a manifest (README.md).
#include "datapack/Packer.h"

#include <lang/Exception.h>

#include <cstdio>
#include <string>

namespace {

const char USAGE[] = "usage: datapack [options] MANIFEST OUTDIR\n"
                     "  --older                the layout before the container\n"
                     "  --body-length-delta N  add N to the body length in the header\n"
                     "  --negative-chunk-size  write each data chunk's size as -1\n"
                     "  --unknown-chunk-first  put a 10-byte chunk \"XTRA\" before the data\n"
                     "  --chunk-version N      wrap each data chunk in one of version N\n"
                     "  --truncate N           cut N bytes from the end of each file\n";

int usage() {
    std::fputs(USAGE, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    datapack::WriteOptions options;
    std::string paths[2];
    int pathCount = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The three options that take a number share one parsing path through this pointer. Each
        // accepts -32768 to 32767, and a missing or bad value ends in the usage text.
        int* number = arg == "--body-length-delta" ? &options.bodyLengthDelta
                      : arg == "--chunk-version"   ? &options.chunkVersion
                      : arg == "--truncate"        ? &options.truncate
                                                   : nullptr;
        if (number) {
            if (++i >= argc || !datapack::parseNumber(argv[i], -32768, 32767, number))
                return usage();
        } else if (arg == "--older") {
            options.older = true;
        } else if (arg == "--negative-chunk-size") {
            options.negativeChunkSize = true;
        } else if (arg == "--unknown-chunk-first") {
            options.unknownChunkFirst = true;
        } else if (arg.compare(0, 2, "--") != 0 && pathCount < 2) {
            paths[pathCount++] = arg;
        } else {
            return usage();
        }
    }
    // Both the manifest and the output folder are required. Exit code 2 marks a usage error and 1
    // a failed pack.
    if (pathCount != 2)
        return usage();
    try {
        datapack::pack(paths[0], paths[1], options);
    } catch (const lang::Exception& e) {
        // When a manifest line is bad, the message begins with its file and line number.
        std::fprintf(stderr, "datapack: %s\n", e.getMessage().format().c_str());
        return 1;
    }
    return 0;
}

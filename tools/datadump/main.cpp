// datadump: prints what the engine's readers read from 2D data files.
#include "datadump/Dump.h"

#include <lang/Exception.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fputs("usage: datadump [--as sheet|font|composites|texts] FILE...\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    datadump::Kind kind = datadump::KIND_GUESS;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // kind is one value applied after parsing, so --as covers every file wherever it appears,
        // and a later --as replaces an earlier one.
        if (arg == "--as" && i + 1 < argc) {
            const std::string name = argv[++i];
            // An unknown name maps to KIND_GUESS and so to the usage error. A trailing --as with
            // nothing after it falls to the "--" branch below.
            kind = name == "sheet"        ? datadump::KIND_SHEET
                   : name == "font"       ? datadump::KIND_FONT
                   : name == "composites" ? datadump::KIND_COMPOSITES
                   : name == "texts"      ? datadump::KIND_TEXTS
                                          : datadump::KIND_GUESS;
            if (kind == datadump::KIND_GUESS)
                return usage();
        } else if (arg.compare(0, 2, "--") == 0) {
            return usage();
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty())
        return usage();
    int status = 0;
    for (const std::string& file : files) {
        // With several files, each output is headed by its name.
        if (files.size() > 1)
            std::printf("== %s\n", file.c_str());
        try {
            std::fputs(datadump::dump(file, kind).c_str(), stdout);
        } catch (const lang::Exception& e) {
            // stdout is flushed first, so the error lands after the failing file's header; status
            // becomes 1 but the remaining files are still dumped.
            std::fflush(stdout);
            std::fprintf(stderr, "datadump: %s\n", e.getMessage().format().c_str());
            status = 1;
        }
    }
    return status;
}

/*
 * Helpers for small line-based tools. readLines gives each line's first word and the rest of the
 * line to a callback, number reads numeric arguments from that rest, and run turns thrown errors
 * into a message and an exit code. Errors travel as std::runtime_error, which readLines prefixes
 * with the file and line.
 */
#include "description/Description.h"

#include <lang/Exception.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace description {

void fail(const std::string& problem) { throw std::runtime_error(problem); }

double number(std::istringstream& in) {
    std::string word;
    if (!(in >> word))
        fail("a number is missing");
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    // The whole word must parse: "1.5x" stops at 'x' and fails, and infinity or NaN is refused.
    if (*end != 0 || !std::isfinite(v))
        fail("\"" + word + "\" is not a number");
    return v;
}

void readLines(const std::string& path,
               const std::function<void(const std::string& command, std::istringstream& arguments)>& onLine) {
    std::ifstream file(path);
    if (!file)
        fail("cannot read " + path);
    int lineNumber = 0;
    for (std::string line; std::getline(file, line);) {
        ++lineNumber;
        try {
            std::istringstream in(line);
            std::string command;
            // Blank lines, and lines whose first word starts with '#', are skipped.
            if (!(in >> command) || command[0] == '#')
                continue;
            onLine(command, in);
            std::string rest;
            // The callback must use every argument; a word left over is an error for that line.
            if (in >> rest)
                fail("\"" + rest + "\" is one word too many");
        } catch (const std::runtime_error& e) {
            // Thrown again with the path and line, for example "walls.txt:3: a number is missing".
            fail(path + ":" + std::to_string(lineNumber) + ": " + e.what());
        }
    }
}

int run(const char* name, int argc, char** argv,
        const std::function<void(const std::string& description, const std::string& outDir)>& generate) {
    // Exactly two arguments are needed. 2 marks a usage error and 1 a failed generation.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DESCRIPTION OUTDIR\n", name);
        return 2;
    }
    try {
        generate(argv[1], argv[2]);
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
        return 1;
    } catch (const lang::Exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.getMessage().format().c_str());
        return 1;
    }
    return 0;
}

} // namespace description

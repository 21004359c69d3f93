#pragma once

#include <functional>
#include <sstream>
#include <string>

// The description files of the data generators (spritegen, soundgen): one
// command a line, its first word, then its arguments; blank lines and lines
// starting with "#" are skipped.
namespace description {

// Throws std::runtime_error with the problem.
[[noreturn]] void fail(const std::string& problem);

// The line's next word as a finite number; fails when it is missing or no number.
double number(std::istringstream& in);

// Hands each command of the file to onLine with the rest of its line, which
// onLine must read whole; a failure of a line is rethrown naming the file and
// the line.
void readLines(const std::string& path,
               const std::function<void(const std::string& command, std::istringstream& arguments)>& onLine);

// A generator's main: "NAME DESCRIPTION OUTDIR" runs generate; exit status 0,
// 1 after a failure (said on stderr), 2 on a usage error.
int run(const char* name, int argc, char** argv,
        const std::function<void(const std::string& description, const std::string& outDir)>& generate);

} // namespace description

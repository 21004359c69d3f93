/*
 * Puts a bash script named xdg-open first in PATH and reads back what each run left in its folder.
 * The constructor writes the script and changes PATH. runs waits for finished run files and splits
 * them into arguments, and blockedSignals parses the hexadecimal masks that each run wrote.
 */
#include "support/FakeXdgOpen.h"

#include "support/WaitUntil.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>

namespace testsupport {

namespace {

std::vector<std::string> runFiles(const std::string& folder) {
    std::vector<std::string> files;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(d)) {
            const std::string name = entry->d_name;
            // A run writes run.PID.tmp and renames it when done, so leaving out names holding .tmp
            // lists only finished runs.
            if (name.compare(0, 4, "run.") == 0 && name.find(".tmp") == std::string::npos)
                files.push_back(folder + "/" + name);
        }
        ::closedir(d);
    }
    return files;
}

} // namespace

FakeXdgOpen::FakeXdgOpen() {
    const std::string program =
        m_dir.write("xdg-open", "#!/bin/bash\n"
                                "out=\"$(dirname \"$0\")/run.$$\"\n"
                                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\"\n"
                                "sed -n 's/^SigBlk:\\t//p' /proc/$$/status > \"$(dirname \"$0\")/blocked.$$\"\n"
                                "mv \"$out.tmp\" \"$out\"\n");
    ::chmod(program.c_str(), 0700);
    const char* path = std::getenv("PATH");
    // An unset PATH leaves the folder followed by an empty entry.
    m_path = std::make_unique<ScopedEnv>("PATH", (m_dir.path() + ":" + (path ? path : "")).c_str());
}

std::vector<unsigned long long> FakeXdgOpen::blockedSignals() const {
    std::vector<unsigned long long> masks;
    for (const std::string& file : m_dir.filesStartingWith("blocked."))
        masks.push_back(std::stoull(TempDir::read(file), nullptr, 16));
    return masks;
}

std::vector<std::vector<std::string>> FakeXdgOpen::runs(size_t count) const {
    std::vector<std::string> files;
    // Lists the folder again until count finished runs appear; they come in readdir's order, not
    // the order they started.
    waitUntil([&] { return (files = runFiles(m_dir.path())).size() >= count; });
    std::vector<std::vector<std::string>> runs;
    for (const std::string& file : files) {
        std::istringstream lines(TempDir::read(file));
        std::vector<std::string> arguments;
        // One argument a line, so an argument holding a newline comes back as two.
        for (std::string line; std::getline(lines, line);)
            arguments.push_back(line);
        runs.push_back(arguments);
    }
    return runs;
}

} // namespace testsupport

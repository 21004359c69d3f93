/*
 * Manages per-test temporary folders named kivo-test-<pid>-XXXXXX, where pid is the owning test
 * process. The first TempDir of a process sweeps away folders whose pid no longer runs and
 * registers an exit handler that removes this process's leftovers. Each TempDir removes its own
 * folder when destroyed. Helpers write files, make entries that are not files, list names by
 * prefix and read contents back.
 */
#include "support/TempDir.h"

#include "support/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {

const std::string PREFIX = "kivo-test-";

// A death test's forked child keeps the value of the process that started the program.
const pid_t STARTED = ::getpid();

// The test process whose folders these are: a death test's child that is a
// copy of the program started anew (the threadsafe style) works for its parent.
pid_t owner() { return GTEST_FLAG_GET(internal_run_death_test).empty() ? STARTED : ::getppid(); }

// Removes the folders of the temporary folder named for test processes whose
// pids the predicate picks.
template <typename Pick>
void removeFoldersOf(Pick pick) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ec)) {
        const std::string name = entry.path().filename().string();
        // The pid part must be one to nine digits followed by '-'. For example,
        // kivo-test-4711-ab12Cd gives end 14 and pid 4711, while a name with no digits or with ten
        // of them is skipped, which keeps std::stol in range.
        const size_t end = name.find_first_not_of("0123456789", PREFIX.size());
        if (name.compare(0, PREFIX.size(), PREFIX) != 0 || end == PREFIX.size() || end > PREFIX.size() + 9 ||
            end == std::string::npos || name[end] != '-')
            continue;
        if (pick(static_cast<pid_t>(std::stol(name.substr(PREFIX.size(), end - PREFIX.size()))))) {
            ReadOnlyFolder::releaseAll(entry.path().string());
            // Errors go to ec unreported; a folder that cannot be removed is seen again by a later
            // sweep.
            std::filesystem::remove_all(entry.path(), ec);
        }
    }
}

// What is left of this process's folders at its exit: those of its death tests' children.
void removeOwnFolders() {
    // At exit only the owner process sweeps. A death test's child has another pid, so it leaves
    // alone the folders that carry its parent's pid.
    if (::getpid() == owner())
        removeFoldersOf([](pid_t pid) { return pid == ::getpid(); });
}

} // namespace

void removeFoldersOfEndedProcesses() {
    // A pid counts as ended only when kill with signal 0 fails with ESRCH; a live process that
    // cannot be signalled keeps its folders.
    removeFoldersOf([](pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; });
}

TempDir::TempDir() {
    // The sweep and the exit handler are set up once per process, by whichever thread builds the
    // first TempDir.
    static std::once_flag started;
    std::call_once(started, [] {
        removeFoldersOfEndedProcesses();
        std::atexit(removeOwnFolders);
    });
    std::string pattern =
        (std::filesystem::temp_directory_path() / (PREFIX + std::to_string(owner()) + "-XXXXXX")).string();
    // mkdtemp fills in the six X in place, so pattern then holds the created path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Errors are swallowed so the destructor cannot throw; a folder left behind is swept at the
    // owner's exit.
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::file(const std::string& name) const { return m_path + "/" + name; }

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
    std::string p = file(name);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a failed open and a failed write both throw.
    if (!out)
        throw std::runtime_error("cannot write " + p);
    return p;
}

std::string TempDir::makeNoFile(const std::string& name, NoFile kind) const {
    const std::string p = file(name);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    switch (kind) {
    case NOFILE_PIPE:
        if (::mkfifo(p.c_str(), 0600) != 0)
            throw std::runtime_error("cannot make the pipe " + p);
        break;
    case NOFILE_DEVICE:
        std::filesystem::create_symlink("/dev/zero", p);
        break;
    case NOFILE_FOLDER:
        std::filesystem::create_directory(p);
        write(name + "/inside", "a file in the folder");
        break;
    }
    return p;
}

std::vector<std::string> TempDir::filesStartingWith(const std::string& prefix, const std::string& folder) const {
    std::vector<std::string> found;
    // rfind(prefix, 0) matches only at the start of the name, so an empty prefix lists every
    // entry; the list is then sorted because directory order is unspecified.
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? m_path : file(folder)))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(entry.path().string());
    std::sort(found.begin(), found.end());
    return found;
}

std::string TempDir::read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A failed read is recorded as a test failure but does not stop the test; the caller gets
    // whatever was read, possibly nothing.
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const NoFileRow NO_FILES[3] = {
    {"Pipe", TempDir::NOFILE_PIPE}, {"Device", TempDir::NOFILE_DEVICE}, {"Folder", TempDir::NOFILE_FOLDER}};

std::string testOutputDir() {
    std::filesystem::create_directories(TEST_OUTPUT_DIR);
    return TEST_OUTPUT_DIR;
}

std::string testDataFile(const std::string& name) { return std::string(TEST_DATA_DIR) + "/" + name; }

} // namespace testsupport

#pragma once

#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes. Its name holds the pid of the test process it
// belongs to (kivo-test-<pid>-XXXXXX), a death test's child's folders being
// its parent's: the test process removes what is left of its folders at its
// exit, and its first folder removes those of test processes that no longer run.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder's path, without a trailing '/'.
    const std::string& path() const { return m_path; }

    // path() + "/" + name.
    std::string file(const std::string& name) const;

    // Writes bytes to path() + "/" + name (creating the file), returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;

    // What may stand where a file is expected and is none: a named pipe (a
    // reader that opens it waits for a writer), a link to a device that
    // never ends (/dev/zero) and a folder.
    enum NoFile { NOFILE_PIPE, NOFILE_DEVICE, NOFILE_FOLDER };
    // Makes one at path() + "/" + name, returns its path.
    std::string makeNoFile(const std::string& name, NoFile kind) const;

    // The paths of the files directly in the folder (or in its sub-folder
    // folder) whose names begin with prefix, sorted.
    std::vector<std::string> filesStartingWith(const std::string& prefix, const std::string& folder = "") const;

    // The whole content of a file; fails the test when it cannot be read.
    static std::string read(const std::string& path);

private:
    std::string m_path;
};

// Each kind of TempDir::makeNoFile, named for a row of a test.
struct NoFileRow {
    const char* name;
    TempDir::NoFile kind;
};
extern const NoFileRow NO_FILES[3];

// Removes the folders of test processes that no longer run (killed at their
// time-out, interrupted), with what a ReadOnlyFolder held in them when its
// process died. A process's first TempDir calls it.
void removeFoldersOfEndedProcesses();

// The folder where tests leave output for a person to look at (frames, captures).
std::string testOutputDir();

// A file under tests/data.
std::string testDataFile(const std::string& name);

} // namespace testsupport

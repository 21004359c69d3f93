#pragma once

#include <string>

namespace testsupport {

// Makes a folder refuse every change (new files, renames, removals) until the
// object goes, even to root, through the file system's immutable flag. Not
// every file system has the flag: tests skip when supported() is false.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool supported() const { return m_fd >= 0; }

    // Lets changes through again before the object goes.
    void release();

    // Lets changes through again to the folder at path and every folder under
    // it: what the objects of a process that died held stays held.
    static void releaseAll(const std::string& path);

private:
    int m_fd;
    int m_flags;
};

} // namespace testsupport

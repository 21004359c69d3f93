/*
 * Builds the leftover temporary of an atomic writer that died before committing. It starts a real
 * io::AtomicFileOutputStream on the path, finds the new temporary it made in the folder, and
 * hard-links that under the name the writer's pid would have given it.
 */
#include "support/AbandonedTemporary.h"

#include <io/AtomicFileOutputStream.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <unistd.h>

namespace testsupport {

namespace {

// The names in the folder that begin with prefix.
std::set<std::string> namesStartingWith(const std::filesystem::path& folder, const std::string& prefix) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0)
            names.insert(name);
    }
    return names;
}

} // namespace

std::string abandonedTemporary(const std::string& path, pid_t writer, const std::string& contents) {
    const std::filesystem::path file(path);
    // The prefix this process's temporaries carry, "<name>.tmp-<our pid>-". Names present before
    // the stream opens are set aside, so only the one it adds is taken.
    const std::string ours = file.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-";
    const std::set<std::string> before = namesStartingWith(file.parent_path(), ours);
    io::AtomicFileOutputStream out(path.c_str());
    out.write(contents.data(), static_cast<int>(contents.size()));
    std::string temporary;
    for (const std::string& name : namesStartingWith(file.parent_path(), ours)) {
        if (before.count(name) == 0)
            temporary = name;
    }
    EXPECT_NE("", temporary) << "no temporary of " << path;
    // Keeps the part after our pid and puts the writer's pid in its place, e.g. "f.tmp-100-x"
    // becomes "f.tmp-7-x" for writer 7.
    const std::string kept = (file.parent_path() / (file.filename().string() + ".tmp-" + std::to_string(writer) + "-" +
                                                    temporary.substr(ours.size())))
                                 .string();
    // A hard link shares the temporary's inode, so the kept name holds the written contents under
    // its own directory entry.
    EXPECT_EQ(0, ::link((file.parent_path() / temporary).c_str(), kept.c_str())) << kept;
    return kept;
}

} // namespace testsupport

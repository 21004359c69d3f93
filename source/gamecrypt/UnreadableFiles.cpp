/*
 * Moves an unreadable file out of the way under its own name plus a local timestamp suffix. Paths
 * that could not be moved are remembered, so the first write to one of them tries the move again
 * and throws if it still fails. keepAside reports the outcome either way.
 */
#include <gamecrypt/UnreadableFiles.h>

#include <io/IOException.h>
#include <lang/Debug.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>

namespace gamecrypt {

namespace {

// Renames without replacing a file of the new name.
bool renameFree(const std::string& from, const std::string& to) {
    // RENAME_NOREPLACE makes the rename fail with EEXIST rather than overwrite a file that already
    // has the target name.
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

} // namespace

bool UnreadableFiles::keepAside(const lang::String& path, const lang::String& reason) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    char date[32] = "";
    // If local time cannot be had, the stamp stays empty and the name simply ends in
    // ".unreadable-".
    if (::localtime_r(&now, &local))
        std::strftime(date, sizeof(date), "%Y%m%d-%H%M%S", &local);
    const std::string base = std::string(path.c_str()) + ".unreadable-" + date;
    std::string aside = base;
    bool moved = renameFree(path.c_str(), aside);
    // Only an existing target name leads to another try, with suffixes -2 to -999; a second file
    // set aside in the same second gets "-2". Any other error ends the loop at once.
    for (int n = 2; !moved && errno == EEXIST && n < 1000; ++n) {
        aside = base + "-" + std::to_string(n);
        moved = renameFree(path.c_str(), aside);
    }
    if (!moved) {
        lang::Debug::report("%s cannot be read (%s) nor moved aside (%s): it is left as it is and not written over\n",
                            path.c_str(), reason.c_str(), std::strerror(errno));
        m_stuck.add(path);
        return false;
    }
    lang::Debug::report("%s cannot be read (%s): kept as %s, and the game starts it afresh\n", path.c_str(),
                        reason.c_str(), aside.c_str());
    return true;
}

void UnreadableFiles::beforeWriting(const lang::String& path) {
    for (int i = 0; i < m_stuck.size(); ++i) {
        if (m_stuck[i] != path)
            continue;
        // Removed before retrying; a failed keepAside adds it back, so a later write retries
        // again.
        m_stuck.remove(i);
        if (!keepAside(path, "it could not be read when the game started"))
            lang::throwError(io::IOException(lang::Format("{0} cannot be read and is not written over", path)));
        return;
    }
}

} // namespace gamecrypt

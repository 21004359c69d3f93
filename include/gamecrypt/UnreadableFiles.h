#pragma once

#include <lang/Array.h>
#include <lang/String.h>

namespace gamecrypt {

// The user's files that the game cannot read (written with another key, cut,
// damaged) are moved aside, never written over: the game starts them afresh
// and the old bytes stay for recovery. Putting such a file back under its
// name, with the key it was written with, brings it back.
class UnreadableFiles {
public:
    // Renames the file at path to path + ".unreadable-" + the local date and
    // time (YYYYMMDD-HHMMSS, then "-2", "-3" ... while that name is taken) and
    // writes one line on standard error with the reason it cannot be read.
    // Returns false, after a line that says so, when it cannot be renamed:
    // then beforeWriting refuses the path until it can be.
    bool keepAside(const lang::String& path, const lang::String& reason);

    // Call before writing the file at path: moves aside a file there that
    // could not be moved before. Throws io::IOException "{0} cannot be read
    // and is not written over" while it still cannot be moved.
    void beforeWriting(const lang::String& path);

private:
    lang::Array<lang::String> m_stuck;
};

} // namespace gamecrypt

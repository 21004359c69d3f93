#pragma once

#include <lang/String.h>

namespace gamecrypt {

class CipherKey;

// The files that hold the game's two 32-byte file keys: raw bytes, nothing
// else, read straight into the key. Failures throw io::IOException naming the
// file, never showing a key byte.
class KeyFile {
public:
    static int const KEY_SIZE = 32;

    // The bundle data key's file, in the data folder beside the game data.
    static char const* const BUNDLE_KEY_NAME;

    // Fills key with the 32 bytes of the file that opening path gives (a
    // link is followed). Throws "Failed to open {0}" for a missing file, and
    // "Key file {0} gives no key: {1}" naming what is wrong: not a regular
    // file (a folder, a pipe, a socket, a device), another size, a link to
    // no file, a loop of links, or unreadable. Never waits on a pipe.
    static void read(const lang::String& path, CipherKey& key);

    // Where readOrCreate's key came from.
    enum Source { SOURCE_READ, SOURCE_MADE, SOURCE_REPLACED };

    // As read; a missing file is made first, readable by the user alone, with
    // 32 random bytes flushed to the disk (its folder too, when missing). What
    // is no key (another size, not a regular file, a link to no file, a loop
    // of links) is moved aside as an unreadable file (UnreadableFiles) and a
    // new key made in its place. A regular file that cannot be opened or
    // read (no access, no file handle left, a fault of the disk) may still be
    // the key to the saves: it throws and is never replaced.
    static Source readOrCreate(const lang::String& path, CipherKey& key);

    // The persistence key's file in the user's configuration folder:
    // $XDG_CONFIG_HOME/kivo/persistence.key, or under ~/.config without it.
    static lang::String persistenceKeyPath();
};

} // namespace gamecrypt

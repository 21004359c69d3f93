#pragma once

#include <lang/String.h>

class CipherKey;

// The files that hold the game's two 32-byte file keys: raw bytes, nothing
// else, read straight into the key. Failures throw io::IOException naming the
// file, never showing a key byte.
class KeyFile {
public:
    static int const KEY_SIZE = 32;

    // The bundle data key's file, in the data folder beside the game data.
    static char const* const BUNDLE_KEY_NAME;

    // Fills key with the file's 32 bytes; a missing file or one of another
    // size throws.
    static void read(const lang::String& path, CipherKey& key);

    // Where readOrCreate's key came from.
    enum Source { SOURCE_READ, SOURCE_MADE, SOURCE_REPLACED };

    // As read; a missing file is made first, readable by the user alone, with
    // 32 random bytes (its folder too, when missing). A file of another size,
    // or no file at all (a folder), is moved aside as an unreadable file
    // (UnreadableFiles) and a new key made in its place.
    static Source readOrCreate(const lang::String& path, CipherKey& key);

    // The persistence key's file in the user's configuration folder:
    // $XDG_CONFIG_HOME/kivo/persistence.key, or under ~/.config without it.
    static lang::String persistenceKeyPath();
};

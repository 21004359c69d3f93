// Key files from outside, as the game reads its two keys: the first byte makes
// the key's place a file, a folder, a link to a file or nothing, the rest is
// what the file holds. A file of exactly KEY_SIZE bytes, or a link to one, is
// read as it is; anything else is kept aside and a key made in its place, a file of KEY_SIZE
// bytes readable by the user alone.
#include <gamecrypt/CipherKey.h>
#include <gamecrypt/KeyFile.h>

#include <io/IOException.h>

#include "support/Scratch.h"
#include "support/Speed.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

using gamecrypt::CipherKey;
using gamecrypt::KeyFile;

namespace {

enum Place { PLACE_FILE, PLACE_FOLDER, PLACE_LINK, PLACE_NOTHING, PLACE_COUNT };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    fuzzsupport::skipDiskFlushes();
    const Place place = Place(data[0] % PLACE_COUNT);
    const uint8_t* bytes = data + 1;
    const size_t count = size - 1;
    const std::string path = fuzzsupport::scratchPath("kivo/persistence.key");
    std::filesystem::create_directories(fuzzsupport::scratchPath("kivo"));
    switch (place) {
    case PLACE_FILE:
        fuzzsupport::writeScratchFile("kivo/persistence.key", bytes, count);
        break;
    case PLACE_FOLDER:
        std::filesystem::create_directory(path);
        break;
    case PLACE_LINK:
        fuzzsupport::writeScratchFile("target.key", bytes, count);
        std::filesystem::create_symlink(fuzzsupport::scratchPath("target.key"), path);
        break;
    default:
        break;
    }

    CipherKey key;
    KeyFile::Source source = KeyFile::SOURCE_READ;
    try {
        source = KeyFile::readOrCreate(path.c_str(), key);
    } catch (const io::IOException&) {
        __builtin_trap();
    }
    if (key.size() != KeyFile::KEY_SIZE)
        __builtin_trap();
    if ((place == PLACE_FILE || place == PLACE_LINK) && count == size_t(KeyFile::KEY_SIZE)) {
        if (source != KeyFile::SOURCE_READ || std::memcmp(key.begin(), bytes, count) != 0)
            __builtin_trap();
    } else if (source != (place == PLACE_NOTHING ? KeyFile::SOURCE_MADE : KeyFile::SOURCE_REPLACED) ||
               !std::filesystem::is_regular_file(std::filesystem::symlink_status(path)) ||
               std::filesystem::file_size(path) != size_t(KeyFile::KEY_SIZE) ||
               (std::filesystem::status(path).permissions() & std::filesystem::perms::all) !=
                   (std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)) {
        __builtin_trap();
    }
    fuzzsupport::emptyScratchFolder();
    return 0;
}

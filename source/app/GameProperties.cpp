/*
 * Reads the build's properties file over built-in defaults. read returns the defaults when the
 * file is in neither the installed bundle nor the file system. Otherwise it loads the file, which
 * may be at most 64 KiB, parses it with PropertyParser and copies each known key that is present
 * over its default. Analytics keys must be exactly 20 upper-case letters and digits. Any other
 * value, an oversized file or a short read throws io::IOException naming the path.
 */
#include "GameProperties.h"

#include <gamecore/NewsTitle.h>

#include <io/FileBundle.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <io/PropertyParser.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cerrno>
#include <sys/stat.h>

namespace app {

char const* const GameProperties::FILE_NAME = "game.properties";

namespace {

int const MAX_SIZE = 64 * 1024;
int const ANALYTICS_KEY_LENGTH = 20;

// Fails at the first character outside A to Z and 0 to 9, so 19 or 21 valid characters are both
// rejected.
bool isAnalyticsKey(const char* key) {
    int n = 0;
    for (; key[n]; ++n)
        if (!((key[n] >= 'A' && key[n] <= 'Z') || (key[n] >= '0' && key[n] <= '9')))
            return false;
    return n == ANALYTICS_KEY_LENGTH;
}

// The parser stores its keys in lower case; name is the key as documented.
void take(const io::PropertyParser& properties, const char* name, const char* lowerName, lang::String& value,
          const lang::String& path, bool analyticsKey) {
    const char* text = properties.getString(lowerName);
    // A key that is absent keeps its default.
    if (!text)
        return;
    if (analyticsKey && !isAnalyticsKey(text))
        lang::throwError(
            io::IOException(lang::Format("{0}: {1} must be 20 upper-case letters and digits", path, name)));
    value = text;
}

// The file counts as missing only when stat reports ENOENT; any other stat error falls through to
// reading the file.
bool missing(const lang::String& path) {
    const io::FileBundle* bundle = io::FileInputStream::sm_fileBundle;
    struct stat info;
    return !(bundle && bundle->containsFile(path)) && ::stat(path.c_str(), &info) != 0 && errno == ENOENT;
}

} // namespace

GameProperties::GameProperties()
    : analyticsKeyLite("KIVOLITE000000000001"), analyticsKeyFull("KIVOFULL000000000001"),
      newsTitle(gamecore::DEFAULT_NEWS_TITLE) {
    rating.displayName = "Kivo";
    rating.version = "1.1.1";
    rating.reviewAddress = "http://store.example.com/review?id=";
    rating.storeId = "kivo";
}

GameProperties GameProperties::read(const lang::String& path) {
    GameProperties result;
    if (missing(path))
        return result;
    io::FileInputStream in(path);
    // The reported size is read in one call, and getting fewer bytes than that throws.
    int size = in.available();
    if (size > MAX_SIZE)
        lang::throwError(io::IOException(lang::Format("{0} is larger than 64 KiB", path)));
    lang::Array<char> bytes;
    bytes.resize(size, 0);
    if (in.read(bytes.begin(), size) != size)
        lang::throwError(io::IOException(lang::Format("Failed to read {0}", path)));
    lang::String text;
    text.assign(bytes.begin(), static_cast<unsigned>(size));
    io::PropertyParser properties(text, path);
    take(properties, "analyticsKeyLite", "analyticskeylite", result.analyticsKeyLite, path, true);
    take(properties, "analyticsKeyFull", "analyticskeyfull", result.analyticsKeyFull, path, true);
    take(properties, "displayName", "displayname", result.rating.displayName, path, false);
    take(properties, "version", "version", result.rating.version, path, false);
    take(properties, "reviewAddress", "reviewaddress", result.rating.reviewAddress, path, false);
    take(properties, "storeId", "storeid", result.rating.storeId, path, false);
    take(properties, "newsTitle", "newstitle", result.newsTitle, path, false);
    return result;
}

} // namespace app

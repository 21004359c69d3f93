#pragma once

#include <gamecore/RatingPrompt.h>

#include <lang/String.h>

namespace app {

// The settings of the game's build, read from "game.properties" in the data
// folder: "key = value" lines with "--" comments. The keys, with their
// defaults when the file or the key is missing:
//   analyticsKeyLite, analyticsKeyFull: the analytics application key of each
//     edition, 20 upper-case letters and digits;
//   displayName, version, reviewAddress, storeId: the rating prompt's settings;
//   newsTitle: the title of the game's news page (DEFAULT_NEWS_TITLE).
// The analytics keys are never written anywhere and never shown in a message.
struct GameProperties {
    static char const* const FILE_NAME;

    lang::String analyticsKeyLite;
    lang::String analyticsKeyFull;
    gamecore::RatingPrompt::Settings rating;
    lang::String newsTitle;

    // The defaults.
    GameProperties();

    // The file at path over the defaults; a missing file gives the defaults.
    // A file that cannot be read or parsed, one over 64 KiB and an analytics
    // key of another form throw io::IOException naming the file.
    static GameProperties read(const lang::String& path);
};

} // namespace app

#pragma once

#include <lang/String.h>

namespace gamecore {

// The level server's answer to a level query: keys and values, each followed
// by a comma but the last ("url,U,today,T,seconds-to-next,3600,error,0").
struct LevelServerReply {
    // "url": where the level file is.
    lang::String url;
    // "today", "error-message" and "uid", as given.
    lang::String today;
    lang::String errorMessage;
    lang::String playerId;
    // "seconds-to-next" and "error": the number at the start of the value,
    // truncated toward zero and held to the int range.
    int secondsToNext = -1;
    int error = 0;

    // Reads length bytes of reply. Keys match exactly; other keys are
    // ignored, and a repeated key keeps its last value. Throws lang::Exception
    // "Malformed response" when the parts do not pair up.
    static LevelServerReply parse(const char* text, int length);

    // The level file's address. Throws lang::Exception "Loading level failed"
    // when the server reports an error, "Missing url in response" without one,
    // and "Level url {0} is not http" for any other kind of address.
    lang::String levelUrl() const;
};

} // namespace gamecore

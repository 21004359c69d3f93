/*
 * Reads the level server's comma-separated reply into fields and checks the level address taken
 * from it. parse splits the whole text on every comma and pairs the parts in order, so a value
 * that itself holds a comma shifts every later pair. levelUrl validates the parsed fields before
 * the download fetches anything from them.
 */
#include "LevelServerReply.h"

#include <lang/Array.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Math.h>
#include <lang/throwError.h>

namespace gamecore {

namespace {

int numberOf(const lang::String& value) {
    // The leading number is taken and then held to int: "3600.9" becomes 3600, and a value beyond
    // the int range becomes its nearest bound.
    return lang::Math::saturatedInt(lang::String::scanDouble(value.c_str(), nullptr, nullptr));
}

} // namespace

LevelServerReply LevelServerReply::parse(const char* text, int length) {
    lang::String whole;
    whole.assign(text, static_cast<unsigned>(length));
    const lang::Array<lang::String> parts = whole.split(",");
    // An odd count cannot pair up: "url,U,today" has three parts and is refused.
    if (parts.size() % 2 != 0)
        lang::throwError(lang::Exception(lang::Format("Malformed response")));

    LevelServerReply reply;
    for (int i = 0; i < parts.size(); i += 2) {
        const lang::String& key = parts[i];
        const lang::String& value = parts[i + 1];
        if (key == "url")
            reply.url = value;
        else if (key == "today")
            reply.today = value;
        else if (key == "seconds-to-next")
            reply.secondsToNext = numberOf(value);
        else if (key == "error")
            reply.error = numberOf(value);
        else if (key == "error-message")
            reply.errorMessage = value;
        else if (key == "uid")
            reply.playerId = value;
    }
    return reply;
}

lang::String LevelServerReply::levelUrl() const {
    if (error != 0)
        lang::throwError(lang::Exception(lang::Format("Loading level failed")));
    if (url.length() == 0)
        lang::throwError(lang::Exception(lang::Format("Missing url in response")));
    lang::String scheme;
    scheme.assign(url, 0, 7);
    if (scheme.toUpperCase() != "HTTP://")
        lang::throwError(lang::Exception(lang::Format("Level url {0} is not http", url)));
    return url;
}

} // namespace gamecore

#pragma once

#include <lang/Hash.h>
#include <lang/Hashtable.h>
#include <lang/String.h>

namespace gamecore {

class AnalyticsClient;

// The game's analytics calls, passed to the installed client. Nothing here
// reports back or fails visibly. Main thread only.
class GameFlurry {
public:
    using Parameters = lang::Hashtable<lang::String, lang::String, lang::Hash<lang::String>>;

    // The client that receives everything from now on; null drops it all. Not
    // owned: it must stay until it is replaced.
    static void setClient(AnalyticsClient* client);

    // Starts the session and switches off the client's session reports on
    // close and on pause.
    static void startSession(const char* key);
    // The session lasts until the process ends.
    static void endSession();

    static void logEvent(const lang::String& name);
    // The parameters go in the table's iteration order.
    static void logEvent(const lang::String& name, const Parameters& parameters);
    static void logEvent(const lang::String& name, const lang::String& key, const lang::String& value);
};

} // namespace gamecore

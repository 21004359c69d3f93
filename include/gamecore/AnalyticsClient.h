#pragma once

#include <lang/Array.h>
#include <lang/String.h>

namespace gamecore {

// The usage-analytics client that GameFlurry talks to. Main thread only.
class AnalyticsClient {
public:
    virtual ~AnalyticsClient() {}

    // The application key names the application to the service; a client
    // never writes, logs or shows it.
    virtual void startSession(const lang::String& key) = 0;
    // Whether the client sends a report of the session when the application
    // closes, and when it goes to the background.
    virtual void setSessionReportsOnClose(bool send) = 0;
    virtual void setSessionReportsOnPause(bool send) = 0;

    virtual void logEvent(const lang::String& name) = 0;

    // The parameters as two parallel lists, names and values, in the order
    // they came in.
    virtual void logEvent(const lang::String& name, const lang::Array<lang::String>& names,
                          const lang::Array<lang::String>& values) = 0;
};

} // namespace gamecore

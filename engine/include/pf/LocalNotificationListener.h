#pragma once

#include <lang/String.h>

namespace pf {

// Told the event name of each local notification that arrives while the
// application runs.
class LocalNotificationListener {
public:
    virtual ~LocalNotificationListener() {}
    virtual void notificationReceived(const lang::String& eventName) = 0;
};

} // namespace pf

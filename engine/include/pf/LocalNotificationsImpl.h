#pragma once

#include <lang/Array.h>
#include <lang/String.h>

namespace pf {

class LocalNotificationListener;
struct LocalNotification;

// The event names of arriving local notifications, and who hears them. The
// shell delivers the notifications. Main thread only.
class LocalNotificationsImpl {
public:
    // Local notifications arrive on every system this runs on.
    static bool isNotificationSupportAvailable() { return true; }
    // The value under "eventName" in the notification's user information;
    // null for a null notification or one without it. Valid while the
    // notification is unchanged.
    static const char* getEventName(const LocalNotification* notification);
    // Tells every listener, in list order.
    static void notifyListeners(const lang::String& eventName);

    // Not owned; empty until someone adds a listener.
    static lang::Array<LocalNotificationListener*> sm_listeners;
};

} // namespace pf

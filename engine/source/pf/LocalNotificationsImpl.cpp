/*
 * Keeps one static listener list and passes each listener an event name, read from a
 * notification's userInfo key "eventName".
 */
#include <pf/LocalNotificationsImpl.h>

#include <pf/LocalNotification.h>
#include <pf/LocalNotificationListener.h>

namespace pf {

lang::Array<LocalNotificationListener*> LocalNotificationsImpl::sm_listeners;

const char* LocalNotificationsImpl::getEventName(const LocalNotification* notification) {
    static const lang::String key("eventName");
    // No notification or no such key gives nullptr.
    if (!notification || !notification->userInfo.containsKey(key))
        return nullptr;
    return notification->userInfo.get(key).c_str();
}

void LocalNotificationsImpl::notifyListeners(const lang::String& eventName) {
    // Listeners are told in array order, with size read on every pass.
    for (int i = 0; i < sm_listeners.size(); ++i)
        sm_listeners[i]->notificationReceived(eventName);
}

} // namespace pf

/*
 * Tests the static helpers of LocalNotificationsImpl. getEventName reads the "eventName" entry of
 * a notification's user information, and notifyListeners calls every listener in the static
 * sm_listeners list. Listener writes its name with each event into a shared vector, so the vector
 * shows the order of the calls.
 */
#include <pf/LocalNotification.h>
#include <pf/LocalNotificationListener.h>
#include <pf/LocalNotificationsImpl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using pf::LocalNotificationsImpl;

namespace {

struct Listener : pf::LocalNotificationListener {
    Listener(std::vector<std::string>& heard, const char* name) : m_heard(heard), m_name(name) {}
    void notificationReceived(const lang::String& eventName) override {
        // Each call appends "name event", e.g. "first dailyBonus", so the vector's order is the
        // order of the calls.
        m_heard.push_back(m_name + " " + eventName.c_str());
    }
    std::vector<std::string>& m_heard;
    std::string m_name;
};

TEST(LocalNotifications, EventNameIsTheUserInformationsEventNameOrNull) {
    EXPECT_EQ(LocalNotificationsImpl::getEventName(nullptr), nullptr);
    pf::LocalNotification notification;
    notification.userInfo[lang::String("sound")] = lang::String("chime");
    // Another key alone gives null: only the "eventName" entry gives a name.
    EXPECT_EQ(LocalNotificationsImpl::getEventName(&notification), nullptr);
    notification.userInfo[lang::String("eventName")] = lang::String("dailyBonus");
    EXPECT_STREQ(LocalNotificationsImpl::getEventName(&notification), "dailyBonus");
    EXPECT_TRUE(LocalNotificationsImpl::isNotificationSupportAvailable());
}

TEST(LocalNotifications, ListenersAreToldInListOrder) {
    std::vector<std::string> heard;
    Listener first(heard, "first");
    Listener second(heard, "second");
    LocalNotificationsImpl::sm_listeners.add(&first);
    LocalNotificationsImpl::sm_listeners.add(&second);
    LocalNotificationsImpl::notifyListeners("dailyBonus");
    // The list is static and points at these stack objects, so it is emptied before they go out of
    // scope and before any other test uses it.
    LocalNotificationsImpl::sm_listeners.clear();
    EXPECT_EQ(heard, (std::vector<std::string>{"first dailyBonus", "second dailyBonus"}));
}

} // namespace

#pragma once

#include <lang/Hashtable.h>
#include <lang/String.h>

namespace pf {

// A local notification as it reaches the application: the user information
// it was scheduled with.
struct LocalNotification {
    lang::Hashtable<lang::String, lang::String> userInfo;
};

} // namespace pf

#pragma once

#include <lang/Object.h>
#include <lang/String.h>

namespace pf {

class AlertBox;
class AlertBoxListener;

// The platform side of pf::AlertBox: shows one alert through the platform
// host per call and keeps nothing.
class AlertBoxImpl : public lang::Object {
public:
    // As pf::AlertBox::show; the listener is told with box.
    int show(AlertBox* box, const lang::String& title, const lang::String& message, int buttons,
             AlertBoxListener* listener);
};

} // namespace pf

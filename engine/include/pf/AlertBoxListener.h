#pragma once

namespace pf {

class AlertBox;

// Told the result code of an alert before pf::AlertBox::show returns it.
class AlertBoxListener {
public:
    virtual ~AlertBoxListener() {}
    virtual void result(AlertBox* box, int code) = 0;
};

} // namespace pf

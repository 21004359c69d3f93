#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace pf {

class AlertBoxImpl;
class AlertBoxListener;

// A modal system alert: a title, a message and one of five fixed button sets.
// It can be shown again and again. Main thread only.
class AlertBox : public lang::Object {
public:
    // The button sets, their buttons in order.
    enum ButtonSet {
        BUTTONS_OK,                 // "Ok"
        BUTTONS_OK_CANCEL,          // "Ok", "Cancel"
        BUTTONS_ABORT_RETRY_IGNORE, // "Abort", "Retry", "Ignore"
        BUTTONS_YES_NO,             // "Yes", "No"
        BUTTONS_RETRY_CANCEL,       // "Retry", "Cancel"
        BUTTONS_COUNT,
    };

    // What show returns: the pressed button's meaning.
    enum Result {
        RESULT_NOT_SHOWN = -1,
        RESULT_OK = 1,
        RESULT_CANCEL,
        RESULT_ABORT,
        RESULT_RETRY,
        RESULT_IGNORE,
        RESULT_YES,
        RESULT_NO,
    };

    AlertBox();
    ~AlertBox() override;

    // Shows the alert and waits until a button is pressed, running the main
    // loop meanwhile (other main-thread handlers may run inside), and returns
    // the button's result code, or RESULT_NOT_SHOWN when this platform can
    // show no alert now. The listener, when given, is told the same code
    // first. A button set outside ButtonSet throws lang::Exception before
    // anything is shown.
    int show(const lang::String& title, const lang::String& message, int buttons, AlertBoxListener* listener);

private:
    lang::Ptr<AlertBoxImpl> m_impl;
};

} // namespace pf

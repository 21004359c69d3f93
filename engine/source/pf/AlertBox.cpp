#include <pf/AlertBox.h>

#include "AlertBoxImpl.h"

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <pf/AlertBoxListener.h>
#include <pf/PlatformHost.h>

namespace pf {

namespace {

// The buttons of each set, and the result code of each button: an index past
// the last code takes the last ("any other").
struct Buttons {
    const char* names[3];
    int count;
    int codes[3];
};

const Buttons sg_sets[AlertBox::BUTTONS_COUNT] = {
    {{"Ok"}, 1, {AlertBox::RESULT_OK}},
    {{"Ok", "Cancel"}, 2, {AlertBox::RESULT_OK, AlertBox::RESULT_CANCEL}},
    {{"Abort", "Retry", "Ignore"}, 3, {AlertBox::RESULT_ABORT, AlertBox::RESULT_RETRY, AlertBox::RESULT_IGNORE}},
    {{"Yes", "No"}, 2, {AlertBox::RESULT_YES, AlertBox::RESULT_NO}},
    {{"Retry", "Cancel"}, 2, {AlertBox::RESULT_RETRY, AlertBox::RESULT_CANCEL}},
};

} // namespace

AlertBox::AlertBox() : m_impl(new AlertBoxImpl) {}

AlertBox::~AlertBox() = default;

int AlertBox::show(const lang::String& title, const lang::String& message, int buttons, AlertBoxListener* listener) {
    return m_impl->show(this, title, message, buttons, listener);
}

int AlertBoxImpl::show(AlertBox* box, const lang::String& title, const lang::String& message, int buttons,
                       AlertBoxListener* listener) {
    // An alert without buttons could never be closed.
    if (buttons < 0 || buttons >= AlertBox::BUTTONS_COUNT)
        lang::throwError(lang::Exception(lang::Format("No alert button set {0}", buttons)));
    const Buttons& set = sg_sets[buttons];
    const int pressed = PlatformHost::get().runAlert(title, message, set.names, set.count);
    const int code = pressed < 0 ? static_cast<int>(AlertBox::RESULT_NOT_SHOWN)
                                 : set.codes[pressed < set.count ? pressed : set.count - 1];
    if (listener)
        listener->result(box, code);
    return code;
}

} // namespace pf

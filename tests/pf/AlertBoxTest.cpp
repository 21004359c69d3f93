/*
 * Tests pf::AlertBox::show with a RecordingHost. While the host exists, each alert shown is
 * recorded as one line in calls, and it answers with the button index in its pressed field; with
 * no host, nothing is shown. show returns the chosen button's code and also passes the box and
 * that code once to the listener, if one is given. A press past the set's last button gives the
 * last button's code. A button set outside the five known ones throws before anything is shown or
 * reported.
 */
#include "support/RecordingHost.h"

#include "support/ThrownMessage.h"

#include <pf/AlertBox.h>
#include <pf/AlertBoxListener.h>

#include <gtest/gtest.h>

using pf::AlertBox;

namespace {

struct Listener : pf::AlertBoxListener {
    std::vector<std::pair<AlertBox*, int>> results;
    // Stores every call, so the tests can check that result came exactly once and carried the box
    // itself.
    void result(AlertBox* box, int code) override { results.emplace_back(box, code); }
};

TEST(AlertBox, EveryButtonOfEverySetGivesItsCodeToTheListenerAndTheCaller) {
    const struct {
        const char* name;
        int set;
        const char* buttons;
        int codes[3];
    } rows[] = {
        {"ok", AlertBox::BUTTONS_OK, "Ok", {1, 1, 1}},
        {"ok cancel", AlertBox::BUTTONS_OK_CANCEL, "Ok,Cancel", {1, 2, 2}},
        {"abort retry ignore", AlertBox::BUTTONS_ABORT_RETRY_IGNORE, "Abort,Retry,Ignore", {3, 4, 5}},
        {"yes no", AlertBox::BUTTONS_YES_NO, "Yes,No", {6, 7, 7}},
        {"retry cancel", AlertBox::BUTTONS_RETRY_CANCEL, "Retry,Cancel", {4, 2, 2}},
    };
    testsupport::RecordingHost host;
    lang::Ptr<AlertBox> box = new AlertBox;
    for (const auto& row : rows) {
        // The third index stands for any button past the set's last.
        for (int pressed = 0; pressed < 3; ++pressed) {
            SCOPED_TRACE(std::string(row.name) + ", button " + std::to_string(pressed));
            host.pressed = pressed;
            host.calls.clear();
            // A new listener for each press, so each one must hold exactly that press's single
            // result.
            Listener listener;
            EXPECT_EQ(box->show("Title", "Text", row.set, &listener), row.codes[pressed]);
            EXPECT_EQ(host.calls, std::vector<std::string>{std::string("alert Title: Text [") + row.buttons + "]"});
            ASSERT_EQ(listener.results.size(), 1u);
            EXPECT_EQ(listener.results[0].first, box.ptr());
            EXPECT_EQ(listener.results[0].second, row.codes[pressed]);
        }
    }
}

TEST(AlertBox, TwoAlertsFromOneBoxEachWaitForTheirOwnButton) {
    testsupport::RecordingHost host;
    lang::Ptr<AlertBox> box = new AlertBox;
    host.pressed = 0;
    // The box keeps no answer between calls: the second show gets index 1 and answers No, not the
    // first Yes.
    EXPECT_EQ(box->show("First", "", AlertBox::BUTTONS_YES_NO, nullptr), AlertBox::RESULT_YES);
    host.pressed = 1;
    EXPECT_EQ(box->show("Second", "", AlertBox::BUTTONS_YES_NO, nullptr), AlertBox::RESULT_NO);
    EXPECT_EQ(host.calls.size(), 2u);
}

TEST(AlertBox, WithoutAShellNoAlertIsShownAndTheAnswerIsMinusOne) {
    lang::Ptr<AlertBox> box = new AlertBox;
    Listener listener;
    // Even unshown, the listener still hears the result once, and the answer is -1.
    EXPECT_EQ(box->show("Title", "Text", AlertBox::BUTTONS_OK, &listener), AlertBox::RESULT_NOT_SHOWN);
    ASSERT_EQ(listener.results.size(), 1u);
    EXPECT_EQ(listener.results[0].second, -1);
}

TEST(AlertBox, ButtonSetOutsideTheFiveThrowsBeforeShowing) {
    testsupport::RecordingHost host;
    lang::Ptr<AlertBox> box = new AlertBox;
    Listener listener;
    // The five sets are 0 to 4, so -1 and 5 are the nearest values just outside them.
    for (int set : {-1, 5}) {
        EXPECT_EQ(thrownMessage([&] { box->show("Title", "Text", set, &listener); }),
                  "No alert button set " + std::to_string(set));
    }
    // Nothing was shown and nothing was reported, so the throw came before the host and the
    // listener were reached.
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(listener.results.empty());
}

} // namespace

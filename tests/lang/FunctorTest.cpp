/*
 * Checks that lang::Functor copies keep their own bound arguments and target. A clone stays
 * callable after the original is deleted and the String it was built from is changed. Calls
 * through a member pointer dispatch virtually, and an empty Functor can be copied and destroyed.
 * Recorder logs each call into m_calls so the tests can compare what ran.
 */
#include <lang/Functor.h>
#include <lang/String.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Recorder {
public:
    virtual ~Recorder() {}

    // Changes its parameters, which must not reach the bound values.
    void take(lang::String first, lang::String second) {
        m_calls.push_back(std::string(first.c_str()) + "|" + second.c_str());
        // These assignments change only the by-value parameters; if they reached the bound values,
        // the second call would log different text.
        first = "changed";
        second += "!";
    }

    virtual void hello() { m_calls.push_back("base"); }

    std::vector<std::string> m_calls;
};

class LoudRecorder : public Recorder {
public:
    void hello() override { m_calls.push_back("override"); }
};

typedef lang::Func3<void, void (Recorder::*)(lang::String, lang::String), Recorder*, lang::String, lang::String>
    TakeCall;
typedef lang::Func1<void, void (Recorder::*)(), Recorder*> HelloCall;

TEST(FunctorTest, CloneOwnsItsStringsAfterTheOriginalGoes) {
    Recorder recorder;
    // Longer than the inline buffer, so each copy has a heap block of its own.
    lang::String first("http://127.0.0.1/a/rather/long/request/address?date=1");
    // first is passed into TakeCall by value, so overwriting it afterwards must not change what
    // the clone logs.
    auto* original = new lang::Functor(new TakeCall(&Recorder::take, &recorder, first, lang::String("level.lua")));
    lang::Functor clone(*original);
    delete original;
    first = "overwritten";

    clone();
    clone();

    std::string expected = "http://127.0.0.1/a/rather/long/request/address?date=1|level.lua";
    EXPECT_EQ(recorder.m_calls, (std::vector<std::string>{expected, expected}));
}

TEST(FunctorTest, VirtualMemberRunsTheOverride) {
    LoudRecorder recorder;
    // The member pointer names Recorder::hello but the object is a LoudRecorder, so the call must
    // go through the virtual table to log "override".
    lang::Functor call(new HelloCall(&Recorder::hello, &recorder));
    lang::Functor copy(call);

    copy();

    EXPECT_EQ(recorder.m_calls, std::vector<std::string>{"override"});
}

TEST(FunctorTest, EmptyFunctorCopiesAndGoesQuietly) {
    lang::Functor empty;
    lang::Functor copy(empty);
}

} // namespace

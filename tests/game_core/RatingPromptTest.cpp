/*
 * Tests the rating prompt against a scripted platform and a fake clock, with its state kept in a
 * properties file in a temporary directory. prompt() builds a new RatingPrompt on each call, so
 * counts carry from one launch to the next only through that file, which the damaged-file and
 * wrong-kind tests edit directly. The tests pin down the rule: ask on a use past the 20th once
 * three days have passed since the first use, wait a day after remind later, and stop for the
 * version after decline or rate.
 */
#include <gamecore/RatingPrompt.h>

#include "support/FakeXdgOpen.h"
#include "support/RecordingHost.h"
#include "support/RowName.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using gamecore::RatingPrompt;

using testsupport::TempDir;

namespace {

// The time the prompt sees, in seconds; the fixture starts it at 1700000000 and tests move it
// forward.
int64_t s_now = 0;
int64_t testClock() { return s_now; }

int64_t const DAY = 86400;

// Answers every question with the next answer given and keeps what it saw.
class ScriptedPlatform : public RatingPrompt::Platform {
public:
    // Records each question as title|message|cancel|rate|later and returns the preset answer.
    RatingPrompt::Answer ask(const lang::String& title, const lang::String& message, const lang::String& cancelButton,
                             const lang::String& rateButton, const lang::String& laterButton) override {
        questions.push_back(std::string(title.c_str()) + "|" + message.c_str() + "|" + cancelButton.c_str() + "|" +
                            rateButton.c_str() + "|" + laterButton.c_str());
        return answer;
    }
    void openUrl(const lang::String& url) override { urls.push_back(url.c_str()); }

    RatingPrompt::Answer answer = RatingPrompt::ANSWER_REMIND_LATER;
    std::vector<std::string> questions;
    std::vector<std::string> urls;
};

class RatingPromptTest : public testing::Test {
protected:
    TempDir dir;
    ScriptedPlatform platform;
    // Holds the name, the version, the store address prefix and the id; the rate answer opens the
    // prefix followed by the id.
    RatingPrompt::Settings settings{"Kivo", "1.1.1", "https://store.example/review?id=", "12345"};

    RatingPromptTest() { s_now = 1700000000; }

    RatingPrompt prompt() {
        return RatingPrompt(dir.file("rating.properties").c_str(), settings, &platform, testClock);
    }

    // Launches until the given number of uses is counted.
    void use(int times) {
        for (int i = 0; i < times; ++i)
            prompt().appLaunched();
    }
};

TEST_F(RatingPromptTest, AsksOnlyAfterThreeDaysAndMoreThanTwentyUses) {
    use(20);
    s_now += 3 * DAY;
    prompt().appEnteredForeground(true);
    ASSERT_EQ(1u, platform.questions.size()) << "the 21st use, three days on";
    // The message field is empty, which leaves two bars together.
    EXPECT_EQ("If you like Kivo, please rate it.||No, Thanks|Rate Now|Remind me later", platform.questions[0]);
}

TEST_F(RatingPromptTest, TheTwentiethUseDoesNotAskEvenAfterThreeDays) {
    // The first use starts the three days, so 19 more uses three days later bring only 20 and no
    // question; the 21st asks.
    use(1);
    s_now += 3 * DAY;
    use(19);
    EXPECT_TRUE(platform.questions.empty());
    use(1);
    EXPECT_EQ(1u, platform.questions.size());
}

TEST_F(RatingPromptTest, ManyUsesWithinThreeDaysDoNotAsk) {
    use(30);
    // One second short of three days still does not ask, whatever the count.
    s_now += 3 * DAY - 1;
    use(1);
    EXPECT_TRUE(platform.questions.empty());
}

TEST_F(RatingPromptTest, AForegroundWithoutPromptingCountsButDoesNotAsk) {
    use(20);
    s_now += 3 * DAY;
    prompt().appEnteredForeground(false);
    EXPECT_TRUE(platform.questions.empty());
}

TEST_F(RatingPromptTest, RemindLaterWaitsADay) {
    use(20);
    s_now += 3 * DAY;
    use(1);
    // The five uses within a day of remind later ask nothing; the first use a full day on asks
    // again.
    s_now += DAY - 1;
    use(5);
    EXPECT_EQ(1u, platform.questions.size());
    s_now += 1;
    use(1);
    EXPECT_EQ(2u, platform.questions.size());
}

TEST_F(RatingPromptTest, DecliningOrRatingEndsTheQuestionsForTheVersion) {
    for (RatingPrompt::Answer answer : {RatingPrompt::ANSWER_DECLINE, RatingPrompt::ANSWER_RATE}) {
        TempDir fresh;
        platform = ScriptedPlatform();
        platform.answer = answer;
        RatingPrompt p(fresh.file("rating.properties").c_str(), settings, &platform, testClock);
        for (int i = 0; i < 20; ++i)
            p.appLaunched();
        s_now += 3 * DAY;
        for (int i = 0; i < 10; ++i)
            p.appLaunched();
        // Thirty days and 31 uses on, no second question comes, and only the rate answer opened
        // the store address.
        s_now += 30 * DAY;
        p.appLaunched();
        EXPECT_EQ(1u, platform.questions.size()) << answer;
        EXPECT_EQ(answer == RatingPrompt::ANSWER_RATE
                      ? std::vector<std::string>{"https://store.example/review?id=12345"}
                      : std::vector<std::string>{},
                  platform.urls);
    }
}

TEST_F(RatingPromptTest, ANewVersionCountsAfresh) {
    platform.answer = RatingPrompt::ANSWER_DECLINE;
    use(20);
    s_now += 3 * DAY;
    use(1);
    ASSERT_EQ(1u, platform.questions.size());
    // A new version resets the uses and the first-use time, so 21 immediate uses do not ask.
    settings.version = "1.2";
    use(21);
    EXPECT_EQ(1u, platform.questions.size()) << "three days from the first use of the new version";
    s_now += 3 * DAY;
    use(1);
    EXPECT_EQ(2u, platform.questions.size());
}

TEST_F(RatingPromptTest, ADamagedStateFileStartsAfresh) {
    use(20);
    s_now += 3 * DAY;
    // An unreadable file is thrown away: the count restarts at 1 and no question is asked.
    dir.write("rating.properties", "uses = = ;\n\x01garbage");
    use(1);
    EXPECT_TRUE(platform.questions.empty());
    EXPECT_NE(std::string::npos, TempDir::read(dir.file("rating.properties")).find("uses = 1\n"));
}

TEST_F(RatingPromptTest, AStateFileLargerThanItsOwnStartsAfresh) {
    use(20);
    s_now += 3 * DAY;
    // A file padded with over 4096 more bytes is discarded the same way, even though its counts
    // are intact.
    dir.write("rating.properties",
              TempDir::read(dir.file("rating.properties")) + "padding = " + std::string(4096, 'x') + "\n");
    use(1);
    EXPECT_TRUE(platform.questions.empty());
    EXPECT_NE(std::string::npos, TempDir::read(dir.file("rating.properties")).find("uses = 1\n"));
}

// A value of another kind than the prompt reads there counts as absent (a
// flag not set, no count, no date), and the rest of the counts is kept.
struct WrongKindRow {
    const char* name;
    const char* key;
    const char* written;
    // The key's line after the next use.
    const char* then;
};

class RatingPromptWrongKind : public RatingPromptTest, public testing::WithParamInterface<WrongKindRow> {};

TEST_P(RatingPromptWrongKind, CountsAsAbsentAndTheRestIsKept) {
    const std::string path = dir.file("rating.properties");
    const std::string counts = "version = 1.1.1\nfirstuse = 1700000000\nuses = 5\ndeclined = false\nrated = false\n"
                               "remindat = 1700086400\n";
    // Replaces the text from the start of the key's line up to that line's newline with the given
    // line.
    const auto withLine = [&](const std::string& text, const std::string& key, const std::string& line) {
        const size_t at = text.find(key + " = ");
        return text.substr(0, at) + line + text.substr(text.find('\n', at));
    };
    dir.write("rating.properties",
              withLine(counts, GetParam().key, std::string(GetParam().key) + " = " + GetParam().written));
    use(1);
    const std::string used = withLine(counts, "uses", "uses = 6");
    // Apart from uses going from 5 to 6, only the bad key's line changes, so the other values were
    // read and written back.
    EXPECT_EQ(withLine(used, GetParam().key, GetParam().then), TempDir::read(path));
}

// The bad values become false, 0 or a fresh count; a word for uses restarts it at 1.
INSTANTIATE_TEST_SUITE_P(Rows, RatingPromptWrongKind,
                         testing::Values(WrongKindRow{"DeclinedWord", "declined", "maybe", "declined = false"},
                                         WrongKindRow{"RatedNumber", "rated", "2", "rated = false"},
                                         WrongKindRow{"RatedTable", "rated", "{}", "rated = false"},
                                         WrongKindRow{"UsesWord", "uses", "many", "uses = 1"},
                                         WrongKindRow{"FirstUseWord", "firstuse", "yesterday", "firstuse = 0"},
                                         WrongKindRow{"RemindAtBoolean", "remindat", "true", "remindat = 0"}),
                         testsupport::RowName());

TEST_F(RatingPromptTest, TheSystemPlatformAsksThroughTheShellAndOpensTheStoreThroughTheLauncher) {
    testsupport::RecordingHost host;
    testsupport::FakeXdgOpen xdgOpen;
    RatingPrompt system(dir.file("rating.properties").c_str(), settings, &RatingPrompt::systemPlatform(), testClock);
    for (int i = 0; i < 20; ++i)
        system.appLaunched();
    s_now += 3 * DAY;
    // -1 is an alert that could not be shown, so the next launch asks again. 1 picks the second
    // button, Rate Now, which opens the store through the launcher and ends the questions.
    host.pressed = -1;
    system.appLaunched();
    host.pressed = 1;
    system.appLaunched();
    system.appLaunched();
    // The shell alert text is the title, a colon, the empty message, then the buttons in brackets.
    const std::string question = "alert If you like Kivo, please rate it.:  [No, Thanks,Rate Now,Remind me later]";
    EXPECT_EQ((std::vector<std::string>{question, question}), host.calls)
        << "an alert that could not be shown is asked again; one rated is not";
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"https://store.example/review?id=12345"}}), xdgOpen.runs(1));
}

TEST_F(RatingPromptTest, WithoutAPlatformItCountsButNeverAsks) {
    // A null platform still counts each launch, so one use with the scripted platform (22 uses in
    // all, three days on) asks.
    RatingPrompt quiet(dir.file("rating.properties").c_str(), settings, nullptr, testClock);
    for (int i = 0; i < 20; ++i)
        quiet.appLaunched();
    s_now += 3 * DAY;
    quiet.appLaunched();
    use(1);
    EXPECT_EQ(1u, platform.questions.size()) << "the counts were kept all along";
}

} // namespace

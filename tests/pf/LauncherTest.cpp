/*
 * Checks pf::Launcher::openURL against a fake xdg-open from testsupport::FakeXdgOpen, which
 * records the arguments and the blocked signals of each run. The first test sends a table of
 * addresses, expects true only for absolute web and mail addresses, and expects each of those as a
 * run whose one argument is the address. It also checks that no shell ran the address. The other
 * tests check that the spawned program gets SIGINT and SIGTERM unblocked, and that nothing opens
 * when xdg-open cannot be found.
 */
#include "support/FakeXdgOpen.h"

#include <pf/Launcher.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace {

TEST(Launcher, OnlyAbsoluteWebAndMailAddressesReachXdgOpenEachAsItsOneArgument) {
    testsupport::FakeXdgOpen xdgOpen;
    // A shell that read the backquotes or the semicolon in the "shell words" row would create this
    // file, so it must not exist at the end.
    const std::string trap = xdgOpen.dir().file("pwned");
    const struct {
        const char* name;
        std::string url;
        bool opened;
    } rows[] = {
        {"http", "http://example.com/news", true},
        {"https in capitals", "HTTPS://example.com/a?b=c#d", true},
        {"mailto", "mailto:player@example.com?subject=Hi", true},
        {"shell words stay words", "http://example.com/;touch${IFS}" + trap + "`touch${IFS}" + trap + "`", true},
        {"empty", "", false},
        {"no scheme", "example.com", false},
        {"file", "file:///etc/passwd", false},
        {"file without slashes", "file:name", false},
        {"javascript", "javascript:alert(1)", false},
        {"ftp", "ftp://example.com/", false},
        {"http without host", "http://", false},
        {"http with empty host", "http:///etc/passwd", false},
        {"http with one slash", "http:/example.com", false},
        {"mailto without recipient", "mailto:", false},
        {"leading dash", "-http://example.com/", false},
        {"option", "--help", false},
        {"space", "http://example.com/a b", false},
        {"tab", "http://example.com/a\tb", false},
        {"line feed", "http://example.com/\n--help", false},
        {"delete", "http://example.com/\x7f", false},
        {"NUL inside", std::string("http://example.com/\0--help", 26), false},
    };
    lang::Ptr<pf::Launcher> launcher = new pf::Launcher;
    std::vector<std::vector<std::string>> want;
    for (const auto& row : rows) {
        lang::String url;
        // The URL is assigned with its length so the "NUL inside" row keeps its bytes past the NUL
        // instead of ending there.
        url.assign(row.url.data(), static_cast<unsigned>(row.url.size()));
        EXPECT_EQ(launcher->openURL(url), row.opened) << row.name;
        if (row.opened)
            want.push_back({row.url});
    }
    // The runs are sorted together with the expectations, so the order in which the runs are
    // recorded does not matter.
    std::vector<std::vector<std::string>> runs = xdgOpen.runs(want.size());
    std::sort(runs.begin(), runs.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(runs, want);
    // access fails when the file is absent, so a shell that ran the address would fail this check.
    EXPECT_NE(::access(trap.c_str(), F_OK), 0) << "a shell ran the address";
}

// The game's loop keeps SIGINT and SIGTERM blocked: what it opens must still
// end on them.
TEST(Launcher, TheOpenedProgramGetsTheTerminationSignalsBack) {
    testsupport::FakeXdgOpen xdgOpen;
    sigset_t termination;
    sigset_t before;
    sigemptyset(&termination);
    sigaddset(&termination, SIGINT);
    sigaddset(&termination, SIGTERM);
    // Blocks both signals on this thread, as the loop does, and keeps the earlier mask to restore.
    ASSERT_EQ(0, pthread_sigmask(SIG_BLOCK, &termination, &before));
    lang::Ptr<pf::Launcher> launcher = new pf::Launcher;
    const bool opened = launcher->openURL("http://example.com/");
    // The mask is restored before any assertion can return, so later tests do not run with the
    // signals blocked.
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_TRUE(opened);
    ASSERT_EQ(1u, xdgOpen.runs(1).size());
    const std::vector<unsigned long long> blocked = xdgOpen.blockedSignals();
    ASSERT_EQ(1u, blocked.size());
    // The recorded mask is read as a bit set in which signal n is bit n - 1.
    EXPECT_EQ(0u, blocked[0] & (1ull << (SIGINT - 1)));
    EXPECT_EQ(0u, blocked[0] & (1ull << (SIGTERM - 1)));
}

TEST(Launcher, WithoutXdgOpenNothingOpens) {
    testsupport::TempDir empty;
    // PATH names only an empty directory, so no xdg-open can be found and openURL must report
    // false.
    testsupport::ScopedEnv path("PATH", empty.path().c_str());
    lang::Ptr<pf::Launcher> launcher = new pf::Launcher;
    EXPECT_FALSE(launcher->openURL("http://example.com/"));
}

} // namespace

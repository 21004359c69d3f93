/*
 * Checks that each CompletionQueue::run executes only the tasks posted before it began, in posting
 * order. It also checks that tasks of a cancelled owner are dropped, even when another task
 * cancels them during the run, and that a throwing task does not stop the rest.
 */
#include <CompletionQueue.h>

#include <lang/Exception.h>
#include <lang/throwError.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using gamecore::CompletionQueue;

namespace {

TEST(CompletionQueue, RunsWhatWasPostedBeforeInOrderAndWhatTheyPostNextTime) {
    CompletionQueue queue;
    std::string log;
    int owner = 0;
    // A task posted from inside a running task waits for the next run, so this run logs only a and
    // b.
    queue.post(&owner, [&]() {
        log += "a;";
        queue.post(&owner, [&]() { log += "c;"; });
    });
    queue.post(&owner, [&]() { log += "b;"; });
    queue.run();
    EXPECT_EQ("a;b;", log);
    EXPECT_FALSE(queue.empty());
    queue.run();
    EXPECT_EQ("a;b;c;", log);
    EXPECT_TRUE(queue.empty());
}

TEST(CompletionQueue, CancelledTasksNeverRunAlsoWhenATaskCancelsThem) {
    CompletionQueue queue;
    std::string log;
    int first = 0;
    int second = 0;
    queue.post(&first, [&]() {
        log += "first;";
        // Cancelling by owner pointer in the middle of a run drops the second owner's pending
        // task. The first owner's later task still runs.
        queue.cancel(&second);
    });
    queue.post(&second, [&]() { log += "second;"; });
    queue.post(&first, [&]() { log += "third;"; });
    queue.run();
    EXPECT_EQ("first;third;", log);
}

TEST(CompletionQueue, ATaskThatThrowsLeavesTheOthersToRun) {
    CompletionQueue queue;
    std::string log;
    // Both lang errors and std exceptions are caught, and a null owner is accepted.
    queue.post(nullptr, []() { lang::throwError(lang::Exception(lang::Format("broken"))); });
    queue.post(nullptr, []() { throw std::runtime_error("broken too"); });
    queue.post(nullptr, [&]() { log += "ran;"; });
    queue.run();
    EXPECT_EQ("ran;", log);
}

} // namespace

/*
 * Checks what becomes of an error in a task that nobody awaits: it goes to the handler given to
 * detach or, without a working handler, to the log or a debug assertion. The tasks pass through a
 * worker thread, so they end only while the test spins the event loop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "async/detach.h"
#include "async/thread_call.h"
#include "core/log.h"
#include "support/event_loop.h"

namespace lumbrisk {
namespace {

using namespace std::chrono_literals;

// Waiting for the worker first makes the throw happen after detach has returned. The text is taken
// by value because the task outlives the caller's argument.
QCoro::Task<int> failLater(std::string text) {
    auto working = onWorker([] { return 1; });
    co_await working;
    throw std::runtime_error(text);
}

TEST(Detach, TheErrorGoesToItsHandlerAfterTheCallerHasMovedOn) {
    std::vector<std::string> errors;
    detach(failLater("printer gone"), [&errors](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            errors.emplace_back(e.what());
        }
    });
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(testing::spinUntil([&] { return !errors.empty(); }, 30s));
    EXPECT_EQ(errors, std::vector<std::string>{"printer gone"});
}

TEST(Detach, AFinishedTaskCallsNoHandler) {
    bool called = false;
    bool finished = false;
    auto work = [&]() -> QCoro::Task<void> {
        auto working = onWorker([] {});
        co_await working;
        finished = true;
    };
    detach(work(), [&called](std::exception_ptr) { called = true; });
    EXPECT_TRUE(testing::spinUntil([&] { return finished; }, 30s));
    // finished is set just before the task ends, so a few more turns of the loop give a wrongly
    // called handler its chance to show.
    testing::spinEventLoop(3);
    EXPECT_FALSE(called);
}

#ifdef NDEBUG
// Without a handler, or with one that throws, the error is logged (a debug
// build stops at an assertion instead).
TEST(Detach, AnErrorNobodyHandlesIsLoggedNotDropped) {
    std::vector<std::string> lines;
    ScopedLogSink sink([&lines](std::string_view line) { lines.emplace_back(line); });
    detach(failLater("lost bill"));
    // The handler's own error is what gets logged; the text "first" does not appear.
    detach(failLater("first"), [](std::exception_ptr) { throw std::logic_error("handler broke"); });
    EXPECT_TRUE(testing::spinUntil([&] { return lines.size() == 2; }, 30s));
    // The two tasks end in either order.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"Unhandled error in a detached task: handler broke",
                                               "Unhandled error in a detached task: lost bill"}));
}
#else
// The loop runs for half a second inside the statement, giving the worker time to answer and the
// assertion time to stop the process.
TEST(DetachDeathTest, AnErrorNobodyHandlesStopsADebugBuild) {
    EXPECT_DEATH(
        {
            detach(failLater("lost bill"));
            testing::spinFor(500ms);
        },
        "detached task");
}
#endif

}  // namespace
}  // namespace lumbrisk

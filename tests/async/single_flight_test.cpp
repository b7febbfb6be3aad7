/*
 * Checks the guard that lets one operation run at a time. tryEnter hands out a ticket or nothing,
 * the flight lasts as long as the ticket is held, and the callback hears each change.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "async/single_flight.h"
#include "async/thread_call.h"
#include "support/task_runner.h"

namespace lumbrisk {
namespace {

TEST(SingleFlight, OneTicketAtATimeAndEveryWayOutClearsTheFlight) {
    std::vector<bool> changes;
    SingleFlight saving([&changes](bool busy) { changes.push_back(busy); });

    auto save = [&](bool fail) -> QCoro::Task<int> {
        auto ticket = saving.tryEnter();
        if (!ticket) {
            co_return 0;
        }
        // The ticket lives in the coroutine's frame, so it is held across this wait and given up
        // on return and on a throw alike.
        auto working = onWorker([] { return 1; });
        const int result = co_await working;
        if (fail) {
            throw std::runtime_error("write failed");
        }
        co_return result;
    };

    auto first = save(false);
    EXPECT_TRUE(saving.busy());
    // A second press while the first runs does nothing.
    EXPECT_EQ(testing::run(save(false)), 0);
    EXPECT_EQ(testing::run(std::move(first)), 1);
    EXPECT_FALSE(saving.busy());

    EXPECT_THROW(testing::run(save(true)), std::runtime_error);
    EXPECT_FALSE(saving.busy());
    // The refused second press adds no entry: one pair is the good save, the other the failed one.
    EXPECT_EQ((std::vector<bool>{true, false, true, false}), changes);

    // A ticket moved on keeps the flight; an early release ends it.
    auto ticket = saving.tryEnter();
    ASSERT_TRUE(ticket);
    auto moved = std::move(*ticket);
    // Destroys the emptied ticket, which must not end the flight that moved now holds.
    ticket.reset();
    EXPECT_TRUE(saving.busy());
    moved.release();
    EXPECT_FALSE(saving.busy());
}

}  // namespace
}  // namespace lumbrisk

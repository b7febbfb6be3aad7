/*
 * Exercises ModeSelectionController while a check of the start state is still running: overlapping
 * requests, a check that fails, and a controller destroyed midway. Each test builds the controller
 * on ports that write to a FakeRoad, holds the gate, starts the overlapping work and then releases
 * the gate. The openings run inside keepOutcome, whose done flag tells the test when the counters
 * in FakeRoad can be read.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "controller_support.h"
#include "startup/controllers/mode_selection_controller.h"

namespace lumbrisk {
namespace {

using testing::Gate;

// The start state as the road would decide it, held at the gate.
struct FakeRoad {
    Gate gate;
    StartupState answer = StartupState::ready;
    bool fails = false;
    int resolutions = 0;
    int restarts = 0;
    int billingOpened = 0;
    std::vector<std::string> events;
};

// The call is counted before the wait, so a held check already shows in resolutions. fails and
// answer are read after it, so their values at release decide the outcome.
QCoro::Task<StartupState> resolveAtGate(FakeRoad& road) {
    ++road.resolutions;
    co_await road.gate.wait();
    if (road.fails) {
        throw std::runtime_error("settings unreadable");
    }
    co_return road.answer;
}

QCoro::Task<void> openBilling(FakeRoad& road) {
    ++road.billingOpened;
    co_return;
}

// The ports keep references to road, so it has to outlive the controller. The tests declare road
// first, which destroys it last.
ModeSelectionPorts portsOf(FakeRoad& road) {
    ModeSelectionPorts ports;
    ports.resolveState = [&road] { return resolveAtGate(road); };
    ports.track = [&road](std::string event, std::string) { road.events.push_back(event); };
    ports.restart = [&road] { ++road.restarts; };
    ports.billingModeOpener = [&road]() -> std::function<QCoro::Task<void>()> {
        return [&road] { return openBilling(road); };
    };
    return ports;
}

// Awaits the task and turns its outcome into two flags instead of letting an exception out. failed
// is set before done, so a test that has seen done can read failed. Both are references and must
// live until the coroutine ends.
QCoro::Task<void> keepOutcome(QCoro::Task<void> task, bool& done, bool& failed) {
    try {
        co_await std::move(task);
    } catch (...) {
        failed = true;
    }
    done = true;
}

// A window activation while Billing Mode is being opened, and the other way
// round: both share one resolution, and the busy layer goes once it ends.
TEST(ModeSelectionControllerTest, OverlappingChecksShareOneResolution) {
    struct Case {
        const char* what;
        bool activationFirst;
        StartupState answer;
        int billingOpened;
        int restarts;
    };
    const std::vector<Case> cases = {
        {"tap, then activation", false, StartupState::ready, 1, 0},
        {"activation, then tap", true, StartupState::ready, 1, 0},
        {"activation, then tap, store gone", true, StartupState::needsStoreSetup, 0, 1},
        {"tap, then activation, store gone", false, StartupState::needsStoreSetup, 0, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        FakeRoad road;
        road.answer = test.answer;
        ModeSelectionController controller(portsOf(road));
        // Held before either request starts; otherwise the first check could finish before the
        // second request came and nothing would overlap.
        road.gate.hold();
        bool done = false;
        bool failed = false;
        QCoro::Task<void> opening;
        if (test.activationFirst) {
            controller.applicationActivated();
            opening = keepOutcome(controller._openBillingMode(), done, failed);
        } else {
            opening = keepOutcome(controller._openBillingMode(), done, failed);
            controller.applicationActivated();
        }
        EXPECT_TRUE(controller.busy());
        EXPECT_TRUE(controller.rechecking());
        road.gate.release();
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
        EXPECT_FALSE(controller.busy());
        EXPECT_FALSE(failed);
        EXPECT_FALSE(controller.rechecking());
        EXPECT_EQ(road.resolutions, 1);
        EXPECT_EQ(road.billingOpened, test.billingOpened);
        // Two requests wait on the one answer, yet needsStoreSetup has to restart once, not once
        // for each of them.
        EXPECT_EQ(road.restarts, test.restarts);
        EXPECT_EQ(road.events, test.billingOpened ? std::vector<std::string>{"billing_mode_opened"}
                                                  : std::vector<std::string>{});
    }
}

TEST(ModeSelectionControllerTest, AFailedCheckClearsBusyAndPassesOnToEverySharer) {
    FakeRoad road;
    road.fails = true;
    ModeSelectionController controller(portsOf(road));
    road.gate.hold();
    bool activationDone = false;
    bool activationFailed = false;
    // The controller is a parameter, not a capture: the lambda object is gone after this
    // statement, while its coroutine is still waiting at the gate.
    auto activation = keepOutcome(
        [](ModeSelectionController& c) -> QCoro::Task<void> { co_await c._recheck(); }(controller),
        activationDone, activationFailed);
    bool done = false;
    bool failed = false;
    auto opening = keepOutcome(controller._openBillingMode(), done, failed);
    road.gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done && activationDone; }, 30000));
    EXPECT_TRUE(failed);
    EXPECT_TRUE(activationFailed);
    EXPECT_FALSE(controller.busy());
    EXPECT_EQ(road.resolutions, 1);
    EXPECT_EQ(road.billingOpened, 0);

    // The next tap runs a check of its own.
    road.fails = false;
    // Both flags are still true from the failed run; left so, the wait below would return at once.
    done = false;
    failed = false;
    opening = keepOutcome(controller._openBillingMode(), done, failed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
    EXPECT_FALSE(failed);
    EXPECT_EQ(road.resolutions, 2);
    EXPECT_EQ(road.billingOpened, 1);
}

TEST(ModeSelectionControllerTest, AnAnswerAfterTheScreenWentIsDropped) {
    FakeRoad road;
    road.answer = StartupState::needsPinSetup;
    auto controller = std::make_unique<ModeSelectionController>(portsOf(road));
    road.gate.hold();
    bool done = false;
    bool failed = false;
    auto opening = keepOutcome(controller->_openBillingMode(), done, failed);
    controller->applicationActivated();
    // Destroyed while the check is held, so the answer arrives with no controller left. The
    // waiting opening must still end, and without an exception, or done would stay false until the
    // timeout.
    controller.reset();
    road.gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
    EXPECT_FALSE(failed);
    EXPECT_EQ(road.restarts, 0);
    EXPECT_EQ(road.billingOpened, 0);
}

}  // namespace
}  // namespace lumbrisk

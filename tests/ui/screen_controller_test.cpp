/*
 * Runs a controller operation against an answer that the test holds back, to see the state during
 * the wait and after it. The operation suspends in Pending, the test looks at the controller or
 * destroys it, and release then resumes the operation with a value or an exception. Pending and
 * the touched variable are held by reference, so both must outlive the task.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <coroutine>
#include <memory>
#include <stdexcept>
#include <vector>

#include "support/task_runner.h"
#include "ui/base/screen_controller.h"

namespace lumbrisk {
namespace {

// Holds a service answer until released.
struct Pending {
    bool released = false;
    bool fails = false;
    std::vector<std::coroutine_handle<>> waiting;

    auto wait() {
        struct Awaiter {
            Pending* pending;
            bool await_ready() const noexcept { return pending->released; }
            void await_suspend(std::coroutine_handle<> handle) {
                pending->waiting.push_back(handle);
            }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }
    void release() {
        released = true;
        // The list is moved out first, so a resumed coroutine cannot change the vector being
        // walked. As released is already set, a later wait does not suspend.
        for (std::coroutine_handle<> handle : std::exchange(waiting, {})) {
            handle.resume();
        }
    }
};

QCoro::Task<int> answer(Pending& pending) {
    co_await pending.wait();
    if (pending.fails) {
        throw std::runtime_error("no network");
    }
    co_return 7;
}

// A controller with one operation written the way the screens write theirs.
class SampleController : public ScreenController {
public:
    using ScreenController::ScreenController;

    QCoro::Task<void> submit(Pending& pending, int& touched) {
        try {
            int value = 0;
            {
                // The inner block ends the busy state before the result is stored or the error
                // set; an exception leaves it too before its handler runs.
                const BusyScope working(this);
                value = co_await guard(answer(pending));
            }
            touched = value;
            // Clearing the error counts as a change even when it was empty, which makes the third
            // signal on success.
            setError(QString());
        } catch (const ControllerGone&) {
        } catch (const std::exception& e) {
            setError(QString::fromUtf8(e.what()));
        }
    }
};

TEST(ScreenControllerTest, BusyLastsForTheAwaitAndEveryWayOut) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the service throws" : "the service answers");
        SampleController controller;
        int changes = 0;
        QObject::connect(&controller, &ScreenController::changed, [&] { ++changes; });
        Pending pending;
        pending.fails = fails;
        int touched = 0;
        auto task = controller.submit(pending, touched);
        EXPECT_TRUE(controller.busy());
        pending.release();
        testing::run(std::move(task));
        EXPECT_FALSE(controller.busy());
        EXPECT_EQ(touched, fails ? 0 : 7);
        EXPECT_EQ(controller.error(), fails ? QStringLiteral("no network") : QString());
        EXPECT_EQ(changes, 3);  // busy, not busy, the error text
    }
}

TEST(ScreenControllerTest, AnAnswerAfterTheControllerWentIsDropped) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the service throws" : "the service answers");
        auto controller = std::make_unique<SampleController>();
        Pending pending;
        pending.fails = fails;
        int touched = 0;
        auto task = controller->submit(pending, touched);
        // The operation is still suspended here with a dangling this. Both outcomes must reach it
        // as ControllerGone, because the other handler would call setError on the destroyed
        // controller.
        controller.reset();
        // Under AddressSanitizer a touch of the gone controller is a failure too.
        pending.release();
        testing::run(std::move(task));
        EXPECT_EQ(touched, 0);
    }
}

}  // namespace
}  // namespace lumbrisk

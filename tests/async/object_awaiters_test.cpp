/*
 * Checks the waits that end when a QObject is destroyed or emits a signal. Both resume their
 * caller from the event loop, not from inside the destructor or the emission, so the tests look
 * once before spinning the loop and once after.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>
#include <chrono>
#include <optional>

#include "async/object_awaiters.h"
#include "support/event_loop.h"
#include "support/task_runner.h"

namespace lumbrisk {
namespace {

using namespace std::chrono_literals;

// A Q_OBJECT class defined in a source file needs the generated .moc file included at the end of
// that file, or its signals have no definition.
class Emitter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void answered(int value);
    void pinged();
};

TEST(ObjectDestroyed, EndsForAnObjectAlreadyGoneAndForOneDestroyedWhileWaiting) {
    testing::run(objectDestroyed(nullptr));

    auto* object = new QObject;
    int ended = 0;
    auto wait = [&]() -> QCoro::Task<void> {
        co_await objectDestroyed(object);
        ++ended;
    };
    // Two overlapping waits on one object both end.
    auto first = wait();
    auto second = wait();
    testing::spinEventLoop(3);
    EXPECT_EQ(ended, 0);
    delete object;
    // Never from inside the destructor: from the event loop afterwards.
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(testing::spinUntil([&] { return ended == 2; }, 30s));
}

TEST(ObjectDestroyed, EndsWhenTheObjectGoesThroughDeleteLater) {
    auto* object = new QObject;
    // The delay lets the wait begin while the object still lives.
    QTimer::singleShot(10ms, object, &QObject::deleteLater);
    testing::run(objectDestroyed(object));
}

TEST(SignalOrDestroyed, GivesTheFirstEmissionOrNothingWhenTheSenderGoesFirst) {
    auto* emitter = new Emitter;
    // The outer optional tells whether the wait has ended, the inner one whether a signal came
    // before the sender went.
    std::optional<std::optional<int>> answer;
    auto waiting = [&]() -> QCoro::Task<void> {
        answer = co_await signalOrDestroyed(emitter, &Emitter::answered);
    };
    auto task = waiting();
    emit emitter->answered(3);
    emit emitter->answered(4);  // only the first counts
    EXPECT_FALSE(answer.has_value());
    EXPECT_TRUE(testing::spinUntil([&] { return answer.has_value(); }, 30s));
    EXPECT_EQ(*answer, std::optional<int>(3));

    // The sender emits and is destroyed at once: the emission still counts.
    answer.reset();
    auto again = waiting();
    emit emitter->answered(5);
    delete emitter;
    EXPECT_TRUE(testing::spinUntil([&] { return answer.has_value(); }, 30s));
    EXPECT_EQ(*answer, std::optional<int>(5));

    auto* silent = new Emitter;
    QTimer::singleShot(10ms, silent, &QObject::deleteLater);
    // A signal without arguments still gives an optional, which is empty here because the sender
    // goes without emitting.
    EXPECT_EQ(testing::run(signalOrDestroyed(silent, &Emitter::pinged)), std::nullopt);
    EXPECT_EQ(testing::run(signalOrDestroyed(static_cast<Emitter*>(nullptr), &Emitter::pinged)),
              std::nullopt);
}

}  // namespace
}  // namespace lumbrisk

#include "object_awaiters_test.moc"

#pragma once

#include <QEventLoop>
#include <QTimer>
#include <chrono>

namespace lumbrisk::testing {

// The tests' one way of letting the event loop run outside a task.

// Lets already posted events (hand-overs, worker answers) run, `rounds` turns.
inline void spinEventLoop(int rounds = 20) {
    for (int i = 0; i < rounds; ++i) {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Runs the event loop for `duration`.
inline void spinFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done()` or `limit` has passed; whether `done()`.
template <typename F>
bool spinUntil(F done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        spinFor(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace lumbrisk::testing

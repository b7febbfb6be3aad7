#pragma once

#include <QObject>
#include <coroutine>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

namespace lumbrisk {

namespace async_detail {
// Resumes `handle` from the event loop of `context`'s thread, never inside
// the caller. Any thread may call it while `context` lives.
inline void resumeLater(QObject* context, std::coroutine_handle<> handle) {
    QMetaObject::invokeMethod(
        context, [handle] { handle.resume(); }, Qt::QueuedConnection);
}
}  // namespace async_detail

// A one-shot event on one thread: `complete()` once, and every coroutine
// awaiting `wait()` resumes from the event loop (at once when it already
// happened). Copies share the event.
class Completion {
public:
    Completion();

    void complete();
    bool isComplete() const { return _state->done; }
    QCoro::Task<void> wait() const;

private:
    struct State {
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
        std::unique_ptr<QObject> relay = std::make_unique<QObject>();
    };
    std::shared_ptr<State> _state;
};

}  // namespace lumbrisk

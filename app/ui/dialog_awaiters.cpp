#include "ui/dialog_awaiters.h"

namespace lumbrisk {

DialogFinished::DialogFinished(QDialog* dialog) : _state(std::make_shared<State>()) {
    _state->dialog = dialog;
}

void DialogFinished::await_suspend(std::coroutine_handle<> handle) {
    _state->handle = handle;
    const std::weak_ptr<State> weak = _state;
    QObject::connect(
        _state->dialog, &QDialog::finished, _state->relay.get(),
        [weak](int result) {
            if (const auto state = weak.lock()) {
                state->finish(result);
            }
        },
        Qt::QueuedConnection);
    QObject::connect(
        _state->dialog, &QObject::destroyed, _state->relay.get(),
        [weak] {
            if (const auto state = weak.lock()) {
                state->finish(std::nullopt);
            }
        },
        Qt::QueuedConnection);
}

void DialogFinished::State::finish(std::optional<int> value) {
    if (done) {
        return;
    }
    done = true;
    result = value;
    // This runs inside the relay's own slot: the relay goes later, not now.
    relay.release()->deleteLater();
    // Resuming may end this state's life; nothing of it is touched afterwards.
    handle.resume();
}

QCoro::Task<std::optional<int>> dialogFinished(QDialog* dialog) {
    DialogFinished finished(dialog);
    co_return co_await finished;
}

}  // namespace lumbrisk

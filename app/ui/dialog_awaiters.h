#pragma once

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <coroutine>
#include <memory>
#include <optional>

namespace lumbrisk {

// Awaits the end of a dialog: its result code, or nothing when the dialog
// was destroyed before it finished. Resumes from the event loop, never from
// inside the dialog's own signal or destructor.
class DialogFinished {
public:
    explicit DialogFinished(QDialog* dialog);

    bool await_ready() const noexcept { return _state->dialog.isNull(); }
    void await_suspend(std::coroutine_handle<> handle);
    std::optional<int> await_resume() const { return _state->result; }

private:
    struct State {
        QPointer<QDialog> dialog;
        std::unique_ptr<QObject> relay = std::make_unique<QObject>();
        std::coroutine_handle<> handle;
        std::optional<int> result;
        bool done = false;
        void finish(std::optional<int> value);
    };
    std::shared_ptr<State> _state;
};

// The result code of `dialog` once it finishes, or nothing when it was
// destroyed first.
QCoro::Task<std::optional<int>> dialogFinished(QDialog* dialog);

}  // namespace lumbrisk

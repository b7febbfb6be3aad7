#pragma once

#include <QDialog>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "async/object_awaiters.h"
#include "ui/widgets/dialog_layer.h"

namespace lumbrisk {

// The result code of `dialog` once it finishes, or nothing when it was
// destroyed first (or is already gone). Resumes from the event loop, never
// from inside the dialog's own signal or destructor.
QCoro::Task<std::optional<int>> dialogFinished(QDialog* dialog);

// Shows `dialog` over its window (showInWindow), deletes it once it closes, and gives its
// `answer()` as read when it was accepted; nothing when it was rejected or
// destroyed first.
template <typename Dialog, typename Answer>
QCoro::Task<std::optional<Answer>> runModalDialog(Dialog* dialog) {
    auto answer = std::make_shared<std::optional<Answer>>();
    QObject::connect(dialog, &QDialog::accepted, dialog,
                     [dialog, answer] { *answer = dialog->answer(); });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    showInWindow(dialog);
    auto finished = dialogFinished(dialog);
    const std::optional<int> result = co_await finished;
    if (result != QDialog::Accepted) {
        co_return std::nullopt;
    }
    std::optional<Answer> copy = *answer;
    co_return copy;
}

}  // namespace lumbrisk

#pragma once

#include <QDialog>
#include <optional>

#include <qcoro/qcorotask.h>

#include "async/object_awaiters.h"

namespace lumbrisk {

// The result code of `dialog` once it finishes, or nothing when it was
// destroyed first (or is already gone). Resumes from the event loop, never
// from inside the dialog's own signal or destructor.
QCoro::Task<std::optional<int>> dialogFinished(QDialog* dialog);

}  // namespace lumbrisk

/*
 * Passes on signalOrDestroyed()'s task as it is, without being a coroutine itself.
 */
#include "ui/widgets/dialog_awaiters.h"

namespace lumbrisk {

QCoro::Task<std::optional<int>> dialogFinished(QDialog* dialog) {
    return signalOrDestroyed(dialog, &QDialog::finished);
}

}  // namespace lumbrisk

#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "dashboard/controller/dashboard_ports.h"

namespace lumbrisk {

// The slot dialogs of the counter, opened over the Billing Mode screen for
// the controller's requests. A refusal inside the slot settings shows as
// the screen's overlay message.
QCoro::Task<std::optional<std::string>> askDashboardSlotName(QWidget* screen,
                                                             SlotRenameRequest request);
QCoro::Task<std::optional<std::int64_t>> pickDashboardSlotTarget(QWidget* screen,
                                                                 SlotTargetRequest request);
QCoro::Task<std::optional<SlotSettingsAnswer>> editDashboardSlotSettings(
    QWidget* screen, SlotSettingsRequest request);

}  // namespace lumbrisk

/*
 * Carries the controller's slot questions to the billing dialogs and their answers back. Each
 * coroutine takes its request by value, moves its contents into the dialog's own input struct,
 * suspends while the dialog is open and then returns what was chosen, or an empty optional when
 * the dialog gives no answer. No state is kept between calls.
 */
#include "dashboard/views/dashboard_slot_dialogs.h"

#include <QPointer>

#include "billing/views/slot_dialogs.h"
#include "dashboard/kit/dashboard_kit.h"

namespace lumbrisk {

QCoro::Task<std::optional<std::string>> askDashboardSlotName(QWidget* screen,
                                                             SlotRenameRequest request) {
    SlotRenameInputs inputs{request.slot, std::move(request.currentName),
                            std::move(request.preset)};
    auto asking = askSlotName(screen, std::move(inputs));
    std::optional<std::string> answer = co_await asking;
    co_return answer;
}

QCoro::Task<std::optional<std::int64_t>> pickDashboardSlotTarget(QWidget* screen,
                                                                 SlotTargetRequest request) {
    SlotTargetInputs inputs;
    inputs.title = std::move(request.title);
    inputs.slotCount = request.slotCount;
    inputs.selectedSlot = request.selectedSlot;
    inputs.slotNames = std::move(request.slotNames);
    inputs.activeDraftTotals = std::move(request.activeDraftTotals);
    inputs.activeOnly = request.onlyActiveTargets;
    inputs.preset = std::move(request.preset);
    auto picking = pickSlotTarget(screen, std::move(inputs));
    const std::optional<std::int64_t> answer = co_await picking;
    co_return answer;
}

QCoro::Task<std::optional<SlotSettingsAnswer>> editDashboardSlotSettings(
    QWidget* screen, SlotSettingsRequest request) {
    SlotSettingsInputs inputs;
    inputs.slotCount = request.slotCount;
    inputs.sections = std::move(request.sections);
    inputs.verticalSlots = request.verticalSlots;
    inputs.recommendedSlots = request.recommendedSlotCount;
    inputs.preset = std::move(request.preset);
    // The callback is handed to the dialog and may run after the screen is destroyed, so it holds
    // a guarded pointer that turns null by itself; a late message is then dropped.
    QPointer<QWidget> over(screen);
    auto overlay = [over](const QString& text) {
        if (over) {
            showOverlayMessage(over, text);
        }
    };
    auto editing = askSlotSettings(screen, std::move(inputs), std::move(overlay));
    std::optional<SlotSettingsResult> result = co_await editing;
    // Empty is passed on as empty, so the caller can tell "no answer" from submitted settings.
    // Otherwise only the sections and the vertical flag travel back.
    if (!result) {
        co_return std::nullopt;
    }
    co_return SlotSettingsAnswer{std::move(result->sections), result->verticalSlots};
}

}  // namespace lumbrisk

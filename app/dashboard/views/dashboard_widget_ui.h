#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "dashboard/controller/dashboard_ports.h"
#include "dashboard/views/dashboard_slot_print_views.h"

namespace lumbrisk {

// The dialogs of Billing Mode that other screens provide. Each takes the
// screen to open over and the controller's request; an empty one answers
// "cancelled" (nothing, or false for the admin PIN), so an action that needs a
// dialog not in this build does nothing.
struct DashboardDialogHooks {
    std::function<QCoro::Task<bool>(QWidget*, AdminPinRequest)> askAdminPin;
    std::function<QCoro::Task<std::optional<std::string>>(QWidget*, SlotRenameRequest)> askSlotName;
    std::function<QCoro::Task<std::optional<std::int64_t>>(QWidget*, SlotTargetRequest)>
        pickSlotTarget;
    std::function<QCoro::Task<std::optional<ItemDiscountAnswer>>(QWidget*, ItemDiscountRequest)>
        editItemDiscount;
    std::function<QCoro::Task<std::optional<SlotSettingsAnswer>>(QWidget*, SlotSettingsRequest)>
        editSlotSettings;
    // The estimate's tip dialog.
    WaiterTipDialog askWaiterTip;
};

// The dashboard controller's screen port over widgets: overlay messages and
// snack bars on the dashboard's window, the confirmation and date picker of
// the shared kit, and the hooked dialogs.
class DashboardWidgetUi final : public DashboardUiPort {
public:
    explicit DashboardWidgetUi(DashboardDialogHooks hooks = {}) : _hooks(std::move(hooks)) {}

    // The screen messages and dialogs appear over; until it is set (and
    // after it is gone) messages are dropped and dialogs answer "cancelled".
    void setScreen(QWidget* screen) { _screen = screen; }
    void setHooks(DashboardDialogHooks hooks) { _hooks = std::move(hooks); }

    void showOverlayMessage(const std::string& text) override;
    void showSnackBar(const std::string& text) override;
    QCoro::Task<bool> askAdminPin(AdminPinRequest request) override;
    QCoro::Task<std::optional<Timestamp>> pickBillingDate(
        BillingDatePickerRequest request) override;
    QCoro::Task<std::optional<std::string>> askSlotName(SlotRenameRequest request) override;
    QCoro::Task<std::optional<std::int64_t>> pickSlotTarget(SlotTargetRequest request) override;
    QCoro::Task<bool> confirm(ConfirmRequest request) override;
    QCoro::Task<std::optional<ItemDiscountAnswer>> editItemDiscount(
        ItemDiscountRequest request) override;
    QCoro::Task<std::optional<SlotSettingsAnswer>> editSlotSettings(
        SlotSettingsRequest request) override;

private:
    DashboardDialogHooks _hooks;
    QPointer<QWidget> _screen;
};

}  // namespace lumbrisk

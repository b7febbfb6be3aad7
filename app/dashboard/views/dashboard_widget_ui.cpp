/*
 * Answers the controller's requests with widgets over the current screen. Messages go straight to
 * the kit's functions, the date picker and the confirmation open shared dialogs, and the hooked
 * questions share one helper that forwards the request and returns the answer. Every path checks
 * the guarded screen pointer first, so a call without a screen ends at once with the cancelled
 * value.
 */
#include "dashboard/views/dashboard_widget_ui.h"

#include <QDate>

#include "dashboard/kit/dashboard_kit.h"
#include "ui/widgets/dialogs.h"

namespace lumbrisk {

namespace {

// Asks through `hook`; `cancelled` without a screen or without the dialog.
// Asked while a dialog of the screen is open (a PIN for a save the dialog
// started), the new dialog is that dialog's child and takes the keys.
template <typename Answer, typename Request>
QCoro::Task<Answer> askThrough(QPointer<QWidget> screen,
                               const std::function<QCoro::Task<Answer>(QWidget*, Request)>& hook,
                               Request request, Answer cancelled) {
    // The hook is a reference into the caller's object. It is used only before the first
    // suspension, and QCoro tasks start running at once, so it is not read again after the dialog
    // closes.
    if (!screen || !hook) {
        co_return cancelled;
    }
    auto asking = hook(dialogParentFor(screen), std::move(request));
    Answer answer = co_await asking;
    co_return answer;
}

// Only the calendar day survives: 18:40 on the 5th becomes the 5th, so the picker's limits are
// whole days.
QDate dateOf(const Timestamp& value) {
    const DateTimeFields fields = value.fields();
    return QDate(fields.year, fields.month, fields.day);
}

}  // namespace

void DashboardWidgetUi::showOverlayMessage(const std::string& text) {
    if (_screen) {
        // The namespace is required: the member of the same name hides the free function, and an
        // unqualified call would find only the member.
        lumbrisk::showOverlayMessage(_screen, QString::fromStdString(text));
    }
}

void DashboardWidgetUi::showSnackBar(const std::string& text) {
    if (_screen) {
        lumbrisk::showSnackBar(_screen, QString::fromStdString(text));
    }
}

QCoro::Task<bool> DashboardWidgetUi::askAdminPin(AdminPinRequest request) {
    return askThrough(_screen, _hooks.askAdminPin, std::move(request), false);
}

QCoro::Task<std::optional<Timestamp>> DashboardWidgetUi::pickBillingDate(
    BillingDatePickerRequest request) {
    if (!_screen) {
        co_return std::nullopt;
    }
    // Three dates of one type follow each other as first, last, initial; a swap would still
    // compile.
    auto picking = pickDate(dialogParentFor(_screen), QString::fromStdString(request.title),
                            dateOf(request.first), dateOf(request.last), dateOf(request.initial));
    const std::optional<QDate> picked = co_await picking;
    if (!picked) {
        co_return std::nullopt;
    }
    std::optional<Timestamp> date =
        Timestamp::local(picked->year(), picked->month(), picked->day());
    co_return date;
}

QCoro::Task<std::optional<std::string>> DashboardWidgetUi::askSlotName(SlotRenameRequest request) {
    // The cancelled value is spelled out as a typed empty optional because the template deduces
    // Answer from it as well as from the hook; a bare std::nullopt would conflict.
    return askThrough(_screen, _hooks.askSlotName, std::move(request),
                      std::optional<std::string>());
}

QCoro::Task<std::optional<std::int64_t>> DashboardWidgetUi::pickSlotTarget(
    SlotTargetRequest request) {
    return askThrough(_screen, _hooks.pickSlotTarget, std::move(request),
                      std::optional<std::int64_t>());
}

QCoro::Task<bool> DashboardWidgetUi::confirm(ConfirmRequest request) {
    // With no screen to ask on, the action counts as not confirmed.
    if (!_screen) {
        co_return false;
    }
    // The cancel label goes before the confirm label; both are strings, so the compiler would not
    // notice them reversed.
    auto asking = showConfirmDialog(dialogParentFor(_screen), QString::fromStdString(request.title),
                                    QString::fromStdString(request.text),
                                    QString::fromStdString(request.cancelLabel),
                                    QString::fromStdString(request.confirmLabel));
    const bool confirmed = co_await asking;
    co_return confirmed;
}

QCoro::Task<std::optional<ItemDiscountAnswer>> DashboardWidgetUi::editItemDiscount(
    ItemDiscountRequest request) {
    return askThrough(_screen, _hooks.editItemDiscount, std::move(request),
                      std::optional<ItemDiscountAnswer>());
}

QCoro::Task<std::optional<SlotSettingsAnswer>> DashboardWidgetUi::editSlotSettings(
    SlotSettingsRequest request) {
    return askThrough(_screen, _hooks.editSlotSettings, std::move(request),
                      std::optional<SlotSettingsAnswer>());
}

}  // namespace lumbrisk

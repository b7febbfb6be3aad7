/*
 * Shows the return, exchange and payment choice dialogs over the screen and hands their results
 * back through coroutines. Each request first checks that the screen still exists, then creates a
 * dialog as its child and waits for it to close. Closing without accepting, or losing the screen,
 * gives an empty answer. The exchange picker also prepares its products on a worker first.
 */
#include "billing/sales_adjustments/sales_adjustment_dialogs.h"

#include <memory>
#include <type_traits>
#include <utility>

#include "async/thread_call.h"
#include "billing/views/payment_dialogs.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"

namespace lumbrisk {
namespace {

// Opens `dialog` (owned by the screen), waits for it and hands it to `read`
// while it still exists; nothing when it went first.
template <typename Dialog, typename Read>
auto awaitDialog(Dialog* dialog, Read read) -> QCoro::Task<std::decay_t<decltype(read(*dialog))>> {
    // The screen can be destroyed during the wait and take the dialog with it; the QPointer then
    // turns null and the dialog is not touched again.
    QPointer<Dialog> guard(dialog);
    showInWindow(dialog);
    auto finishing = dialogFinished(dialog);
    const std::optional<int> result = co_await finishing;
    // decay_t makes this a copy even when `read` answers a reference into the dialog, so the value
    // outlives it.
    std::decay_t<decltype(read(*dialog))> answer{};
    if (guard) {
        if (result && *result == QDialog::Accepted) {
            answer = read(*guard);
        }
        // Deletion waits for the event loop, because the dialog's own signal handling may still be
        // running here.
        guard->deleteLater();
    }
    co_return answer;
}

}  // namespace

// ---- The widget port

SalesAdjustmentWidgetUi::SalesAdjustmentWidgetUi(QWidget* screen, BillingOverlayCallback overlay)
    : _screen(screen), _overlay(std::move(overlay)) {}

QCoro::Task<std::optional<SalesReturnDraft>> SalesAdjustmentWidgetUi::selectReturnItems(
    SalesReturnRequest request) {
    if (!_screen) {
        co_return std::nullopt;
    }
    auto* dialog = new SalesReturnDialog(request, _overlay, _screen);
    auto waiting = awaitDialog(dialog, [](SalesReturnDialog& shown) { return shown.draft(); });
    std::optional<SalesReturnDraft> draft = co_await waiting;
    co_return draft;
}

QCoro::Task<std::optional<ExchangeSelectionDraft>> SalesAdjustmentWidgetUi::selectExchangeItems(
    SalesExchangeRequest request) {
    if (!_screen) {
        co_return std::nullopt;
    }
    // The products are sorted and indexed off this thread; this port may
    // go meanwhile, so what the dialog needs is held here.
    QPointer<QWidget> screen = _screen;
    BillingOverlayCallback overlay = _overlay;
    // The product list moves into the worker's task, so request.products must not be read after
    // this.
    auto preparing = onWorker([products = std::move(request.products)]() {
        return std::make_shared<const ExchangePickerCatalog>(products);
    });
    std::shared_ptr<const ExchangePickerCatalog> catalog = co_await preparing;
    // Tests the local pointer, since reading _screen after the wait would go through `this`.
    if (!screen) {
        co_return std::nullopt;
    }
    auto* dialog = new SalesExchangeDialog(std::move(catalog), std::move(overlay), screen);
    auto waiting = awaitDialog(dialog, [](SalesExchangeDialog& shown) { return shown.draft(); });
    std::optional<ExchangeSelectionDraft> draft = co_await waiting;
    co_return draft;
}

QCoro::Task<std::optional<std::string>> SalesAdjustmentWidgetUi::pickRefundMode(
    double amount, bool allowCreditAdjustment) {
    if (!_screen) {
        co_return std::nullopt;
    }
    auto* dialog = makeRefundModeDialog(amount, allowCreditAdjustment, _screen);
    // Accepting answers the value of the chosen button, not its label.
    auto waiting = awaitDialog(dialog, [](ModeChoiceDialog& shown) { return shown.choice(); });
    std::optional<std::string> mode = co_await waiting;
    co_return mode;
}

QCoro::Task<std::optional<std::string>> SalesAdjustmentWidgetUi::pickExchangeReceiveMode(
    double amount) {
    if (!_screen) {
        co_return std::nullopt;
    }
    auto* dialog = makeExchangeReceiveModeDialog(amount, _screen);
    auto waiting = awaitDialog(dialog, [](ModeChoiceDialog& shown) { return shown.choice(); });
    std::optional<std::string> mode = co_await waiting;
    co_return mode;
}

QCoro::Task<std::optional<PaymentSplit>> SalesAdjustmentWidgetUi::splitPayment(
    UpiSplitRequest request) {
    if (!_screen) {
        co_return std::nullopt;
    }
    // The split dialog has its own awaitable, so awaitDialog is not needed.
    auto asking = askUpiSplit(_screen, std::move(request), _overlay);
    std::optional<PaymentSplit> split = co_await asking;
    co_return split;
}

}  // namespace lumbrisk

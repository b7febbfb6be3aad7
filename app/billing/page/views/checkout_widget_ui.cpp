/*
 * Puts the checkout's questions to the user as dialogs over one screen, and connects the checkout
 * to the receipt printer. Each question is a coroutine that suspends until its dialog answers, and
 * an empty optional means there is no answer, as when the screen is already gone. The payment and
 * split questions share _paymentUnderSplit, through which the first hands its open dialog to the
 * second. The free functions at the end build the print callbacks, tie the dialogs to the checkout
 * flow and ask for an item discount.
 */
#include "billing/page/views/checkout_widget_ui.h"

#include <QDialog>
#include <QTimer>
#include <memory>
#include <utility>

#include "billing/views/payment_dialogs.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "printing/service/printer_service.h"
#include "store/persistence/billing_store_service.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/dialogs.h"

namespace lumbrisk {

namespace {

// The print service's view of the screen: shown while it lives and is
// visible; its messages are the screen's snack bars.
class CheckoutPrintContext final : public PrintCallerContext {
public:
    explicit CheckoutPrintContext(QWidget* screen) : _screen(screen) {}
    bool isShown() const override { return _screen && _screen->isVisible(); }
    void showSnackBar(const std::string& text) override {
        if (_screen) {
            // The qualified name is needed: inside this class a plain showSnackBar would find the
            // member, which hides the free function.
            lumbrisk::showSnackBar(_screen, qtext(text));
        }
    }

private:
    // Becomes null when the screen is deleted. A print job may keep this context longer than that;
    // the screen then counts as not shown and messages are dropped.
    QPointer<QWidget> _screen;
};

// The shared pointer and the job are taken by value, so both stay alive in the coroutine while it
// waits for the print. The printer is only a reference and must outlive the task.
QCoro::Task<bool> printPaidReceipt(PrinterService& printer,
                                   std::shared_ptr<CheckoutPrintContext> context,
                                   PaidBillPrintJob job) {
    // Visibility is tested after the access request, so a screen hidden by then prints nothing and
    // the result is false.
    if (!printer.ensurePrinterAccess(*context) || !context->isShown()) {
        co_return false;
    }
    auto printing = printer.printBillingReceipt(*context, std::move(job.bill), job.profile,
                                                job.slotLabel, job.title);
    const bool printed = co_await printing;
    co_return printed;
}

}  // namespace

CheckoutWidgetUi::CheckoutWidgetUi(QWidget* screen, BillingOverlayCallback overlay)
    : _screen(screen), _overlay(std::move(overlay)) {}

QCoro::Task<std::optional<PaidPaymentChoice>> CheckoutWidgetUi::choosePaidPayment(
    PaidPaymentRequest request) {
    if (!_screen) {
        co_return std::nullopt;
    }
    QPointer<QDialog> upForSplit;
    // upForSplit is filled when the payment dialog is left open for a split, and stays null
    // otherwise. The overlay is passed without a move because later questions need it too.
    auto asking = askPaidPayment(_screen, request, _overlay, &upForSplit);
    std::optional<PaidPaymentChoice> answer = co_await asking;
    if (upForSplit) {
        // The split is asked for as this returns; should it not be, the
        // question goes at the next turn.
        _paymentUnderSplit = upForSplit;
        // The dialog is the timer's context object, so the callback is dropped if the dialog is
        // deleted first. The caller has to start splitUpiPayment before control returns to the
        // event loop to keep the dialog open.
        QTimer::singleShot(
            0, upForSplit.data(), [self = QPointer<CheckoutWidgetUi>(this), upForSplit] {
                // If the split has started, it has already set _paymentUnderSplit to null, the
                // comparison fails and the dialog stays. If the pointer is unchanged, or this
                // object is gone, nobody took the dialog over and it closes here.
                if (upForSplit && (!self || self->_paymentUnderSplit == upForSplit)) {
                    upForSplit->close();
                }
            });
    }
    co_return answer;
}

QCoro::Task<std::optional<PaymentSplit>> CheckoutWidgetUi::splitUpiPayment(
    UpiSplitRequest request) {
    if (!_screen) {
        co_return std::nullopt;
    }
    // Over the payment question when it is still up, as its child: the keys
    // go from one to the other with no window between them.
    const QPointer<QDialog> under = std::exchange(_paymentUnderSplit, nullptr);
    auto asking = askUpiSplit(under ? under.data() : _screen.data(), std::move(request), _overlay);
    std::optional<PaymentSplit> answer = co_await asking;
    // The payment dialog closes whether the split was answered or cancelled. It is checked again
    // because it may have been deleted during the wait.
    if (under) {
        under->close();
    }
    co_return answer;
}

QCoro::Task<std::optional<CreditBillSelection>> CheckoutWidgetUi::selectCreditBill(
    CreditBillRequest request) {
    if (!_screen) {
        co_return std::nullopt;
    }
    // Passed as a function, so an id is made only when the dialog calls for one.
    std::function<std::string()> newId = [] { return BillingStoreService::newId(); };
    auto asking = askCreditBill(_screen, std::move(request), _overlay, std::move(newId));
    std::optional<CreditBillSelection> answer = co_await asking;
    co_return answer;
}

QCoro::Task<std::optional<BillSaveAction>> CheckoutWidgetUi::confirmSaveBill(
    SaveBillConfirmation request) {
    if (!_screen) {
        co_return std::nullopt;
    }
    auto asking = askSaveBillConfirmation(_screen, std::move(request));
    std::optional<BillSaveAction> answer = co_await asking;
    co_return answer;
}

QCoro::Task<void> CheckoutWidgetUi::showSavedPaidPrintFailure() {
    if (!_screen) {
        co_return;
    }
    auto showing = showSavedPaidPrintFailureDialog(_screen);
    co_await showing;
}

// Both callbacks hold the printer by reference, so it must outlive the returned object. The
// context is shared between the print callback and the jobs it starts.
CheckoutPrinting printerServiceCheckoutPrinting(PrinterService& printer, QWidget* screen) {
    auto context = std::make_shared<CheckoutPrintContext>(screen);
    CheckoutPrinting printing;
    printing.selectedPrinterName = [&printer]() -> std::optional<std::string> {
        const std::optional<PrinterDevice>& device = printer.selectedPrinter();
        // A printer without a name counts as no printer selected. The lookup runs at each call, so
        // a later change of printer is seen.
        if (!device || device->name.empty()) {
            return std::nullopt;
        }
        return device->name;
    };
    printing.printPaidBill = [&printer, context](PaidBillPrintJob job) {
        return printPaidReceipt(printer, context, std::move(job));
    };
    return printing;
}

// The flow keeps a reference to the ui, so the ui is made first. As a child object it is deleted
// only after the flow's own destructor has run, so the reference holds until then.
DashboardCheckout* attachDashboardCheckout(BillingDashboardController& dashboard, QWidget* screen,
                                           BillingOverlayCallback overlay,
                                           CheckoutPrinting printing) {
    auto* ui = new CheckoutWidgetUi(screen, std::move(overlay));
    auto* checkout = new DashboardCheckout(dashboard, *ui, std::move(printing));
    // The dialogs go with the flow that asks them.
    ui->setParent(checkout);
    return checkout;
}

QCoro::Task<std::optional<ItemDiscountAnswer>> askDashboardItemDiscount(
    QWidget* screen, ItemDiscountRequest request) {
    ItemDiscountInputs inputs{std::move(request.productName), request.gross,
                              std::move(request.discountType), request.discountValue};
    auto asking = askItemDiscount(screen, std::move(inputs));
    const std::optional<ItemDiscountChoice> choice = co_await asking;
    // No choice from the dialog stays an empty answer, which keeps a cancelled question distinct
    // from a discount of 0.
    if (!choice) {
        co_return std::nullopt;
    }
    std::optional<ItemDiscountAnswer> answer =
        ItemDiscountAnswer{choice->discountType, choice->discountValue};
    co_return answer;
}

}  // namespace lumbrisk

#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "billing/views/billing_widget_kit.h"
#include "dashboard/controller/dashboard_checkout.h"
#include "dashboard/controller/dashboard_ports.h"

namespace lumbrisk {

class BillingDashboardController;
class PrinterService;

// The checkout's dialogs over a screen: refusals inside them show as the
// screen's overlay message. Once the screen is gone every dialog answers
// "cancelled".
class CheckoutWidgetUi final : public QObject, public CheckoutUiPort {
    Q_OBJECT
public:
    CheckoutWidgetUi(QWidget* screen, BillingOverlayCallback overlay);

    QCoro::Task<std::optional<PaidPaymentChoice>> choosePaidPayment(
        PaidPaymentRequest request) override;
    QCoro::Task<std::optional<PaymentSplit>> splitUpiPayment(UpiSplitRequest request) override;
    QCoro::Task<std::optional<CreditBillSelection>> selectCreditBill(
        CreditBillRequest request) override;
    QCoro::Task<std::optional<BillSaveAction>> confirmSaveBill(
        SaveBillConfirmation request) override;
    QCoro::Task<void> showSavedPaidPrintFailure() override;

private:
    QPointer<QWidget> _screen;
    BillingOverlayCallback _overlay;
    // "Payment received by?" answered with UPI / Split, still up for the
    // split to open over it.
    QPointer<QDialog> _paymentUnderSplit;
};

// The paid receipt straight through the print service: the printer check
// (which tells the user when no printer is set), then the receipt.
CheckoutPrinting printerServiceCheckoutPrinting(PrinterService& printer, QWidget* screen);

// The screen's checkout: the flow as the dashboard's child, its dialogs over
// `screen`.
DashboardCheckout* attachDashboardCheckout(BillingDashboardController& dashboard, QWidget* screen,
                                           BillingOverlayCallback overlay,
                                           CheckoutPrinting printing);

// The line discount dialog for the dashboard's item discount request.
QCoro::Task<std::optional<ItemDiscountAnswer>> askDashboardItemDiscount(
    QWidget* screen, ItemDiscountRequest request);

}  // namespace lumbrisk

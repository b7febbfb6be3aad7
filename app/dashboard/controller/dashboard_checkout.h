#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QObject>

#include <qcoro/qcorotask.h>

#include "billing/core/bill_draft.h"
#include "billing/core/payment_dialog_rules.h"
#include "dashboard/controller/dashboard_slot_prints.h"
#include "dashboard/controller/open_bill_stock_tally.h"
#include "dashboard/core/dashboard_alerts.h"
#include "dashboard/core/dashboard_stock_units.h"
#include "printing/core/billing_print_profile.h"
#include "rules/billing_inventory_engine.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_party.h"

namespace lumbrisk {

class BillingDashboardController;

// The dialogs of the sale checkout; each answers nothing when cancelled or
// when its screen goes.
class CheckoutUiPort {
public:
    virtual ~CheckoutUiPort() = default;
    virtual QCoro::Task<std::optional<PaidPaymentChoice>> choosePaidPayment(
        PaidPaymentRequest request) = 0;
    virtual QCoro::Task<std::optional<PaymentSplit>> splitUpiPayment(UpiSplitRequest request) = 0;
    virtual QCoro::Task<std::optional<CreditBillSelection>> selectCreditBill(
        CreditBillRequest request) = 0;
    virtual QCoro::Task<std::optional<BillSaveAction>> confirmSaveBill(
        SaveBillConfirmation request) = 0;
    // "Bill saved; receipt not printed", until its OK closes it.
    virtual QCoro::Task<void> showSavedPaidPrintFailure() = 0;
};

// One paid receipt to print after its bill was saved.
struct PaidBillPrintJob {
    BillingBill bill;
    BillingPrintProfile profile;
    std::string slotLabel;
    std::string title;         // "Paid Bill"
    std::string progressText;  // "Sending paid bill to <printer>..."
};

// How the checkout reaches the printer: the selected printer's name for
// its message, and the print of one saved paid bill (true when it went; it
// checks the printer access itself). The screen wires the print under its
// print progress layer.
struct CheckoutPrinting {
    std::function<std::optional<std::string>()> selectedPrinterName;
    std::function<QCoro::Task<bool>(PaidBillPrintJob)> printPaidBill;
};

// The sale checkout of the selected slot: the business-day and permission
// gates, the stock plan against what the other open bills hold, the payment
// dialogs, the bill built from the draft, the confirmation, one snapshot
// commit (bill, counter stock, new borrower, draft removed, bill number
// advanced) and the optional paid receipt print.
//
// Made by the screen right after the dashboard, as its child.
class DashboardCheckout : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kAlreadySavingText = "Please wait, bill is already being saved.";
    static constexpr const char* kNoItemsText = "Add at least one item before saving.";
    static constexpr const char* kNotSavedText =
        "Bill not saved. The open bill is kept; please try again.";
    static constexpr const char* kNoBillNumberLeftText =
        "Bill not saved: bill numbers end at 999999999999. The open bill is kept.";
    static constexpr double kMaxTip = 999999;

    DashboardCheckout(BillingDashboardController& dashboard, CheckoutUiPort& ui,
                      CheckoutPrinting printing);

    // `status` is "paid" or "unpaid".
    QCoro::Task<void> _saveSelectedBill(std::string status);

    // ---- Stock plan

    BillingInventoryPlan _inventoryPlanForDraft(const BillDraft& draft,
                                                const BillingStockReservations& reservations) const;
    std::vector<BillingInventorySaleLine> _inventoryLinesForDraft(const BillDraft& draft) const;
    static std::vector<BillingFrozenStockDeduction> _draftFrozenDeductions(
        const BillItem& line, const BillingProduct& product,
        const DashboardProductsById& productsById);
    BillingStockReservations _inventoryReservationsForOtherDrafts(std::int64_t slot) const;
    static std::vector<BillingInventoryIssue> _blockingInventoryIssues(
        const BillingInventoryPlan& plan);
    RecordList<BillingProduct> _productsAfterInventoryPlan(const BillingInventoryPlan& plan) const;

    // ---- Payment

    QCoro::Task<std::optional<PaymentSplit>> _collectPaidPayment(double total, double draftTip);
    QCoro::Task<std::optional<CreditBillSelection>> _collectCreditBillSelection(double total);

    // ---- The bill

    struct BillExtras {
        Timestamp createdAt;
        std::optional<BillingParty> creditParty;
        std::optional<PaymentSplit> paymentSplit;
        std::optional<BillingStaffShift> staffShift;
    };
    BillingBill _buildBillFromDraft(const BillDraft& draft, const BillingInventoryPlan& plan,
                                    const std::string& status, std::optional<double> tip,
                                    const BillExtras& extras) const;
    // Open-bill lines as stored bill lines with their tax frozen, without a
    // discount; the exchange's new lines are made this way.
    static std::vector<BillingBillItem> _buildStoredBillItemsFromDraftItems(
        const std::vector<BillItemRef>& items);
    SaveBillConfirmation _saveConfirmationFor(const BillingBill& bill) const;
    QCoro::Task<std::optional<BillSaveAction>> _confirmSaveBill(BillingBill bill);
    // The snack bar after a save.
    static std::string _savedText(const BillingBill& bill,
                                  const RecordList<BillingProduct>& products);

    QCoro::Task<bool> _printPaidBill(BillingBill bill);

    // The estimate of an open bill as the sale would build it (status
    // "estimate", the next bill number not taken, never stored), or the first
    // stock issue that would stop the sale.
    EstimateBuild _buildEstimate(const BillDraft& draft, std::int64_t slot, double tip) const;

    // ---- Alerts: stock judged as it will be once the open bills and the
    // open transfer are saved.

    // Source product id -> what the open bills (all of them, planned
    // together) will take from counter stock.
    PendingStockByProduct _pendingCounterDeductionByProduct() const;
    // Product id -> what the open transfer will move to the counter.
    PendingStockByProduct _pendingGtcQuantityByProduct() const;
    // The full list, for the alerts sheet.
    std::vector<BillingAlert> _billingAlerts() const;
    // Its length, for the alerts button on every redraw: carried from the
    // last redraw, so it costs what changed since.
    std::size_t _billingAlertCount() const;

private:
    class SavingFlag;
    QCoro::Task<void> _checkout(std::string status);
    // The tally brought to the dashboard's store and open bills.
    OpenBillStockTally& _freshTally() const;
    QCoro::Task<void> _prepareProductIds(RecordList<BillingProduct> products);

    BillingDashboardController& _dashboard;
    CheckoutUiPort& _ui;
    CheckoutPrinting _printing;
    // Kept between calls to carry its figures; brought up to date on use.
    mutable OpenBillStockTally _tally;
};

}  // namespace lumbrisk

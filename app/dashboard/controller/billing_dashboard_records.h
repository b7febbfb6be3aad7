#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>

#include <qcoro/qcorotask.h>

#include "dashboard/controller/dashboard_record_ports.h"
#include "dashboard/core/dashboard_record_rules.h"
#include "dashboard/core/purchase_table_entry.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {

class BillingDashboardController;

// The commits of Billing Mode's records besides the sale: products and their
// change log, purchases, godown-to-counter transfers, parties, collections,
// supplier payments, purchase returns, bill payment swaps, day closes,
// expenses and staff shifts. Each operation is one full commit through the
// dashboard's persistence queue after its gates (closed day, staff
// permission, history, repeat check, rule), built on the dashboard's
// snapshot; it tells the user what went wrong and answers the page with a
// DashboardCommitResult. No failure escapes as an exception.
//
// Made by the screen right after the dashboard, as the dashboard's child: it
// goes with it. Operations check after every wait that it still lives.
class BillingDashboardRecords : public QObject {
    Q_OBJECT

public:
    BillingDashboardRecords(BillingDashboardController& dashboard, DashboardRecordPorts ports);

    bool isSavingPurchase() const { return _isSavingPurchase; }
    bool isSavingPurchaseReturn() const { return _isSavingPurchaseReturn; }
    bool isSavingSupplierPayment() const { return _isSavingSupplierPayment; }

    // The current store made complete for the backup and restore sheet.
    // While the full history is still loading it says so and waits for it;
    // when the history or the stored records cannot be had it says why and
    // answers nothing.
    QCoro::Task<std::optional<BillingStoreSnapshot>> _completeSnapshotForBackupSheet();

    // ---- Products (the Products page asks the staff permission first)

    // Adds the product or replaces the one with its id (first in the list),
    // logging "added", "edited" or "price_changed". A name another product
    // bears is refused with its message.
    QCoro::Task<DashboardCommitResult> _upsertProduct(BillingProduct product);
    // Refused while loose items or recipes draw on it.
    QCoro::Task<DashboardCommitResult> _deleteProduct(std::string productId);
    // The whole catalogue replaced by an import.
    QCoro::Task<DashboardCommitResult> _replaceBillingProducts(
        std::vector<BillingProduct> products);
    std::shared_ptr<const BillingProduct> _productById(std::string_view id) const;

    // ---- Purchases

    // Stores the purchase, adds its quantities to its stock location and
    // records a stock movement per line. A repeat of an already stored
    // submission answers alreadyStored. With `emptyPurchaseSlot` the
    // purchase table's open lines (slot -1) go in the same commit, so a
    // stored purchase never leaves its lines behind to be saved twice.
    QCoro::Task<DashboardCommitResult> _savePurchase(BillingPurchase purchase,
                                                     bool emptyPurchaseSlot = false);
    // Saves the purchase table (slot -1) with the page's purchase details
    // (`fields.date` is set here to the business date at the current time):
    // refuses with the table's own messages, hands the purchase to
    // _savePurchase, which empties slot -1 in the same commit. The page then
    // resets its details and says "Purchase saved.".
    QCoro::Task<DashboardCommitResult> _commitPurchaseDraft(PurchaseTableFields fields);
    // True when the purchase history page may open (permission given and
    // the full history in); the screen then pushes it.
    QCoro::Task<bool> _openPurchaseHistory();
    // The Billing section with the purchase table selected, after the
    // permission. The screen's guide hook runs before it.
    QCoro::Task<void> _openQuickPurchaseEntry();
    static std::string _purchasePaymentLabel(const BillingPurchase& purchase);

    // ---- Godown-to-counter transfers (slot 0)

    // Saves the transfer draft, optionally printing its slip.
    QCoro::Task<DashboardCommitResult> _saveSelectedGtc(bool print);
    // One attempt: permission, build, store.
    QCoro::Task<DashboardCommitResult> _saveSelectedGtcOnce(bool print);
    // The transfer of slot 0 with the given id, or nothing after a snack bar.
    std::optional<BillingGtcTransfer> _buildSelectedGtcTransfer(std::string id);
    QCoro::Task<DashboardCommitResult> _saveGtcTransfer(BillingGtcTransfer transfer,
                                                        RecordList<BillingDraft> drafts,
                                                        bool print);
    std::vector<BillingGtcStockPrintRow> _gtcStockPrintRows(
        const BillingGtcTransfer& transfer) const;
    // Prints slot 0 as a draft slip; changes nothing. True when printed.
    QCoro::Task<bool> _printSelectedGtcDraft();

    // ---- Parties, collections, supplier payments, purchase returns, bills

    QCoro::Task<DashboardCommitResult> _upsertParty(BillingParty party);
    // Removes a party of another type at once; for a supplier or borrower
    // files a deletion request for the owner instead.
    QCoro::Task<DashboardCommitResult> _deleteParty(std::string partyId);
    QCoro::Task<DashboardCommitResult> _saveCollection(BillingCollection collection);
    // The Billing page's Collect action: permission, borrower, amount, save.
    QCoro::Task<DashboardCommitResult> _openBorrowerCollectionFromHome();
    double _borrowerOutstandingTotal(const BillingParty& party) const;
    std::vector<BorrowerCollectionOption> _collectableBorrowers() const;
    QCoro::Task<DashboardCommitResult> _saveSupplierPayment(BillingSupplierPayment payment);
    QCoro::Task<DashboardCommitResult> _savePurchaseReturn(BillingPurchaseReturn purchaseReturn);
    QCoro::Task<DashboardCommitResult> _commitPurchaseReturn(BillingPurchaseReturn purchaseReturn);
    // Replaces the stored bill with the same id (a payment swap). A bill
    // that is not stored is refused and nothing is written.
    QCoro::Task<DashboardCommitResult> _updateBill(BillingBill bill);

    // ---- Day close, expenses and staff shifts

    // Replaces any close of the same business day.
    QCoro::Task<DashboardCommitResult> _saveDayClose(BillingDayClose dayClose);
    QCoro::Task<DashboardCommitResult> _saveExpense(BillingExpense expense);
    QCoro::Task<DashboardCommitResult> _deleteExpense(BillingExpense expense);
    // Refused while another shift is open.
    QCoro::Task<DashboardCommitResult> _startStaffShift(BillingStaffShift shift);
    QCoro::Task<DashboardCommitResult> _closeStaffShift(BillingStaffShift shift);

private:
    class SavingFlag;

    // The open bills as they are stored, without `slot`'s.
    RecordList<BillingDraft> _storedDraftsWithout(std::int64_t slot) const;

    // Commits through the dashboard's queue: `stored`, or `failed` after
    // the failure was logged and shown as an overlay message (`failureText`,
    // else the error's own text).
    QCoro::Task<DashboardCommitResult> _commit(BillingStoreSnapshot snapshot, std::string what,
                                               std::optional<std::string> failureText);
    // Waits for the full history when it is not in yet; false when it could
    // not be loaded or the dashboard went.
    QCoro::Task<bool> _awaitHistory();
    // Nothing once the full history is in; else the refusal, after showing
    // `loadingText` (silently when the dashboard went).
    QCoro::Task<std::optional<DashboardCommitResult>> _historyRefusal(std::string loadingText);
    // Gate helpers answering the refusal when the gate said no.
    QCoro::Task<bool> _closedDayAllows(Timestamp date, std::string actionLabel);
    QCoro::Task<bool> _permissionAllows(std::string_view key, std::string reason);
    // The closed-day unlock, then the staff permission.
    QCoro::Task<bool> _gatesAllow(Timestamp date, std::string actionLabel, std::string_view key,
                                  std::string reason);
    DashboardCommitResult _refuse(std::string message);
    DashboardCommitResult _refuseWithSnackBar(std::string message);
    std::string _newId();

    BillingDashboardController& _dashboard;
    DashboardRecordPorts _ports;
    bool _isSavingPurchase = false;
    bool _isSavingPurchaseReturn = false;
    bool _isSavingSupplierPayment = false;
};

}  // namespace lumbrisk

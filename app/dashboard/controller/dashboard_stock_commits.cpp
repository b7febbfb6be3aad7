// The record commits that move stock: purchases, godown-to-counter
// transfers and purchase returns.

#include <exception>
#include <utility>

#include <QPointer>

#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/controller/billing_dashboard_records.h"
#include "dashboard/controller/dashboard_record_commons.h"
#include "dashboard/core/slot_layout.h"
#include "rules/dashboard_helpers.h"
#include "rules/purchase_flow_rules.h"
#include "rules/purchase_return_rules.h"

namespace lumbrisk {

using namespace dashboard_records;

namespace {

// The wording handed to _commit for a purchase; the transfer and return commits pass std::nullopt
// in that place.
constexpr const char* kPurchaseNotSavedText =
    "Purchase could not be saved. Your entry is kept; please retry.";

// Walks the whole list and skips null records. A hit means that a transfer or return with this id
// is already in the store, so the caller answers alreadyStored instead of moving the stock a
// second time.
template <typename R>
bool hasId(const RecordList<R>& list, std::string_view id) {
    for (const auto& record : list) {
        if (record && record->id == id) {
            return true;
        }
    }
    return false;
}

}  // namespace

// ---- Purchases

std::string BillingDashboardRecords::_purchasePaymentLabel(const BillingPurchase& purchase) {
    return DashboardRecordRules::_purchasePaymentLabel(purchase);
}

// Runs its checks in a fixed order: busy flag, gates, history, id, rules. Then it writes stock,
// movements, the purchase and, if asked, the drafts as one new snapshot. A refusal at any check
// leaves the store and the purchase slot as they were.
QCoro::Task<DashboardCommitResult> BillingDashboardRecords::_savePurchase(BillingPurchase purchase,
                                                                          bool emptyPurchaseSlot) {
    QPointer<BillingDashboardRecords> self(this);
    if (_isSavingPurchase) {
        co_return DashboardCommitResult::busy();
    }
    // Bound before the first co_await, because the usage event is sent after the commit, when this
    // object may be gone; the code there goes through this reference and not through the member.
    DashboardUsageEvents& events = _ports.events;
    // Lives until the coroutine ends, so the flag covers the waits for gates, history and commit,
    // and each co_return below lets go of it.
    SavingFlag saving(this, &_isSavingPurchase);
    auto gating = _gatesAllow(purchase.date, "save purchase", BillingStaffPermission::addPurchase,
                              "save a purchase entry");
    const bool allowed = co_await gating;
    if (!allowed) {
        co_return DashboardCommitResult::refused();
    }
    // Has to come before the id check and the validation: both read snapshot.purchases, and a list
    // still loading could lack the very entry they look for.
    auto history =
        _historyRefusal("Purchase history is loading. Please retry; your entry is kept.");
    const std::optional<DashboardCommitResult> notLoaded = co_await history;
    if (notLoaded) {
        co_return *notLoaded;
    }
    // Bound after the last wait before the commit, so that the checks and the changes below work
    // from one state of the store. It is not read again once _commit has been awaited.
    const BillingStoreSnapshot& snapshot = _dashboard._storeSnapshot;
    // The id alone does not decide. The same id with the same content is a repeated save and
    // counts as stored; the same id with other content is refused, so a stored purchase is not
    // replaced from here.
    for (const auto& stored : snapshot.purchases) {
        if (stored && stored->id == purchase.id) {
            if (PurchaseFlowRules::sameSubmission(*stored, purchase)) {
                // An earlier save of this very entry went through.
                co_return DashboardCommitResult::alreadyStored();
            }
            co_return _refuse(
                "This purchase was already saved. Review purchase history before making "
                "corrections.");
        }
    }
    if (auto message = PurchaseFlowRules::validate(purchase, snapshot.purchases, snapshot.parties,
                                                   snapshot.products)) {
        co_return _refuse(*message);
    }
    // These three values are for the usage event and are copied now, because the purchase is moved
    // into the snapshot before the event is sent.
    const std::string stockLocation = purchase.stockLocation;
    const auto lineCount = static_cast<std::int64_t>(purchase.items.size());
    const bool hasSupplier = !purchase.supplierId.empty();
    BillingStoreSnapshot::Changes changes;
    // Both this and the movements below are worked out from the products as they stood before the
    // purchase, and both must run before the purchase is moved away.
    changes.products = DashboardRecordRules::_productsAfterPurchase(snapshot.products, purchase);
    changes.stockMovements = inFrontAll(
        snapshot.stockMovements, DashboardRecordRules::_purchaseStockMovements(
                                     purchase, snapshot.products, [this] { return _newId(); }));
    changes.purchases =
        inFront(snapshot.purchases, std::make_shared<const BillingPurchase>(std::move(purchase)));
    // The drafts without the purchase slot go into the same commit as the purchase, so the store
    // does not hold the purchase and its leftover draft side by side.
    if (emptyPurchaseSlot) {
        changes.drafts = _storedDraftsWithout(SlotLayout::kPurchaseSlot);
    }
    auto committing = _commit(snapshot.copyWith(std::move(changes)), "purchase",
                              std::string(kPurchaseNotSavedText));
    DashboardCommitResult committed = co_await committing;
    if (!committed.ok()) {
        co_return committed;
    }
    // The open draft is dropped after the commit has succeeded, so a failed save keeps the entry
    // on screen. The coroutine may resume after the object is destroyed, hence the check of self
    // before _dashboard is touched.
    if (emptyPurchaseSlot && self && _dashboard._drafts.erase(SlotLayout::kPurchaseSlot)) {
        _dashboard._rebuild();
    }
    // Fire and forget: the purchase is committed whatever becomes of it.
    try {
        Json params = Json::object();
        params["lineCount"] = lineCount;
        params["hasSupplier"] = hasSupplier;
        events.track("purchase_saved", "billing_dashboard", stockLocation, std::move(params));
    } catch (...) {
        // Logged and swallowed: an exception leaving here would reach the caller as a failed save,
        // although the purchase is already stored.
        logFailure("purchase usage event failed", std::current_exception());
    }
    co_return DashboardCommitResult::stored();
}

// Joins the typed fields with the lines held in the purchase slot, then saves with
// emptyPurchaseSlot set, so that a successful commit also empties the slot.
QCoro::Task<DashboardCommitResult> BillingDashboardRecords::_commitPurchaseDraft(
    PurchaseTableFields fields) {
    QPointer<BillingDashboardRecords> self(this);
    std::vector<BillingBillItem> lines;
    // Without a draft in the slot the lines stay empty, and it is left to _buildPurchase to accept
    // or refuse that.
    if (const BillDraft* draft = _dashboard._drafts.find(SlotLayout::kPurchaseSlot)) {
        lines = draft->toStoredDraft().items;
    }
    // Overwrites whatever date the caller put in the fields; the closed-day and permission gates
    // in _savePurchase then test this moment.
    fields.date = _dashboard._activeDateTimeNow();
    std::variant<BillingPurchase, std::string> built =
        PurchaseTableEntry::_buildPurchase(fields, lines);
    if (auto* refusal = std::get_if<std::string>(&built)) {
        co_return _refuse(*refusal);
    }
    auto saving = _savePurchase(std::get<BillingPurchase>(std::move(built)), true);
    DashboardCommitResult result = co_await saving;
    // A failed save returns here with the slot untouched, so the entry can be tried again.
    if (!result.ok() || !self) {
        co_return result;
    }
    // Left only when an earlier save of this entry had stored it; a failed
    // drafts write is shown by the dashboard.
    auto clearing = _dashboard._clearDraftSlot(SlotLayout::kPurchaseSlot);
    co_await clearing;
    co_return result;
}

// Answers whether the history may be shown and opens nothing itself. True means that the
// permission was given and the records are loaded.
QCoro::Task<bool> BillingDashboardRecords::_openPurchaseHistory() {
    QPointer<BillingDashboardRecords> self(this);
    auto asking = _permissionAllows(BillingStaffPermission::viewStock, "view purchase history");
    const bool allowed = co_await asking;
    if (!allowed) {
        co_return false;
    }
    auto history = _awaitHistory();
    const bool loaded = co_await history;
    // Tested before loaded, because the message below goes through _dashboard. If the object went
    // away during the wait, the answer is false without a message.
    if (!self) {
        co_return false;
    }
    if (!loaded) {
        _dashboard._ports.ui.showOverlayMessage("Purchase history is loading. Please retry.");
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> BillingDashboardRecords::_openQuickPurchaseEntry() {
    auto asking = _permissionAllows(BillingStaffPermission::addPurchase, "create a purchase bill");
    const bool allowed = co_await asking;
    if (!allowed) {
        co_return;
    }
    // The open bills stay as they are.
    _dashboard._selectedSectionIndex = BillingDashboardSection::billing;
    // Section and slot are both set before the single rebuild, so no screen is drawn with one of
    // them still old.
    _dashboard._selectedSlot = SlotLayout::kPurchaseSlot;
    _dashboard._rebuild();
}

// ---- Godown-to-counter transfers

std::vector<BillingGtcStockPrintRow> BillingDashboardRecords::_gtcStockPrintRows(
    const BillingGtcTransfer& transfer) const {
    return DashboardRecordRules::_gtcStockPrintRows(transfer, _dashboard._storeSnapshot.products);
}

// The id comes from the caller: a new one for a save, "DRAFT" for a print that stores nothing. On
// a refusal the reason has already been shown, so callers just stop at std::nullopt.
std::optional<BillingGtcTransfer> BillingDashboardRecords::_buildSelectedGtcTransfer(
    std::string id) {
    std::vector<BillingBillItem> lines;
    if (const BillDraft* draft = _dashboard._drafts.find(SlotLayout::kTransferSlot)) {
        lines = draft->toStoredDraft().items;
    }
    std::variant<BillingGtcTransfer, std::string> built = DashboardRecordRules::_buildGtcTransfer(
        std::move(id), _dashboard._activeDateTimeNow(), lines, _dashboard._storeSnapshot.products);
    if (auto* refusal = std::get_if<std::string>(&built)) {
        _dashboard._ports.ui.showSnackBar(*refusal);
        return std::nullopt;
    }
    return std::get<BillingGtcTransfer>(std::move(built));
}

// Holds the flag around the whole of _saveSelectedGtcOnce, printing included: a second save is
// answered as busy until the slip has been sent or has failed.
QCoro::Task<DashboardCommitResult> BillingDashboardRecords::_saveSelectedGtc(bool print) {
    if (_dashboard._isSavingGtc) {
        co_return DashboardCommitResult::busy();
    }
    SavingFlag saving(this, &_dashboard._isSavingGtc);
    auto once = _saveSelectedGtcOnce(print);
    DashboardCommitResult result = co_await once;
    co_return result;
}

QCoro::Task<DashboardCommitResult> BillingDashboardRecords::_saveSelectedGtcOnce(bool print) {
    QPointer<BillingDashboardRecords> self(this);
    auto asking = _permissionAllows(BillingStaffPermission::saveGtc, "save a GTC transfer");
    const bool allowed = co_await asking;
    if (!allowed || !self) {
        co_return DashboardCommitResult::refused();
    }
    // Built after the permission wait, so the transfer takes the lines and the time as they are
    // when the permission is given, not when the button was pressed.
    std::optional<BillingGtcTransfer> transfer = _buildSelectedGtcTransfer(_newId());
    if (!transfer) {
        co_return DashboardCommitResult::refused();
    }
    auto storing = _saveGtcTransfer(std::move(*transfer),
                                    _storedDraftsWithout(SlotLayout::kTransferSlot), print);
    DashboardCommitResult result = co_await storing;
    co_return result;
}

// Builds the draft list to store, leaving out one slot and all empty drafts. With two filled
// bills, one blank bill and a filled slot to skip, two drafts come back. The open drafts
// themselves are not changed; the caller erases the slot after its commit.
RecordList<BillingDraft> BillingDashboardRecords::_storedDraftsWithout(std::int64_t slot) const {
    RecordList<BillingDraft> drafts;
    for (const auto& [open, draft] : _dashboard._drafts) {
        if (open != slot && !draft.isEmpty()) {
            drafts.push_back(std::make_shared<const BillingDraft>(draft.toStoredDraft()));
        }
    }
    return drafts;
}

QCoro::Task<DashboardCommitResult> BillingDashboardRecords::_saveGtcTransfer(
    BillingGtcTransfer transfer, RecordList<BillingDraft> drafts, bool print) {
    QPointer<BillingDashboardRecords> self(this);
    DashboardGtcPrinter& printer = _ports.printer;
    DashboardUiPort& ui = _dashboard._ports.ui;
    auto unlocking = _closedDayAllows(transfer.date, "save GTC transfer");
    const bool unlocked = co_await unlocking;
    if (!unlocked) {
        co_return DashboardCommitResult::refused();
    }
    const BillingStoreSnapshot& snapshot = _dashboard._storeSnapshot;
    // Checked before any change is built, since going on with a stored id would take the same
    // goods out of the godown twice.
    if (hasId(snapshot.gtcTransfers, transfer.id)) {
        co_return DashboardCommitResult::alreadyStored();
    }
    // The slip shows the godown before the move.
    std::vector<BillingGtcStockPrintRow> rows = _gtcStockPrintRows(transfer);
    BillingStoreSnapshot::Changes changes;
    changes.products = DashboardRecordRules::_productsAfterGtc(snapshot.products, transfer);
    changes.stockMovements =
        inFrontAll(snapshot.stockMovements,
                   DashboardRecordRules::_gtcStockMovements(transfer, [this] { return _newId(); }));
    // Copied, not moved as in the other commits: the slip printed further down still needs the
    // transfer.
    changes.gtcTransfers =
        inFront(snapshot.gtcTransfers, std::make_shared<const BillingGtcTransfer>(transfer));
    // Stored together with the transfer, so a reload cannot bring back lines whose stock has
    // already moved.
    changes.drafts = std::move(drafts);
    auto committing = _commit(snapshot.copyWith(std::move(changes)), "GTC transfer", std::nullopt);
    DashboardCommitResult committed = co_await committing;
    if (!committed.ok()) {
        co_return committed;
    }
    if (!self) {
        co_return DashboardCommitResult::refused();
    }
    // Reached after a successful commit; on failure the lines stay in the slot for another try.
    _dashboard._drafts.erase(SlotLayout::kTransferSlot);
    _dashboard._rebuild();
    if (!print) {
        ui.showSnackBar("GTC saved.");
        co_return DashboardCommitResult::stored();
    }
    // With no printer selected the text reads "Sending GTC slip to printer...".
    const std::string progress =
        "Sending GTC slip to " + printer.selectedPrinterName().value_or("printer") + "...";
    auto printing =
        printer.printGtcSlip(progress, _dashboard._printerSettings.printProfile(), std::move(rows),
                             "SAVED GTC", std::move(transfer), std::nullopt);
    const bool printed = co_await printing;
    // A failed print changes the message but not the result: the transfer is committed by now, and
    // reporting a failure would invite a second save.
    if (self) {
        ui.showSnackBar(printed ? "GTC saved and printed." : "GTC saved. Print failed.");
    }
    co_return DashboardCommitResult::stored();
}

// Prints the transfer slot as it stands and commits nothing, so the lines stay in the slot and can
// still be saved under an id of their own.
QCoro::Task<bool> BillingDashboardRecords::_printSelectedGtcDraft() {
    QPointer<BillingDashboardRecords> self(this);
    DashboardGtcPrinter& printer = _ports.printer;
    DashboardUiPort& ui = _dashboard._ports.ui;
    std::optional<BillingGtcTransfer> transfer = _buildSelectedGtcTransfer("DRAFT");
    if (!transfer) {
        co_return false;
    }
    // Worked out before the transfer is moved into the print call below.
    std::vector<BillingGtcStockPrintRow> rows = _gtcStockPrintRows(*transfer);
    const std::string progress =
        "Sending draft GTC to " + printer.selectedPrinterName().value_or("printer") + "...";
    auto printing = printer.printGtcSlip(progress, _dashboard._printerSettings.printProfile(),
                                         std::move(rows), "DRAFT GTC", std::move(*transfer),
                                         std::string("PRINT ONLY - NOT SAVED"));
    const bool printed = co_await printing;
    if (self) {
        ui.showSnackBar(printed ? "Draft GTC printed. Stock is not changed."
                                : "Draft GTC print failed.");
    }
    co_return printed;
}

// ---- Purchase returns

QCoro::Task<DashboardCommitResult> BillingDashboardRecords::_savePurchaseReturn(
    BillingPurchaseReturn purchaseReturn) {
    // A second return is turned away rather than queued. The flag is held here and the work done
    // in _commitPurchaseReturn, so that every exit of that method is covered.
    if (_isSavingPurchaseReturn) {
        co_return DashboardCommitResult::busy();
    }
    SavingFlag saving(this, &_isSavingPurchaseReturn);
    auto committing = _commitPurchaseReturn(std::move(purchaseReturn));
    DashboardCommitResult result = co_await committing;
    co_return result;
}

QCoro::Task<DashboardCommitResult> BillingDashboardRecords::_commitPurchaseReturn(
    BillingPurchaseReturn purchaseReturn) {
    auto gating = _gatesAllow(purchaseReturn.date, "save purchase return",
                              BillingStaffPermission::purchaseReturns, "save purchase return");
    const bool allowed = co_await gating;
    if (!allowed) {
        co_return DashboardCommitResult::refused();
    }
    // Reads the flag once and refuses at once if it is unset. The rules below weigh the return
    // against earlier purchases and returns, which must all be there.
    if (!_dashboard._historyLoaded) {
        co_return _refuse("Purchase history is loading. Please retry.");
    }
    const BillingStoreSnapshot& snapshot = _dashboard._storeSnapshot;
    // Must precede validate: for a repeated save, the list given to validate would already contain
    // this same return.
    if (hasId(snapshot.purchaseReturns, purchaseReturn.id)) {
        co_return DashboardCommitResult::alreadyStored();
    }
    if (auto message = PurchaseReturnRules::validate(purchaseReturn, snapshot.purchases,
                                                     snapshot.purchaseReturns)) {
        co_return _refuse(*message);
    }
    // Tests the stock on hand after the return has passed the rules, and reports through the snack
    // bar instead of _refuse.
    if (auto shortage =
            DashboardRecordRules::_purchaseReturnStockShortage(purchaseReturn, snapshot.products)) {
        co_return _refuseWithSnackBar(*shortage);
    }
    BillingStoreSnapshot::Changes changes;
    // Products and movements both read purchaseReturn, so they are built before it is moved into
    // the list below.
    changes.products =
        DashboardRecordRules::_productsAfterPurchaseReturn(snapshot.products, purchaseReturn);
    changes.stockMovements =
        inFrontAll(snapshot.stockMovements, DashboardRecordRules::_purchaseReturnStockMovements(
                                                purchaseReturn, [this] { return _newId(); }));
    changes.purchaseReturns =
        inFront(snapshot.purchaseReturns,
                std::make_shared<const BillingPurchaseReturn>(std::move(purchaseReturn)));
    auto committing =
        _commit(snapshot.copyWith(std::move(changes)), "purchase return", std::nullopt);
    DashboardCommitResult result = co_await committing;
    co_return result;
}

}  // namespace lumbrisk

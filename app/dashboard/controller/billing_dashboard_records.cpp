/*
 * Applies changes to the dashboard's stored records, such as products, parties, payments, bills
 * and staff shifts, and answers each with a DashboardCommitResult. Where a change has gates
 * (closed day, staff permission) or depends on the full history, those come first; then the
 * controller's _storeSnapshot is copied with the changed lists and the copy goes to _commit. No
 * records are kept here. The snapshot a change is built from is picked up only after the last wait
 * before the commit, because another save may replace it during a wait. A failed commit becomes a
 * result and a message, not an exception.
 */
#include "dashboard/controller/billing_dashboard_records.h"

#include <exception>
#include <utility>

#include <QPointer>

#include "async/object_awaiters.h"
#include "core/log.h"
#include "core/number_text.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/controller/dashboard_record_commons.h"
#include "dashboard/controller/day_close_lookup.h"
#include "dashboard/core/dashboard_product_logs.h"
#include "rules/dashboard_helpers.h"
#include "rules/purchase_settlement_service.h"

namespace lumbrisk {

using namespace dashboard_records;

// As a QObject child of the controller it is deleted along with it, and _dashboard refers to that
// same parent.
BillingDashboardRecords::BillingDashboardRecords(BillingDashboardController& dashboard,
                                                 DashboardRecordPorts ports)
    : QObject(&dashboard), _dashboard(dashboard), _ports(ports) {}

// ---- Shared steps

QCoro::Task<DashboardCommitResult> BillingDashboardRecords::_commit(
    BillingStoreSnapshot snapshot, std::string what, std::optional<std::string> failureText) {
    // Turns a throwing save into a failed result, so callers test ok() instead of catching.
    // Nothing is shown on success; a message for that is left to the caller.
    QPointer<BillingDashboardRecords> self(this);
    DashboardUiPort& ui = _dashboard._ports.ui;
    std::optional<std::string> failure;
    try {
        auto committing = _dashboard._saveBillingStore(std::move(snapshot));
        co_await committing;
    } catch (...) {
        // The log gets the exception itself, while the user sees failureText when the caller gave
        // one and the exception's text otherwise.
        logFailure(what + " not saved", std::current_exception());
        failure = failureText.value_or(errorText(std::current_exception()));
    }
    if (!failure) {
        co_return DashboardCommitResult::stored();
    }
    if (self) {
        ui.showOverlayMessage(*failure);
    }
    co_return DashboardCommitResult::failed(*failure);
}

// Returns true once the controller's full history is in memory. While a load is running it waits
// for the next change and looks again, as a change need not mean that the load has ended. With no
// load running it starts one and leaves the loop after that single try, so a load that fails
// cannot make it spin.
QCoro::Task<bool> BillingDashboardRecords::_awaitHistory() {
    QPointer<BillingDashboardRecords> self(this);
    QPointer<BillingDashboardController> dashboard(&_dashboard);
    while (self && dashboard && !dashboard->_historyLoaded) {
        if (dashboard->_historyLoading) {
            // A load is running: its end is announced as a change.
            auto changing =
                signalOrDestroyed(dashboard.data(), &BillingDashboardController::changed);
            co_await changing;
            continue;
        }
        auto loading = dashboard->_warmLoadBillingHistory();
        co_await loading;
        break;
    }
    const bool loaded = self && dashboard && dashboard->_historyLoaded;
    co_return loaded;
}

QCoro::Task<std::optional<BillingStoreSnapshot>>
BillingDashboardRecords::_completeSnapshotForBackupSheet() {
    // Gives the snapshot as _safeSnapshotForSave completes it, or nothing when the history cannot
    // be loaded or that step throws. The user is told in both cases as long as this object exists.
    QPointer<BillingDashboardRecords> self(this);
    DashboardUiPort& ui = _dashboard._ports.ui;
    std::optional<BillingStoreSnapshot> complete;
    if (!_dashboard._historyLoaded) {
        ui.showSnackBar(kHistoryLoadingWaitText);
        auto history = _awaitHistory();
        const bool loaded = co_await history;
        if (!self) {
            co_return complete;
        }
        if (!loaded) {
            ui.showSnackBar(kHistoryNotLoadedText);
            co_return complete;
        }
    }
    try {
        auto completing = _dashboard._safeSnapshotForSave(_dashboard._storeSnapshot);
        BillingStoreSnapshot merged = co_await completing;
        complete = std::move(merged);
    } catch (...) {
        logFailure("backup sheet: stored records unreadable", std::current_exception());
        if (self) {
            ui.showSnackBar(kHistoryNotLoadedText);
        }
        complete.reset();
    }
    co_return complete;
}

QCoro::Task<std::optional<DashboardCommitResult>> BillingDashboardRecords::_historyRefusal(
    std::string loadingText) {
    // An empty answer means the history is in and the caller may go on; a value is the result the
    // caller must return. If this object was destroyed during the wait, the refusal is silent.
    QPointer<BillingDashboardRecords> self(this);
    auto history = _awaitHistory();
    const bool loaded = co_await history;
    std::optional<DashboardCommitResult> refusal;
    if (!self) {
        refusal = DashboardCommitResult::refused();
    } else if (!loaded) {
        refusal = _refuse(std::move(loadingText));
    }
    co_return refusal;
}

QCoro::Task<bool> BillingDashboardRecords::_closedDayAllows(Timestamp date,
                                                            std::string actionLabel) {
    // A check that throws counts as a no: it is logged and shown, and allowed stays false. A plain
    // no shows nothing here.
    QPointer<BillingDashboardRecords> self(this);
    bool allowed = false;
    std::optional<std::string> failure;
    try {
        auto asking = _dashboard._requireClosedDayUnlock(date, std::move(actionLabel));
        allowed = co_await asking;
    } catch (...) {
        logFailure("closed day check failed", std::current_exception());
        failure = errorText(std::current_exception());
    }
    if (failure && self) {
        _dashboard._ports.ui.showOverlayMessage(*failure);
    }
    // True also means that this object still existed when the wait ended. Callers such as
    // _saveCollection rely on that and go on to use _dashboard without a QPointer of their own.
    const bool result = allowed && self;
    co_return result;
}

QCoro::Task<bool> BillingDashboardRecords::_permissionAllows(std::string_view key,
                                                             std::string reason) {
    QPointer<BillingDashboardRecords> self(this);
    bool allowed = false;
    std::optional<std::string> failure;
    try {
        auto asking = _dashboard._requireStaffPermission(std::string(key), std::move(reason));
        allowed = co_await asking;
    } catch (...) {
        logFailure("permission check failed", std::current_exception());
        failure = errorText(std::current_exception());
    }
    if (failure && self) {
        _dashboard._ports.ui.showOverlayMessage(*failure);
    }
    const bool result = allowed && self;
    co_return result;
}

// The closed day comes first, and a no there ends the matter without asking for the permission.
// key is held as a view across that first wait, so its text must outlive the call; callers here
// pass members of BillingStaffPermission.
QCoro::Task<bool> BillingDashboardRecords::_gatesAllow(Timestamp date, std::string actionLabel,
                                                       std::string_view key, std::string reason) {
    auto unlocking = _closedDayAllows(date, std::move(actionLabel));
    const bool unlocked = co_await unlocking;
    if (!unlocked) {
        co_return false;
    }
    auto asking = _permissionAllows(key, std::move(reason));
    const bool allowed = co_await asking;
    co_return allowed;
}

// Refused differs from failed: no save was tried. The message is shown first and then moved into
// the result, so screen and caller get the same text.
DashboardCommitResult BillingDashboardRecords::_refuse(std::string message) {
    _dashboard._ports.ui.showOverlayMessage(message);
    return DashboardCommitResult::refused(std::move(message));
}

DashboardCommitResult BillingDashboardRecords::_refuseWithSnackBar(std::string message) {
    _dashboard._ports.ui.showSnackBar(message);
    return DashboardCommitResult::refused(std::move(message));
}

std::string BillingDashboardRecords::_newId() {
    return _dashboard._ports.store.newId();
}

// ---- Products

std::shared_ptr<const BillingProduct> BillingDashboardRecords::_productById(
    std::string_view id) const {
    // Empty entries are skipped. An unknown id gives nullptr, which _upsertProduct takes to mean a
    // new product and _deleteProduct to mean there is nothing to log.
    for (const auto& product : _dashboard._storeSnapshot.products) {
        if (product && product->id == id) {
            return product;
        }
    }
    return nullptr;
}

// Adds or edits a product, together with the log entry that tells of it. Whether the id is already
// stored decides the log's action and details and whether the milestone is counted.
QCoro::Task<DashboardCommitResult> BillingDashboardRecords::_upsertProduct(BillingProduct product) {
    QPointer<BillingDashboardRecords> self(this);
    DashboardUsagePort& usage = _dashboard._ports.usage;
    const BillingStoreSnapshot& snapshot = _dashboard._storeSnapshot;
    if (auto error =
            billingProductNameValidationError(product.id, product.name, snapshot.products)) {
        co_return _refuse(*error);
    }
    const std::shared_ptr<const BillingProduct> before = _productById(product.id);
    auto log = std::make_shared<BillingProductLog>();
    log->id = _newId();
    log->time = _dashboard._activeDateTimeNow();
    log->action = DashboardProductLogs::_productLogAction(before.get(), product);
    log->productId = product.id;
    log->productName = product.name;
    log->details = before ? DashboardProductLogs::_editedProductLogDetails(*before, product)
                          : DashboardProductLogs::_newProductLogDetails(product);
    // Kept apart because product is moved into the shared record below while the predicate still
    // compares ids.
    const std::string id = product.id;
    BillingStoreSnapshot::Changes changes;
    changes.products = inFrontWithout(snapshot.products,
                                      std::make_shared<const BillingProduct>(std::move(product)),
                                      [&id](const BillingProduct& p) { return p.id == id; });
    // Product and log entry travel in one snapshot, so a single commit covers both.
    changes.productLogs = inFront(snapshot.productLogs, std::move(log));
    auto committing = _commit(snapshot.copyWith(std::move(changes)), "product", std::nullopt);
    DashboardCommitResult committed = co_await committing;
    if (!committed.ok()) {
        co_return committed;
    }
    // Counted only after the commit succeeded, and only for a new product, so edits and failed
    // saves leave the milestone alone.
    if (!before && self) {
        usage.trackBillingMilestone("billing_product_created");
    }
    co_return DashboardCommitResult::stored();
}

QCoro::Task<DashboardCommitResult> BillingDashboardRecords::_deleteProduct(std::string productId) {
    const BillingStoreSnapshot& snapshot = _dashboard._storeSnapshot;
    if (auto blocked =
            DashboardProductLogs::_productDeleteBlockedMessage(productId, snapshot.products)) {
        co_return _refuse(*blocked);
    }
    const std::shared_ptr<const BillingProduct> found = _productById(productId);
    BillingStoreSnapshot::Changes changes;
    changes.products = without(snapshot.products,
                               [&productId](const BillingProduct& p) { return p.id == productId; });
    // An id that is not stored still goes through the commit, with no log entry, and gives that
    // commit's result.
    if (found) {
        auto log = std::make_shared<BillingProductLog>();
        log->id = _newId();
        log->time = _dashboard._activeDateTimeNow();
        log->action = "deleted";
        log->productId = found->id;
        log->productName = found->name;
        log->details = DashboardProductLogs::_deletedProductLogDetails(*found);
        changes.productLogs = inFront(snapshot.productLogs, std::move(log));
    }
    auto committing =
        _commit(snapshot.copyWith(std::move(changes)), "product deletion", std::nullopt);
    DashboardCommitResult result = co_await committing;
    co_return result;
}

QCoro::Task<DashboardCommitResult> BillingDashboardRecords::_replaceBillingProducts(
    std::vector<BillingProduct> products) {
    const BillingStoreSnapshot& snapshot = _dashboard._storeSnapshot;
    // The names are checked as a whole before anything is built, so one error refuses the entire
    // import.
    if (auto error = billingImportedProductNamesError(products, snapshot.products)) {
        co_return _refuse(*error);
    }
    auto log = std::make_shared<BillingProductLog>();
    log->id = _newId();
    log->time = _dashboard._activeDateTimeNow();
    log->action = "imported";
    log->productId = "";
    log->productName = "Product import";
    log->details = DashboardProductLogs::_importedProductLogDetails(products.size());
    RecordList<BillingProduct> imported;
    for (BillingProduct& product : products) {
        imported.push_back(std::make_shared<const BillingProduct>(std::move(product)));
    }
    BillingStoreSnapshot::Changes changes;
    // The imported list becomes the whole product list of the new snapshot; products missing from
    // it are not carried over.
    changes.products = std::move(imported);
    changes.productLogs = inFront(snapshot.productLogs, std::move(log));
    auto committing =
        _commit(snapshot.copyWith(std::move(changes)), "product import", std::nullopt);
    DashboardCommitResult result = co_await committing;
    co_return result;
}

// ---- Parties and money owed

QCoro::Task<DashboardCommitResult> BillingDashboardRecords::_upsertParty(BillingParty party) {
    const BillingStoreSnapshot& snapshot = _dashboard._storeSnapshot;
    const std::string id = party.id;
    BillingStoreSnapshot::Changes changes;
    changes.parties =
        inFrontWithout(snapshot.parties, std::make_shared<const BillingParty>(std::move(party)),
                       [&id](const BillingParty& p) { return p.id == id; });
    auto committing = _commit(snapshot.copyWith(std::move(changes)), "party", std::nullopt);
    DashboardCommitResult result = co_await committing;
    co_return result;
}

// Has two outcomes. A party that is neither borrower nor supplier, or an id that is not stored,
// goes straight to a commit without that id. A borrower or supplier stays, and a deletion request
// is filed for the owner; stored() then means that the request was saved, not that the party is
// gone.
QCoro::Task<DashboardCommitResult> BillingDashboardRecords::_deleteParty(std::string partyId) {
    QPointer<BillingDashboardRecords> self(this);
    DashboardRecordDialogs& dialogs = _ports.dialogs;
    // Shared ownership keeps this party alive through the dialog even if the snapshot it came from
    // is replaced.
    std::shared_ptr<const BillingParty> party;
    for (const auto& stored : _dashboard._storeSnapshot.parties) {
        if (stored && stored->id == partyId) {
            party = stored;
            break;
        }
    }
    // Reads the controller's current snapshot on each call, so the same test gives a fresh answer
    // before and after the dialog. It uses this, so self must be checked first.
    const auto hasRequest = [this, &partyId]() {
        for (const auto& request : _dashboard._storeSnapshot.partyDeletionRequests) {
            if (request && request->partyId == partyId) {
                return true;
            }
        }
        return false;
    };
    if (!party || (party->type != "borrower" && party->type != "supplier")) {
        const BillingStoreSnapshot& snapshot = _dashboard._storeSnapshot;
        BillingStoreSnapshot::Changes changes;
        changes.parties = without(snapshot.parties,
                                  [&partyId](const BillingParty& p) { return p.id == partyId; });
        auto committing =
            _commit(snapshot.copyWith(std::move(changes)), "party deletion", std::nullopt);
        DashboardCommitResult result = co_await committing;
        co_return result;
    }
    // Suppliers and borrowers go only with the owner's approval: file a
    // request for it.
    auto asking =
        _permissionAllows(BillingStaffPermission::requestPartyDeletion, "request party deletion");
    const bool allowed = co_await asking;
    if (!allowed || !self) {
        co_return DashboardCommitResult::refused();
    }
    if (hasRequest()) {
        co_return _refuseWithSnackBar("Already awaiting Owner Verification in Admin Control.");
    }
    // Stays empty when the dialog returns nothing or throws; both end in a refusal without a
    // message, a throw being logged as well.
    std::optional<BillingPartyDeletionRequest> request;
    try {
        auto requesting = dialogs.askPartyDeletionRequest(*party);
        request = co_await requesting;
    } catch (...) {
        logFailure("party deletion request dialog failed", std::current_exception());
    }
    if (!request || !self) {
        co_return DashboardCommitResult::refused();
    }
    if (hasRequest()) {
        // Filed meanwhile: that request stands.
        co_return DashboardCommitResult::refused();
    }
    const BillingStoreSnapshot& snapshot = _dashboard._storeSnapshot;
    BillingStoreSnapshot::Changes changes;
    changes.partyDeletionRequests =
        inFront(snapshot.partyDeletionRequests,
                std::make_shared<const BillingPartyDeletionRequest>(std::move(*request)));
    auto committing = _commit(snapshot.copyWith(std::move(changes)), "party deletion request",
                              std::string(kOwnerVerificationFailedText));
    DashboardCommitResult committed = co_await committing;
    if (!committed.ok()) {
        co_return committed;
    }
    if (self) {
        _dashboard._ports.ui.showSnackBar(
            "Sent to Owner Verification in Admin Control. Nothing deleted.");
    }
    co_return DashboardCommitResult::stored();
}

QCoro::Task<DashboardCommitResult> BillingDashboardRecords::_saveCollection(
    BillingCollection collection) {
    // Only the collection's day is checked here; the permission to collect is asked by
    // _openBorrowerCollectionFromHome before its picker opens.
    auto unlocking = _closedDayAllows(collection.date, "save collection");
    const bool unlocked = co_await unlocking;
    if (!unlocked) {
        co_return DashboardCommitResult::refused();
    }
    const BillingStoreSnapshot& snapshot = _dashboard._storeSnapshot;
    BillingStoreSnapshot::Changes changes;
    changes.collections = inFront(snapshot.collections,
                                  std::make_shared<const BillingCollection>(std::move(collection)));
    auto committing = _commit(snapshot.copyWith(std::move(changes)), "collection", std::nullopt);
    DashboardCommitResult result = co_await committing;
    co_return result;
}

double BillingDashboardRecords::_borrowerOutstandingTotal(const BillingParty& party) const {
    return _dashboard._index.borrowerOutstandingFor(party);
}

std::vector<BorrowerCollectionOption> BillingDashboardRecords::_collectableBorrowers() const {
    return DashboardRecordRules::_collectableBorrowers(_dashboard._storeSnapshot.parties,
                                                       _dashboard._index);
}

// Leads from permission to borrower, amount and save, and ends with a refusal as soon as one step
// gives nothing. The list of borrowers is built after the permission wait, so it shows who owes
// money at that moment.
QCoro::Task<DashboardCommitResult> BillingDashboardRecords::_openBorrowerCollectionFromHome() {
    QPointer<BillingDashboardRecords> self(this);
    DashboardRecordDialogs& dialogs = _ports.dialogs;
    auto asking =
        _permissionAllows(BillingStaffPermission::collectBorrowers, "collect borrower money");
    const bool allowed = co_await asking;
    if (!allowed || !self) {
        co_return DashboardCommitResult::refused();
    }
    std::vector<BorrowerCollectionOption> options = _collectableBorrowers();
    if (options.empty()) {
        co_return _refuseWithSnackBar("No borrower has outstanding credit.");
    }
    std::optional<BorrowerCollectionOption> chosen;
    try {
        auto picking = dialogs.pickBorrowerForCollection(std::move(options));
        chosen = co_await picking;
    } catch (...) {
        logFailure("borrower picker failed", std::current_exception());
    }
    if (!chosen || !self) {
        co_return DashboardCommitResult::refused();
    }
    // What is owed now: a save elsewhere may have settled it meanwhile.
    const double outstanding = _borrowerOutstandingTotal(chosen->borrower);
    // Written as a negated test, which refuses NaN too: 0, -5 and NaN all stop here, 0.01 goes on.
    if (!(outstanding > 0)) {
        co_return _refuseWithSnackBar("No outstanding amount for " + chosen->borrower.name + ".");
    }
    std::optional<BillingCollection> collection;
    try {
        auto entering =
            dialogs.askCollection(chosen->borrower, outstanding, _dashboard._activeDateTimeNow());
        collection = co_await entering;
    } catch (...) {
        logFailure("collection dialog failed", std::current_exception());
    }
    if (!collection || !self) {
        co_return DashboardCommitResult::refused();
    }
    // Put together before the collection is moved into the save. An amount of 250 reads "Collected
    // Rs 250.00 from" and the borrower's name.
    const std::string done =
        "Collected Rs " + fixed(collection->amount, 2) + " from " + collection->borrowerName + ".";
    auto saving = _saveCollection(std::move(*collection));
    DashboardCommitResult result = co_await saving;
    if (result.ok() && self) {
        _dashboard._ports.ui.showSnackBar(done);
    }
    co_return result;
}

QCoro::Task<DashboardCommitResult> BillingDashboardRecords::_saveSupplierPayment(
    BillingSupplierPayment payment) {
    // The flag is tested before the first wait, and saving lives until the coroutine ends. A
    // second payment sent while the first is still at its gates, the history or the commit gets
    // busy() and writes nothing.
    if (_isSavingSupplierPayment) {
        co_return DashboardCommitResult::busy();
    }
    SavingFlag saving(this, &_isSavingSupplierPayment);
    auto gating = _gatesAllow(payment.date, "save supplier payment",
                              BillingStaffPermission::paySuppliers, "save supplier payment");
    const bool allowed = co_await gating;
    if (!allowed) {
        co_return DashboardCommitResult::refused();
    }
    // The duplicate check and the validation below read past purchases, payments and returns, so
    // they need the full history; a part of it could miss an earlier payment.
    auto history = _historyRefusal("Purchase history is still loading. Please retry.");
    const std::optional<DashboardCommitResult> notLoaded = co_await history;
    if (notLoaded) {
        co_return *notLoaded;
    }
    const BillingStoreSnapshot& snapshot = _dashboard._storeSnapshot;
    // The payment id marks a submission. Sending the same payment again answers alreadyStored()
    // without a second record; the same id with other contents is refused, so a stored payment is
    // not overwritten here.
    for (const auto& stored : snapshot.supplierPayments) {
        if (stored && stored->id == payment.id) {
            if (DashboardRecordRules::_sameSupplierPaymentSubmission(*stored, payment)) {
                co_return DashboardCommitResult::alreadyStored();
            }
            co_return _refuse("This payment is already saved. Review the supplier ledger.");
        }
    }
    // Judged against the same snapshot the payment is then added to. There is no wait between the
    // two, so the figures cannot change after the check.
    if (auto message = PurchaseSettlementService::validate(
            payment, snapshot.purchases, snapshot.supplierPayments, snapshot.purchaseReturns)) {
        co_return _refuse(*message);
    }
    BillingStoreSnapshot::Changes changes;
    changes.supplierPayments =
        inFront(snapshot.supplierPayments,
                std::make_shared<const BillingSupplierPayment>(std::move(payment)));
    auto committing = _commit(snapshot.copyWith(std::move(changes)), "supplier payment",
                              std::string(kPaymentNotSavedText));
    DashboardCommitResult result = co_await committing;
    co_return result;
}

QCoro::Task<DashboardCommitResult> BillingDashboardRecords::_updateBill(BillingBill bill) {
    // The gate looks at the day the bill was created, not at today, so changing an old bill can
    // require the unlock for that old day.
    auto unlocking = _closedDayAllows(bill.createdAt, "update bill");
    const bool unlocked = co_await unlocking;
    if (!unlocked) {
        co_return DashboardCommitResult::refused();
    }
    // Whether the bill is stored is known only with the history in.
    auto history = _historyRefusal(kHistoryLoadingText);
    const std::optional<DashboardCommitResult> notLoaded = co_await history;
    if (notLoaded) {
        co_return *notLoaded;
    }
    const BillingStoreSnapshot& snapshot = _dashboard._storeSnapshot;
    // An optional, because 0 is a valid position. Empty entries are not matched but still counted:
    // in a list of an empty entry, bill A and bill B, B is at 2, the place where its new version
    // must go.
    std::optional<std::size_t> position;
    std::size_t index = 0;
    for (const auto& stored : snapshot.bills) {
        if (stored && stored->id == bill.id) {
            position = index;
            break;
        }
        ++index;
    }
    if (!position) {
        co_return _refuse("This bill is no longer stored. Nothing was changed.");
    }
    // Works on a copy of the list, which shares the unchanged bills, and swaps one entry. The bill
    // keeps its place instead of moving to the front, and the controller's snapshot is not edited
    // directly.
    RecordList<BillingBill> bills = snapshot.bills;
    bills[*position] = std::make_shared<const BillingBill>(std::move(bill));
    BillingStoreSnapshot::Changes changes;
    changes.bills = std::move(bills);
    auto committing = _commit(snapshot.copyWith(std::move(changes)), "bill update", std::nullopt);
    DashboardCommitResult result = co_await committing;
    co_return result;
}

// ---- Day close, expenses and staff shifts

QCoro::Task<DashboardCommitResult> BillingDashboardRecords::_saveDayClose(
    BillingDayClose dayClose) {
    // The close replaces the stored one of its day, which only the full
    // history holds.
    auto history = _historyRefusal(kHistoryLoadingText);
    const std::optional<DashboardCommitResult> notLoaded = co_await history;
    if (notLoaded) {
        co_return *notLoaded;
    }
    const BillingStoreSnapshot& snapshot = _dashboard._storeSnapshot;
    const Timestamp day = dayClose.businessDate;
    BillingStoreSnapshot::Changes changes;
    // Matched by business date and not by id, so a day keeps one close. With closes stored for the
    // 3rd and 4th, saving the 4th again leaves the new 4th and the 3rd. day is a copy because
    // dayClose is moved in the same call.
    changes.dayCloses = inFrontWithout(
        snapshot.dayCloses, std::make_shared<const BillingDayClose>(std::move(dayClose)),
        [&day](const BillingDayClose& c) { return sameDateKey(c.businessDate, day); });
    auto committing = _commit(snapshot.copyWith(std::move(changes)), "day close", std::nullopt);
    DashboardCommitResult result = co_await committing;
    co_return result;
}

QCoro::Task<DashboardCommitResult> BillingDashboardRecords::_saveExpense(BillingExpense expense) {
    // The gates go by the expense's own date, so an expense entered for an earlier day has to pass
    // the closed-day check for that day.
    auto gating = _gatesAllow(expense.date, "save expense", BillingStaffPermission::manageExpenses,
                              "save expense");
    const bool allowed = co_await gating;
    if (!allowed) {
        co_return DashboardCommitResult::refused();
    }
    const BillingStoreSnapshot& snapshot = _dashboard._storeSnapshot;
    const std::string id = expense.id;
    BillingStoreSnapshot::Changes changes;
    changes.expenses = inFrontWithout(snapshot.expenses,
                                      std::make_shared<const BillingExpense>(std::move(expense)),
                                      [&id](const BillingExpense& e) { return e.id == id; });
    auto committing = _commit(snapshot.copyWith(std::move(changes)), "expense", std::nullopt);
    DashboardCommitResult result = co_await committing;
    co_return result;
}

// Only the date and id of the passed expense are used: the date for the gates, the id for the
// removal. An id that matches nothing leaves the list as it was, and the commit still runs.
QCoro::Task<DashboardCommitResult> BillingDashboardRecords::_deleteExpense(BillingExpense expense) {
    auto gating = _gatesAllow(expense.date, "delete expense",
                              BillingStaffPermission::manageExpenses, "delete expense");
    const bool allowed = co_await gating;
    if (!allowed) {
        co_return DashboardCommitResult::refused();
    }
    // Before the history is in, a removal would not reach the stored list.
    auto history = _historyRefusal(kHistoryLoadingText);
    const std::optional<DashboardCommitResult> notLoaded = co_await history;
    if (notLoaded) {
        co_return *notLoaded;
    }
    const BillingStoreSnapshot& snapshot = _dashboard._storeSnapshot;
    const std::string id = expense.id;
    BillingStoreSnapshot::Changes changes;
    changes.expenses =
        without(snapshot.expenses, [&id](const BillingExpense& e) { return e.id == id; });
    auto committing =
        _commit(snapshot.copyWith(std::move(changes)), "expense deletion", std::nullopt);
    DashboardCommitResult result = co_await committing;
    co_return result;
}

QCoro::Task<DashboardCommitResult> BillingDashboardRecords::_startStaffShift(
    BillingStaffShift shift) {
    QPointer<BillingDashboardRecords> self(this);
    auto gating = _gatesAllow(shift.openedAt, "start staff shift",
                              BillingStaffPermission::manageStaffShifts, "start staff shift");
    const bool allowed = co_await gating;
    if (!allowed) {
        co_return DashboardCommitResult::refused();
    }
    auto looking = _dashboard._activeStaffShift();
    // Two layers: an empty outer optional means the lookup failed, an empty inner one that no
    // shift is open. Only the second lets a new shift start, so a failed lookup is not mistaken
    // for having no open shift.
    const std::optional<std::optional<BillingStaffShift>> open = co_await looking;
    if (!self || !open) {
        // The shifts could not be read; the dashboard said so.
        co_return DashboardCommitResult::refused();
    }
    if (*open) {
        co_return _refuseWithSnackBar("Close " + (*open)->staffName +
                                      " shift before starting another.");
    }
    const BillingStoreSnapshot& snapshot = _dashboard._storeSnapshot;
    BillingStoreSnapshot::Changes changes;
    changes.staffShifts =
        inFront(snapshot.staffShifts, std::make_shared<const BillingStaffShift>(std::move(shift)));
    auto committing = _commit(snapshot.copyWith(std::move(changes)), "staff shift", std::nullopt);
    DashboardCommitResult result = co_await committing;
    co_return result;
}

QCoro::Task<DashboardCommitResult> BillingDashboardRecords::_closeStaffShift(
    BillingStaffShift shift) {
    // The day to check is the closing time the shift carries, or now when it has none. This value
    // serves only the gates; the shift is stored as it was passed in.
    const Timestamp closing = shift.closedAt.value_or(_dashboard._activeDateTimeNow());
    auto gating = _gatesAllow(closing, "close staff shift",
                              BillingStaffPermission::manageStaffShifts, "close staff shift");
    const bool allowed = co_await gating;
    if (!allowed) {
        co_return DashboardCommitResult::refused();
    }
    const BillingStoreSnapshot& snapshot = _dashboard._storeSnapshot;
    const std::string id = shift.id;
    BillingStoreSnapshot::Changes changes;
    // The closed version takes the place of the stored record with the same id. If no stored shift
    // has that id, it is added as a new record.
    changes.staffShifts = inFrontWithout(
        snapshot.staffShifts, std::make_shared<const BillingStaffShift>(std::move(shift)),
        [&id](const BillingStaffShift& s) { return s.id == id; });
    auto committing = _commit(snapshot.copyWith(std::move(changes)), "staff shift", std::nullopt);
    DashboardCommitResult result = co_await committing;
    co_return result;
}

}  // namespace lumbrisk

/*
 * Drives the billing dashboard: it holds the store snapshot, its index and the open drafts in
 * memory, and moves each change through permission gates, dialogs and a persistence queue before
 * it is stored. Loading runs in two stages: the essential records come first, then the full
 * history in the background. Commits taken by the queue merge with the stored records where
 * needed, write, and then install the result. Two counters tie this together: `_installSerial`
 * tells an index build that its base was replaced, and `_localStoreRevision` tells a history load
 * that its result is stale. Methods are coroutines, so after a wait the dashboard may be gone or
 * changed, and state has to be checked again.
 */
#include "dashboard/billing_dashboard_controller.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

#include "async/detach.h"
#include "async/thread_call.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/money.h"
#include "core/text.h"
#include "dashboard/admin_pin_rules.h"
#include "dashboard/business_presets.h"
#include "dashboard/dashboard_admin_control.h"
#include "dashboard/dashboard_formats.h"
#include "dashboard/day_close_lookup.h"
#include "rules/billing_staff_shift_report_service.h"
#include "rules/dashboard_helpers.h"
#include "store/billing_draft_addition.h"
#include "store/unchanged_lists.h"

namespace lumbrisk {

namespace {

// Runs `task` with `running` raised by one until it ends, error or not.
QCoro::Task<void> countWhileRunning(QCoro::Task<void> task, std::shared_ptr<int> running) {
    // The counter is shared rather than a plain member, so this frame can still lower it after the
    // dashboard has been destroyed.
    ++*running;
    try {
        co_await task;
    } catch (...) {
        // Both ways out lower the count by hand. The rethrow then passes the error on to whoever
        // awaits or detached the task.
        --*running;
        throw;
    }
    --*running;
}

// Keys under which the settings are stored on the device. Changing a string leaves the value saved
// under the old key unread, and the setting falls back to its default.
constexpr const char* kActiveDateKey = "billingActiveDate";
constexpr const char* kSlotCountKey = "billingSlotCount";
constexpr const char* kSlotNamesKey = "billingSlotNames";
constexpr const char* kSlotSectionsKey = "billingSlotSections";
constexpr const char* kVerticalSlotsKey = "billingVerticalSlots";
constexpr const char* kBusinessPresetKey = "billingBusinessPreset";
// The two admin keys come from `AdminPinRules`, so that code and the dashboard read the same
// entries.
constexpr const char* kAdminEnabledKey = AdminPinRules::kAdminEnabledKey;
constexpr const char* kAdminPinKey = AdminPinRules::kAdminPinKey;
constexpr const char* kStaffPermissionsKey = "billingStaffPermissions";
constexpr const char* kGuideModeKey = "billingGuideMode";

// Shown for load failures other than `BillingStoreLoadException`, which brings its own message.
constexpr const char* kStoreUnreadableText =
    "Billing data could not be loaded safely. Do not continue billing until the data is checked.";
// Shown by `_dayClosesAndStaffShifts`, whose empty result then makes its callers refuse or stop.
constexpr const char* kDayTablesUnreadableText =
    "Closed days and staff shifts could not be read. Nothing was changed. Please try again.";
// Used when another slot was selected, or another change was running, by the time the discount
// dialog was answered.
constexpr const char* kBillChangedText = "The bill changed. Please reopen the item discount.";
// One text for a changed line, a refused value and a failed write; the log keeps the actual cause.
constexpr const char* kDiscountNotSavedText =
    "Discount not saved. Your bill is unchanged. Please reopen the item and retry.";

// The dashboard went away while a write waited for its turn.
class DashboardClosed : public std::exception {
public:
    const char* what() const noexcept override { return "The dashboard was closed."; }
};

// A finished task for a queue action that must return one but finds the dashboard gone.
QCoro::Task<void> nothingToDo() {
    co_return;
}

// Rethrows the stored exception to get at its type. `error` must not be null, because
// `std::rethrow_exception` requires a real exception; the callers pass one taken inside a catch
// block or handed over by `detach`.
std::string errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

void logFailure(std::string_view what, const std::exception_ptr& error) {
    logLine(std::string("Billing dashboard: ") + std::string(what) + ": " + errorText(error));
}

}  // namespace

// Sets a running flag for the length of an operation and clears it on every
// way out, while the dashboard lives.
class BillingDashboardController::BusyFlag {
public:
    // The pointer to member lets one guard class serve different flags. Guards on the same flag
    // must not overlap: the destructor writes false instead of restoring the earlier value, so the
    // inner guard would clear the flag too early. Callers therefore test the flag before they
    // create a guard.
    BusyFlag(BillingDashboardController* owner, bool BillingDashboardController::*flag)
        : _owner(owner), _flag(flag) {
        owner->*flag = true;
        owner->_rebuild();
    }
    // A guard sits in a coroutine frame and can outlive the dashboard, so the pointer is tested
    // before the flag is written.
    ~BusyFlag() {
        if (_owner) {
            _owner.data()->*_flag = false;
            _owner->_rebuild();
        }
    }
    // A copy would clear the flag when the first of the two ended, while the operation was still
    // running.
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    QPointer<BillingDashboardController> _owner;
    bool BillingDashboardController::*_flag;
};

BillingDashboardController::BillingDashboardController(DashboardPorts ports, QObject* parent)
    : QObject(parent), _ports(ports) {
    // A provisional value: `_loadBillingStore` replaces it once the stored date and the open
    // drafts are known.
    _activeBillingDate = _today();
    // Single shot because the wait differs from day to day; the handler computes the next one
    // afresh.
    _billingDateBoundaryTimer.setSingleShot(true);
    // Qt's default coarse timer may be off by up to 5 percent, which on a ten-hour wait is half an
    // hour to either side of midnight.
    _billingDateBoundaryTimer.setTimerType(Qt::PreciseTimer);
    connect(&_billingDateBoundaryTimer, &QTimer::timeout, this,
            &BillingDashboardController::_onBillingDateBoundary);
}

BillingDashboardController::~BillingDashboardController() {
    _sectionAccess.clear();
    _billingDateBoundaryTimer.stop();
}

// The slot settings are read before the store load begins. That load widens the layout to cover
// its drafts and saves the result, so starting from the default layout would write over the stored
// one. The store and the printer settings then load side by side, neither waiting for the other.
void BillingDashboardController::start() {
    _scheduleBillingDateBoundaryRefresh();
    _loadSlotSettings();
    detach(_loadBillingStore());
    detach(_loadPrinterSettings());
}

// Milliseconds left until the next refresh at midnight, or nothing while the timer is stopped.
std::optional<std::int64_t> BillingDashboardController::billingDateBoundaryRemainingMs() const {
    if (!_billingDateBoundaryTimer.isActive()) {
        return std::nullopt;
    }
    return _billingDateBoundaryTimer.remainingTime();
}

// ---- Store loading

QCoro::Task<void> BillingDashboardController::_loadBillingStore() {
    // Becomes null when the dashboard is destroyed. Here and in the other coroutines it is tested
    // after a wait and before a member is touched, because `this` may dangle by then.
    QPointer<BillingDashboardController> self(this);
    // Compared below with the number of the history load that was installed last. With 2 loads
    // begun before this point, an install by load 3 is newer and is kept; an install by load 2
    // started earlier and is replaced by this result.
    const std::int64_t historyLoadsBefore = _historyLoadsBegun;
    // Taken before the first wait: the backup lookup further down can run after the dashboard, and
    // `_ports` with it, is gone.
    DashboardStorePort& store = _ports.store;
    std::string failure;
    std::optional<std::string> databasePath;
    try {
        auto loading = store.load(BillingStoreLoadScope::essential);
        BillingStoreSnapshot snapshot = co_await loading;
        if (!self) {
            co_return;
        }
        BillDrafts drafts = _draftsFromStore(snapshot);
        // The date depends on whether the loaded drafts hold lines, so the drafts are converted
        // first. A failure to write the date counts as a failed load.
        auto resolving = _resolveActiveBillingDate(drafts);
        const Timestamp date = co_await resolving;
        if (!self) {
            co_return;
        }
        auto building = _buildIndex(snapshot);
        BillingDashboardIndex index = co_await building;
        if (!self) {
            co_return;
        }
        // Members change from here on, with no wait in between, so a view cannot see the new
        // drafts beside the old snapshot or date.
        _storeLoadError.reset();
        _storeLoadDatabasePath.reset();
        _storeLoadBackupPath.reset();
        // A history section chosen while this load ran may have brought the
        // whole history in already: keep it rather than fall back to the
        // essential records and load it all again.
        const bool historyArrived = _historyLoaded && _historyInstalledBy > historyLoadsBefore;
        if (!historyArrived) {
            _storeSnapshot = std::move(snapshot);
            _index = std::move(index);
            // Makes an index build in `_commitDrafts` that started on the old snapshot begin again
            // on this one.
            ++_installSerial;
            _historyLoaded = false;
        }
        _activeBillingDate = date;
        _drafts = std::move(drafts);
        // A draft may sit in a slot beyond the configured count; without this it could not be
        // reached.
        _ensureSlotSettingsCoverDrafts(_drafts);
        _rebuild();
        if (!historyArrived) {
            detach(_warmLoadBillingHistory());
        }
        co_return;
    } catch (const BillingStoreLoadException& e) {
        // This exception names the database file, which is shown with the message; its own text
        // goes to the log.
        failure = BillingStoreLoadException::kMessage;
        databasePath = e.path().string();
        logLine(std::string("Billing dashboard: store load failed: ") + e.what());
    } catch (...) {
        failure = kStoreUnreadableText;
        logFailure("store load failed", std::current_exception());
    }
    std::optional<std::string> backupPath;
    // Placed after the handlers because C++ does not allow `co_await` inside a catch block. A
    // failed lookup is logged and leaves the backup path empty; the load error is still shown.
    try {
        auto looking = store.latestAutoBackupPath();
        backupPath = co_await looking;
    } catch (...) {
        logFailure("latest backup lookup failed", std::current_exception());
    }
    if (!self) {
        co_return;
    }
    // The snapshot, index and drafts from before stay as they were; the error fields are what
    // changes.
    _storeLoadError = failure;
    _storeLoadDatabasePath = databasePath;
    _storeLoadBackupPath = backupPath;
    _rebuild();
}

// Loads the full history, with at most one loop running. A call during a load sets
// `_historyReloadPending` and returns at once, and the running loop then goes round again, so
// several requests made during one load share a single extra round. A caller that awaits such a
// call has not waited for the data.
QCoro::Task<void> BillingDashboardController::_warmLoadBillingHistory() {
    if (_historyLoading) {
        _historyReloadPending = true;
        co_return;
    }
    QPointer<BillingDashboardController> self(this);
    DashboardStorePort& store = _ports.store;
    do {
        _historyLoading = true;
        _historyReloadPending = false;
        // Numbers this round, so `_loadBillingStore` can tell whether the installed history came
        // from a load begun after its own start.
        const std::int64_t iteration = ++_historyLoadsBegun;
        _rebuild();
        // A commit made while the load runs raises the revision. Starting at 7 and finding 8 means
        // the loaded data may lack that commit, so it is dropped and the next round starts from 8.
        const std::int64_t start = _localStoreRevision;
        try {
            auto loading = store.load(BillingStoreLoadScope::full);
            BillingStoreSnapshot loaded = co_await loading;
            if (!self) {
                co_return;
            }
            if (_localStoreRevision != start) {
                _historyReloadPending = true;
            } else {
                // The lists the first load read are read again here: where
                // they did not change the pages keep what they built on them.
                auto keeping =
                    onWorker([loaded = std::move(loaded), held = _storeSnapshot]() mutable {
                        keepUnchangedLists(loaded, held);
                        return std::move(loaded);
                    });
                // The worker got its own copy of the held snapshot, so commits on the UI thread
                // can replace the member meanwhile.
                loaded = co_await keeping;
                if (!self) {
                    co_return;
                }
                auto building = _buildIndex(loaded);
                BillingDashboardIndex index = co_await building;
                if (!self) {
                    co_return;
                }
                // Checked a second time because the comparison of lists and the index build also
                // waited, and a commit may have landed then.
                if (_localStoreRevision != start) {
                    _historyReloadPending = true;
                } else {
                    // Snapshot, index and counters change together with no wait between them, so
                    // the index matches the snapshot it was built from.
                    _storeSnapshot = std::move(loaded);
                    _index = std::move(index);
                    ++_installSerial;
                    _historyLoaded = true;
                    _historyInstalledBy = iteration;
                    _rebuild();
                    // The backup starts from the full store, not from the essential records of the
                    // first load.
                    _createAutoBackupIfNeeded(_storeSnapshot);
                }
            }
        } catch (...) {
            // The sections that need the history offer a retry.
            logFailure("history load failed", std::current_exception());
            if (!self) {
                co_return;
            }
        }
        // Lowered after a failure too, otherwise later calls would merely set the pending mark and
        // no load would run again.
        _historyLoading = false;
        _rebuild();
    } while (_historyReloadPending);
}

// Converts stored drafts to working ones, keyed by slot number. Null entries and drafts without
// lines are left out, so their slots count as free.
BillDrafts BillingDashboardController::_draftsFromStore(const BillingStoreSnapshot& snapshot) {
    BillDrafts drafts;
    for (const auto& stored : snapshot.drafts) {
        if (!stored || stored->items.empty()) {
            continue;
        }
        drafts.set(stored->slotNumber, BillDraft::fromStoredDraft(*stored));
    }
    return drafts;
}

// The store name is looked up first because the printer settings are loaded for it. If the lookup
// fails, the settings are still loaded, with no name.
QCoro::Task<void> BillingDashboardController::_loadPrinterSettings() {
    QPointer<BillingDashboardController> self(this);
    DashboardCloudPort& cloud = _ports.cloud;
    DashboardPrintingPort& printing = _ports.printing;
    std::optional<std::string> storeName;
    try {
        auto naming = cloud.storeName();
        storeName = co_await naming;
    } catch (...) {
        logFailure("store name lookup failed", std::current_exception());
    }
    if (!self) {
        co_return;
    }
    try {
        auto loading = printing.loadPrinterSettings(storeName);
        BillingPrinterSettings settings = co_await loading;
        if (!self) {
            co_return;
        }
        _printerSettings = std::move(settings);
        _rebuild();
    } catch (...) {
        // The defaults stay in place.
        logFailure("printer settings load failed", std::current_exception());
    }
}

void BillingDashboardController::_didChangeAppLifecycleState(AppLifecycleState state) {
    // Leaving the foreground drops the PIN unlocks, and a PIN prompt open at that moment no longer
    // grants anything.
    if (state != AppLifecycleState::resumed) {
        _sectionAccess.clear();
        return;
    }
    // The date may have changed while the app was away, so the views refresh and the wait until
    // midnight is computed again from the clock.
    _rebuild();
    _scheduleBillingDateBoundaryRefresh();
}

void BillingDashboardController::_selectSection(int index) {
    // The section stays fixed while a PIN prompt is open, because the unlock is recorded for the
    // section selected when the prompt ends.
    if (_isAdminPromptOpen) {
        return;
    }
    // Unlocks hold for one section. Leaving it drops them, while selecting the same section again
    // keeps them.
    if (index != _selectedSectionIndex) {
        _sectionAccess.clear();
    }
    _selectedSectionIndex = index;
    _rebuild();
}

// ---- Commits

QCoro::Task<BillingDashboardIndex> BillingDashboardController::_buildIndex(
    BillingStoreSnapshot snapshot, BillingDashboardIndex previous) {
    // What `previous` gathered is taken over here, on the UI thread where
    // every build starts; the walk and the ranking, which grow with the
    // history and the catalogue, run on a worker.
    auto builder = std::make_shared<BillingDashboardIndexBuilder>(std::move(snapshot), previous);
    // No member is touched from here on, so a build can finish for a commit whose dashboard has
    // been closed.
    auto building = onWorker([builder = std::move(builder)]() {
        // Each call walks a part of the bills and returns true while more remain; the index is
        // finished once the walk is over.
        while (builder->walkBills()) {
        }
        return std::move(*builder).finish();
    });
    BillingDashboardIndex index = co_await building;
    co_return index;
}

// Queues a full commit and waits for it. The local copy of the queue pointer keeps the queue alive
// until the write is done. The action runs even if the dashboard has closed meanwhile, unlike a
// plain drafts write, which is then dropped. Errors such as a revision conflict reach the caller.
QCoro::Task<void> BillingDashboardController::_saveBillingStore(BillingStoreSnapshot snapshot) {
    QPointer<BillingDashboardController> self(this);
    const std::shared_ptr<BillingPersistenceQueue> queue = _persistenceQueue;
    DashboardStorePort* store = &_ports.store;
    BillingPersistenceQueue::Action action = [self, store, snapshot = std::move(snapshot)]() {
        return _commitBillingStore(self, store, snapshot);
    };
    auto committing = queue->full(std::move(action));
    co_await committing;
}

// The body of a full commit, run in the queue's turn. It works on its arguments and uses `self`
// after testing it, so it can complete without a dashboard. The order is merge, index, save,
// install: an error in the first three leaves the snapshot and index in memory as they were.
QCoro::Task<void> BillingDashboardController::_commitBillingStore(
    QPointer<BillingDashboardController> self, DashboardStorePort* store,
    BillingStoreSnapshot snapshot) {
    // A snapshot built on the essential store is merged with the stored
    // history even when the history arrived while it waited for its turn.
    const bool complete = self && self->_historyLoaded && snapshot.hasFullHistory;
    BillingStoreSnapshot merged;
    if (complete) {
        // With the whole history in memory the snapshot already holds every record, and the extra
        // read of the store is spared.
        merged = std::move(snapshot);
    } else {
        auto merging = _mergeWithStored(store, std::move(snapshot));
        merged = co_await merging;
    }
    // Built before the write, inside the queue's turn, on the index of the
    // snapshot the commit was made on.
    BillingDashboardIndex previous = self ? self->_index : BillingDashboardIndex::empty();
    auto building = _buildIndex(merged, std::move(previous));
    BillingDashboardIndex index = co_await building;
    // If the index build fails, this line is not reached and nothing has been written.
    auto saving = store->save(std::move(merged));
    BillingStoreSnapshot saved = co_await saving;
    if (!self) {
        // The write stands; nothing is installed and no backup starts.
        co_return;
    }
    // Installs what the store returned, not what was sent, because later writes are checked
    // against the revision of this snapshot.
    self->_storeSnapshot = std::move(saved);
    self->_index = std::move(index);
    ++self->_installSerial;
    // True on both paths: the snapshot was either complete or has just been merged with the full
    // store.
    self->_historyLoaded = true;
    // A history load in flight now sees another revision and discards its result, which may
    // predate this commit.
    ++self->_localStoreRevision;
    self->_rebuild();
    self->_createAutoBackupIfNeeded(self->_storeSnapshot);
}

// Prepares a snapshot under the same rule as `_commitBillingStore` but writes nothing: a complete
// one comes back unchanged, a partial one is merged with the stored history first.
QCoro::Task<BillingStoreSnapshot> BillingDashboardController::_safeSnapshotForSave(
    BillingStoreSnapshot snapshot) {
    if (_historyLoaded && snapshot.hasFullHistory) {
        co_return snapshot;
    }
    auto merging = _mergeWithStored(&_ports.store, std::move(snapshot));
    BillingStoreSnapshot merged = co_await merging;
    co_return merged;
}

QCoro::Task<BillingStoreSnapshot> BillingDashboardController::_mergeWithStored(
    DashboardStorePort* store, BillingStoreSnapshot snapshot) {
    auto loading = store->load(BillingStoreLoadScope::full);
    const BillingStoreSnapshot stored = co_await loading;
    // The snapshot must be based on the revision now stored. A snapshot of revision 41 against a
    // store at 42 is refused, since merging it would undo what the other write changed in the
    // lists replaced below.
    if (snapshot.persistenceRevision != stored.persistenceRevision) {
        throw BillingStoreConflictException();
    }
    BillingStoreSnapshot::Changes changes;
    // Products, parties, deletion requests and drafts replace the stored lists outright, so an
    // entry removed from the snapshot is removed from the store as well.
    changes.products = snapshot.products;
    changes.parties = snapshot.parties;
    changes.partyDeletionRequests = snapshot.partyDeletionRequests;
    changes.drafts = snapshot.drafts;
    // The history lists may be partial in the snapshot, so they are combined with the stored ones.
    // Replacing them as above would lose the records that were not loaded.
    changes.bills = _mergePendingHistory(snapshot.bills, stored.bills);
    changes.salesReturns = _mergePendingHistory(snapshot.salesReturns, stored.salesReturns);
    changes.purchases = _mergePendingHistory(snapshot.purchases, stored.purchases);
    changes.purchaseReturns =
        _mergePendingHistory(snapshot.purchaseReturns, stored.purchaseReturns);
    changes.collections = _mergePendingHistory(snapshot.collections, stored.collections);
    changes.expenses = _mergePendingHistory(snapshot.expenses, stored.expenses);
    changes.supplierPayments =
        _mergePendingHistory(snapshot.supplierPayments, stored.supplierPayments);
    changes.dayCloses = _mergePendingHistory(snapshot.dayCloses, stored.dayCloses);
    changes.staffShifts = _mergePendingHistory(snapshot.staffShifts, stored.staffShifts);
    changes.gtcTransfers = _mergePendingHistory(snapshot.gtcTransfers, stored.gtcTransfers);
    changes.stockMovements = _mergePendingHistory(snapshot.stockMovements, stored.stockMovements);
    changes.kotCancelLogs = _mergePendingHistory(snapshot.kotCancelLogs, stored.kotCancelLogs);
    changes.productLogs = _mergePendingHistory(snapshot.productLogs, stored.productLogs);
    // The counter does not go back: with 120 in the snapshot and 118 in the store, the result is
    // 120, and the other way round it is the same.
    changes.nextBillNumber = std::max(snapshot.nextBillNumber, stored.nextBillNumber);
    // Starts from the stored snapshot, so whatever is not listed in the changes keeps its stored
    // value.
    BillingStoreSnapshot merged = stored.copyWith(std::move(changes));
    co_return merged;
}

void BillingDashboardController::_createAutoBackupIfNeeded(BillingStoreSnapshot snapshot) {
    // Never holds up or fails a commit.
    auto creating = _ports.store.createDailyAutoBackupIfNeeded(std::move(snapshot));
    // The count tells how many backups are still running. The commit does not wait for them, and
    // an error ends in the log.
    detach(countWhileRunning(std::move(creating), _autoBackupsRunning),
           [](std::exception_ptr error) { logFailure("automatic backup failed", error); });
}

// Converts the open drafts to separate stored records, so later edits on screen do not alter a
// write that is already queued. Slots without lines are left out.
RecordList<BillingDraft> BillingDashboardController::_storedDraftsWithLines() const {
    RecordList<BillingDraft> stored;
    for (const auto& [slot, draft] : _drafts) {
        if (!draft.isEmpty()) {
            stored.push_back(std::make_shared<const BillingDraft>(draft.toStoredDraft()));
        }
    }
    return stored;
}

QCoro::Task<void> BillingDashboardController::_persistDrafts() {
    QPointer<BillingDashboardController> self(this);
    const std::shared_ptr<BillingPersistenceQueue> queue = _persistenceQueue;
    // Gathered at the time of the call, not when the queue reaches the action, so the write holds
    // the drafts as they stood at this change.
    RecordList<BillingDraft> drafts = _storedDraftsWithLines();
    BillingPersistenceQueue::Action action = [self, drafts = std::move(drafts)]() {
        // `_commitDrafts` is a member and needs a living dashboard; with none left, the queued
        // write is dropped without an error.
        if (!self) {
            return nothingToDo();
        }
        return self->_commitDrafts(drafts, {});
    };
    auto writing = queue->draft(std::move(action));
    co_await writing;
}

// For changes that are already visible: a failed write is logged and shown, not thrown, so callers
// get no sign of it and need not undo anything.
QCoro::Task<void> BillingDashboardController::_persistDraftsShowingFailure() {
    QPointer<BillingDashboardController> self(this);
    DashboardUiPort& ui = _ports.ui;
    std::optional<std::string> failure;
    try {
        auto writing = _persistDrafts();
        co_await writing;
    } catch (...) {
        // The change stays on screen; the next drafts write carries it.
        failure = errorText(std::current_exception());
        logFailure("drafts write failed", std::current_exception());
    }
    if (failure && self) {
        ui.showOverlayMessage(*failure);
    }
}

// Writes drafts and new cancel logs in one store call, then brings memory in line. The store
// returns its new revision: with memory at 41, a 42 means this was the one write in between and
// can be installed, while a 43 means memory missed something and a reload is started.
QCoro::Task<void> BillingDashboardController::_commitDrafts(
    RecordList<BillingDraft> drafts, RecordList<BillingKotCancelLog> newLogs) {
    QPointer<BillingDashboardController> self(this);
    DashboardStorePort& store = _ports.store;
    auto saving = store.saveDraftsAndKotLogs(drafts, _storeSnapshot.persistenceRevision, newLogs);
    const std::int64_t revision = co_await saving;
    if (!self) {
        co_return;
    }
    // Cancel logs are history records, so a write that has them needs a new index; one that has
    // none takes this shorter path.
    if (newLogs.empty()) {
        // Drafts do not enter the index: the snapshot changes in place, which
        // spares copying every list of a large store on each line.
        if (revision == _storeSnapshot.persistenceRevision + 1) {
            _storeSnapshot.persistenceRevision = revision;
            _storeSnapshot.drafts = std::move(drafts);
            _installCommittedDrafts();
        } else {
            // The store moved further than this write: reload it.
            detach(_warmLoadBillingHistory());
        }
        co_return;
    }
    BillingStoreSnapshot next;
    BillingDashboardIndex index;
    while (true) {
        // The serial, the snapshot and the index are read without a wait between them and so
        // belong together.
        const std::uint64_t serial = _installSerial;
        BillingStoreSnapshot::Changes changes;
        changes.persistenceRevision = revision;
        changes.drafts = drafts;
        RecordList<BillingKotCancelLog> logs = newLogs;
        // New logs go in front of the held ones, which keeps the list newest first.
        logs.insert(logs.end(), _storeSnapshot.kotCancelLogs.begin(),
                    _storeSnapshot.kotCancelLogs.end());
        changes.kotCancelLogs = std::move(logs);
        next = _storeSnapshot.copyWith(std::move(changes));
        auto building = _buildIndex(next, _index);
        index = co_await building;
        if (!self) {
            co_return;
        }
        // Another snapshot was installed while the index was built: build
        // on that one instead.
        if (serial == _installSerial) {
            break;
        }
    }
    // Tested after the loop because a snapshot installed during the build may have moved the
    // revision; a result that no longer follows on directly is not installed.
    if (revision == _storeSnapshot.persistenceRevision + 1) {
        _storeSnapshot = std::move(next);
        _index = std::move(index);
        _installCommittedDrafts();
    } else {
        // The store moved further than this write: reload it.
        detach(_warmLoadBillingHistory());
    }
}

// Common end of both install paths in `_commitDrafts`. Raising both counters makes index builds
// and history loads that started earlier notice the change.
void BillingDashboardController::_installCommittedDrafts() {
    ++_installSerial;
    ++_localStoreRevision;
    _rebuild();
    // A load in flight has just become stale and must go round again. If none is running, the call
    // below starts one, which clears the mark itself.
    if (!_historyLoaded) {
        _historyReloadPending = true;
        detach(_warmLoadBillingHistory());
    }
}

// ---- Business date

Timestamp BillingDashboardController::_today() const {
    // "Today" is taken from the clock port, like the other times here, so the date logic follows
    // one clock.
    return BillingDashboardKit::_dateOnly(Timestamp(_ports.clock.nowMicros(), false));
}

std::optional<Timestamp> BillingDashboardController::_parseDateKey(
    const std::optional<std::string>& text) {
    // Text that does not parse gives no date, and the caller then falls back to today.
    const std::optional<Timestamp> parsed = Timestamp::parse(text.value_or(""));
    if (!parsed) {
        return std::nullopt;
    }
    return BillingDashboardKit::_dateOnly(*parsed);
}

QCoro::Task<Timestamp> BillingDashboardController::_resolveActiveBillingDate(
    const BillDrafts& drafts) {
    // References to the ports are taken before the wait, because the last lines run after it, when
    // the dashboard may be gone.
    DashboardSettingsPort& settings = _ports.settings;
    BillingRunState& run = _ports.run;
    const Timestamp today = _today();
    const std::optional<Timestamp> stored = _parseDateKey(settings.getString(kActiveDateKey));
    // Drafts with lines pin the billing date, so bills begun on one day are not moved to the next
    // by a restart.
    const bool busy = std::any_of(drafts.begin(), drafts.end(),
                                  [](const auto& entry) { return !entry.second.isEmpty(); });
    // Suppose the stored date is March 4 and today is March 5. With an open bill the result is
    // March 4. Without one, the first load of the run gives March 5 and stores it. If the user
    // then picks March 4, a later load in the same run keeps March 4.
    Timestamp result = today;
    if (!busy) {
        if (run.billingDateResolvedThisRun) {
            const Timestamp kept = stored.value_or(today);
            co_return kept;
        }
    } else {
        result = stored.value_or(today);
    }
    auto writing = settings.setString(kActiveDateKey, DashboardFormats::_dateKey(result));
    co_await writing;
    // Set after the write has succeeded; if the write throws, the next load decides again.
    run.billingDateResolvedThisRun = true;
    co_return result;
}

// Time stamp for new entries: the active billing date with the present time of day. On a billing
// date of March 4, an entry made at 14:07 on March 5 is stamped March 4, 14:07.
Timestamp BillingDashboardController::_activeDateTimeNow() const {
    return _dateWithCurrentTime(_activeBillingDate);
}

Timestamp BillingDashboardController::_dateWithCurrentTime(const Timestamp& date) const {
    // Converted to local time first, because the parts are put together as a local time below.
    const DateTimeFields day = date.toLocal().fields();
    const DateTimeFields now = Timestamp(_ports.clock.nowMicros(), false).fields();
    return Timestamp::local(day.year, day.month, day.day, now.hour, now.minute, now.second,
                            now.millisecond, now.microsecond);
}

// Looks in the snapshot, which has no day closes until the history arrives, so null can also mean
// "not known yet". Gates that have to decide use `_dayClosesAndStaffShifts` instead.
std::shared_ptr<const BillingDayClose> BillingDashboardController::_closedDayFor(
    const Timestamp& date) const {
    return dayCloseOf(_storeSnapshot.dayCloses, date);
}

bool BillingDashboardController::_isBusinessDateClosed(const Timestamp& date) const {
    return _closedDayFor(date) != nullptr;
}

bool BillingDashboardController::_hasActiveDateLogs() const {
    return _index.hasLogsForDate(_activeBillingDate);
}

bool BillingDashboardController::_hasActiveBills() const {
    // A draft that exists but has no lines does not count as an active bill.
    return std::any_of(_drafts.begin(), _drafts.end(),
                       [](const auto& entry) { return !entry.second.isEmpty(); });
}

QCoro::Task<void> BillingDashboardController::_openBillingDatePicker() {
    QPointer<BillingDashboardController> self(this);
    DashboardUiPort& ui = _ports.ui;
    auto asking = _requireStaffPermission(std::string(BillingStaffPermission::changeBillingDate),
                                          "change billing date");
    const bool allowed = co_await asking;
    if (!allowed || !self) {
        co_return;
    }
    // An open bill would change its business day along with the setting, so the date stays fixed
    // until the bills are saved.
    if (_hasActiveBills()) {
        ui.showSnackBar("Save all active bills before changing the billing date.");
        co_return;
    }
    const Timestamp today = _today();
    // The picker reaches back to January 1 two years earlier: in March 2026 that is January 1,
    // 2024.
    const Timestamp first = Timestamp::local(today.fields().year - 2, 1, 1);
    // Brought into the picker's range, since the active date can be older than its start, or later
    // than today if the clock was set back.
    Timestamp initial = _activeBillingDate;
    if (initial < first) {
        initial = first;
    } else if (initial > today) {
        initial = today;
    }
    BillingDatePickerRequest request{first, today, initial, "Select billing date"};
    auto picking = ui.pickBillingDate(std::move(request));
    const std::optional<Timestamp> picked = co_await picking;
    if (!picked || !self) {
        co_return;
    }
    auto saving = _saveActiveBillingDate(*picked);
    co_await saving;
    if (self) {
        ui.showSnackBar("Billing date set to " +
                        DashboardFormats::_formatDateOnly(BillingDashboardKit::_dateOnly(*picked)) +
                        ".");
    }
}

QCoro::Task<void> BillingDashboardController::_saveActiveBillingDate(Timestamp date) {
    QPointer<BillingDashboardController> self(this);
    DashboardSettingsPort& settings = _ports.settings;
    // The day is cut to midnight, so the value in memory equals the one read back from the stored
    // key.
    const Timestamp day = BillingDashboardKit::_dateOnly(date);
    auto writing = settings.setString(kActiveDateKey, DashboardFormats::_dateKey(day));
    // The setting is written first; if that fails, the error goes to the caller and the active
    // date does not change.
    co_await writing;
    if (!self) {
        co_return;
    }
    _activeBillingDate = day;
    _rebuild();
}

std::optional<std::pair<std::string, std::string>>
BillingDashboardController::_pastBillingDateWarning() const {
    // Both sides are midnights, so the comparison is by day. An active date equal to today or
    // later gives no warning.
    if (!(_activeBillingDate < _today())) {
        return std::nullopt;
    }
    const std::string today =
        DashboardFormats::_formatDateOnly(Timestamp(_ports.clock.nowMicros(), false));
    std::string second =
        _hasActiveBills()
            ? "Today is " + today +
                  ". New entries use the older date. Finish active bills before changing it."
            : "Today is " + today + ". New entries will use the older date until you change it.";
    return std::make_pair(
        "Older billing date active: " + DashboardFormats::_formatDateOnly(_activeBillingDate),
        std::move(second));
}

void BillingDashboardController::_scheduleBillingDateBoundaryRefresh() {
    _billingDateBoundaryTimer.stop();
    const Timestamp now(_ports.clock.nowMicros(), false);
    // Goes by the calendar instead of adding 24 hours, as a local day can have 23 or 25.
    const Timestamp next = BillingDashboardKit::_dateOnly(now).addCalendarDays(1);
    const std::int64_t micros = next.micros() - now.micros();
    // Rounded up so the timer does not fire just before midnight: 1500 microseconds become 2 ms.
    // The floor of 1 keeps a wait of zero or less from restarting the timer at once.
    const std::int64_t ms = std::max<std::int64_t>(1, (micros + 999) / 1000);
    // The cap of 48 hours is 172,800,000 ms, which fits the `int` the timer takes.
    _billingDateBoundaryTimer.start(static_cast<int>(std::min<std::int64_t>(ms, 48LL * 3600000)));
}

void BillingDashboardController::_onBillingDateBoundary() {
    // The date stays; the "today" views and the past-date warning refresh.
    _rebuild();
    _scheduleBillingDateBoundaryRefresh();
}

// ---- Gates

bool BillingDashboardController::_staffPermissionAllowed(std::string_view key) const {
    // With admin control off there are no staff limits and every key passes. Code that must refuse
    // in that state has to test `_adminEnabled` itself, as `_requireClosedDayUnlock` does.
    if (!_adminEnabled) {
        return true;
    }
    // A key without an entry counts as denied.
    const bool* allowed = _staffPermissions.find(std::string(key));
    return allowed && *allowed;
}

// Tries the cheapest way first: the staff setting, then an earlier unlock for this key in this
// section, and at last the admin PIN. An accepted PIN is remembered for that key and section, so
// repeating the action does not ask again until the unlocks are cleared.
QCoro::Task<bool> BillingDashboardController::_requireStaffPermission(std::string key,
                                                                      std::string reason) {
    if (_staffPermissionAllowed(key)) {
        co_return true;
    }
    if (_sectionAccess.allows(key, _selectedSectionIndex)) {
        co_return true;
    }
    QPointer<BillingDashboardController> self(this);
    auto asking = _requireAdminAccess(std::move(reason));
    const bool granted = co_await asking;
    if (granted && self) {
        _sectionAccess.grant(key, _selectedSectionIndex);
    }
    co_return granted&& self;
}

QCoro::Task<bool> BillingDashboardController::_requireAdminAccess(std::string reason) {
    // A second request while the prompt is open is refused instead of queued, so two dialogs
    // cannot stack.
    if (_isAdminPromptOpen) {
        co_return false;
    }
    if (!_adminEnabled) {
        co_return true;
    }
    DashboardUiPort& ui = _ports.ui;
    // Without a PIN there is nothing to check an entry against, so access is refused, not granted.
    if (trim(_adminPin).empty()) {
        ui.showSnackBar("Set an admin PIN first.");
        co_return false;
    }
    // Read before the prompt opens. If the unlocks are cleared meanwhile, the value at the end
    // differs and even a correct PIN gives false.
    const std::int64_t epoch = _sectionAccess.grantEpoch();
    BusyFlag prompt(this, &BillingDashboardController::_isAdminPromptOpen);
    QPointer<BillingDashboardController> self(this);
    AdminPinRequest request{std::move(reason), _adminPin, {}, {}};
    if (_adminControl) {
        // The cast is unchecked, so `_adminControl` must hold a `DashboardAdminControl`. The
        // callbacks keep a guarded pointer, since the prompt may call them after that object is
        // gone.
        QPointer<DashboardAdminControl> admin(
            static_cast<DashboardAdminControl*>(_adminControl.data()));
        request.verify = [admin](std::string entry) {
            return DashboardAdminControl::_verifyVia(admin, std::move(entry));
        };
        request.reset = [admin] { return DashboardAdminControl::_recoverVia(admin); };
    }
    auto asking = ui.askAdminPin(std::move(request));
    const bool accepted = co_await asking;
    // A clearing of the unlocks while the prompt was open (the app left the
    // foreground, the admin settings were saved) voids the answer.
    co_return accepted&& self&& _sectionAccess.grantEpoch() == epoch;
}

// An empty result means the tables could not be read, which differs from tables without entries.
// Callers must not take it for "no closed day". The user has already been told by then.
QCoro::Task<std::optional<DashboardStorePort::DayClosesAndShifts>>
BillingDashboardController::_dayClosesAndStaffShifts() {
    if (_historyLoaded) {
        DashboardStorePort::DayClosesAndShifts tables;
        tables.dayCloses = _storeSnapshot.dayCloses;
        tables.staffShifts = _storeSnapshot.staffShifts;
        co_return tables;
    }
    // Before the history is in, the snapshot holds neither table: read the
    // two small ones rather than decide on nothing.
    QPointer<BillingDashboardController> self(this);
    DashboardStorePort& store = _ports.store;
    DashboardUiPort& ui = _ports.ui;
    try {
        auto reading = store.loadDayClosesAndStaffShifts();
        DashboardStorePort::DayClosesAndShifts tables = co_await reading;
        co_return tables;
    } catch (...) {
        logFailure("day closes and staff shifts could not be read", std::current_exception());
    }
    if (self) {
        ui.showOverlayMessage(kDayTablesUnreadableText);
    }
    co_return std::nullopt;
}

// Two levels of empty: the outer one means the shifts could not be read, the inner one that no
// shift is active.
QCoro::Task<std::optional<std::optional<BillingStaffShift>>>
BillingDashboardController::_activeStaffShift() {
    auto reading = _dayClosesAndStaffShifts();
    const std::optional<DashboardStorePort::DayClosesAndShifts> tables = co_await reading;
    if (!tables) {
        co_return std::nullopt;
    }
    std::optional<std::optional<BillingStaffShift>> shift(
        BillingStaffShiftReportService::activeShift(tables->staffShifts));
    co_return shift;
}

// Gate for changes on a given business day. A day that is not closed passes without a prompt, and
// tables that cannot be read refuse the change.
QCoro::Task<bool> BillingDashboardController::_requireClosedDayUnlock(Timestamp date,
                                                                      std::string actionLabel) {
    QPointer<BillingDashboardController> self(this);
    DashboardUiPort& ui = _ports.ui;
    auto reading = _dayClosesAndStaffShifts();
    const std::optional<DashboardStorePort::DayClosesAndShifts> tables = co_await reading;
    if (!tables || !self) {
        co_return false;
    }
    const std::shared_ptr<const BillingDayClose> closed = dayCloseOf(tables->dayCloses, date);
    if (!closed) {
        co_return true;
    }
    const std::string day = DashboardFormats::_formatDateOnly(closed->businessDate);
    // Tested before asking for the permission, because with admin control off
    // `_requireStaffPermission` lets every key pass and the closed day would open without a PIN.
    if (!_adminEnabled) {
        ui.showSnackBar("Closed day " + day +
                        " is locked. Turn on Admin Control to unlock corrections.");
        co_return false;
    }
    auto asking = _requireStaffPermission(std::string(BillingStaffPermission::unlockClosedDay),
                                          actionLabel + " on closed day " + day);
    const bool allowed = co_await asking;
    if (!allowed && self) {
        ui.showSnackBar("Closed day " + day + " is locked.");
    }
    co_return allowed;
}

bool BillingDashboardController::_billActionSlotAllowed(std::int64_t slot) {
    // Slot numbers start at 1; for anything lower the user is told to pick a slot and the action
    // does not run.
    if (slot >= 1) {
        return true;
    }
    _ports.ui.showOverlayMessage(
        "Select a " + BusinessPresets::_businessPresetSlotTerm(_businessPreset) + " first.");
    return false;
}

// ---- Draft slot operations

BillDraft& BillingDashboardController::_draftFor(std::int64_t slot) {
    // Finds the slot's draft or adds an empty one. The reference leads into `_drafts`, so use it
    // before that map is changed again.
    if (BillDraft* draft = _drafts.find(slot)) {
        return *draft;
    }
    return _drafts.set(slot, BillDraft(slot));
}

std::string BillingDashboardController::_slotLabel(std::int64_t slot) const {
    return SlotLayout::_slotLabelFor(slot, _slotNames, _businessPreset);
}

QCoro::Task<void> BillingDashboardController::_selectSlot(std::int64_t slot) {
    QPointer<BillingDashboardController> self(this);
    // The transfer slot needs a permission of its own. If it is refused, the previous selection
    // stays.
    if (slot == SlotLayout::kTransferSlot) {
        auto asking = _requireStaffPermission(
            std::string(BillingStaffPermission::useGtc),
            "use " + BusinessPresets::_businessPresetTransferLabel(_businessPreset));
        const bool allowed = co_await asking;
        if (!allowed) {
            co_return;
        }
    }
    if (!self) {
        co_return;
    }
    _selectedSlot = slot;
    _rebuild();
}

QCoro::Task<void> BillingDashboardController::_renameSlot(std::int64_t slot) {
    QPointer<BillingDashboardController> self(this);
    DashboardUiPort& ui = _ports.ui;
    SlotRenameRequest request{slot, _slotNames.valueOr(slot, ""), _businessPreset};
    auto asking = ui.askSlotName(std::move(request));
    const std::optional<std::string> answer = co_await asking;
    if (!answer || !self) {
        co_return;
    }
    // Edited as a copy; the names in use are replaced by `_saveSlotNames` once they are stored.
    SlotNames names = _slotNames;
    const std::string name = trim(*answer);
    // A blank answer removes the custom name, so the slot goes back to its default label.
    if (name.empty()) {
        names.erase(slot);
    } else {
        names.set(slot, name);
    }
    auto saving = _saveSlotNames(std::move(names));
    co_await saving;
}

QCoro::Task<void> BillingDashboardController::_saveSlotNames(SlotNames names) {
    QPointer<BillingDashboardController> self(this);
    DashboardSettingsPort& settings = _ports.settings;
    auto writing = settings.setString(kSlotNamesKey, SlotLayout::_encodeSlotNames(names));
    co_await writing;
    if (!self) {
        co_return;
    }
    _slotNames = std::move(names);
    _rebuild();
}

// Common path for changes to the lines of one draft. It hands `commitBillingDraftAddition` the
// queue and the steps to read the drafts, build the new one, write and install. `build` gets the
// slot's current stored form, or null if the slot has none, and throws to refuse the change.
// Callers must have checked that no other mutation or save is running.
QCoro::Task<void> BillingDashboardController::_runLineMutation(
    std::int64_t slot, std::function<BillingDraft(std::shared_ptr<const BillingDraft>)> build,
    RecordList<BillingKotCancelLog> logs, bool removeWhenEmpty) {
    QPointer<BillingDashboardController> self(this);
    const std::shared_ptr<BillingPersistenceQueue> queue = _persistenceQueue;
    // Held until the mutation ends in any way; the line operations test this flag before they
    // start.
    BusyFlag mutating(this, &BillingDashboardController::_isMutatingDraft);

    // The callbacks hold the guarded pointer instead of `this`, because they can run after the
    // dashboard has closed. This one then throws, which stops the mutation before a write.
    std::function<RecordList<BillingDraft>()> readDrafts = [self]() {
        if (!self) {
            throw DashboardClosed();
        }
        RecordList<BillingDraft> current;
        // Drafts without lines are included here and sorted out in `persist`.
        for (const auto& [number, draft] : self->_drafts) {
            current.push_back(std::make_shared<const BillingDraft>(draft.toStoredDraft()));
        }
        return current;
    };
    std::function<QCoro::Task<void>(RecordList<BillingDraft>)> persist =
        [self, logs](RecordList<BillingDraft> drafts) {
            if (!self) {
                throw DashboardClosed();
            }
            RecordList<BillingDraft> withLines;
            for (auto& draft : drafts) {
                if (draft && !draft->items.empty()) {
                    withLines.push_back(std::move(draft));
                }
            }
            // The cancel logs go into the same store call as the reduced draft, so neither is sent
            // without the other.
            return self->_commitDrafts(std::move(withLines), logs);
        };
    std::function<void(std::shared_ptr<const BillingDraft>)> install =
        [self, slot, removeWhenEmpty](std::shared_ptr<const BillingDraft> stored) {
            // A closed dashboard has nothing to install into, so this step returns quietly where
            // the two above throw.
            if (!self) {
                return;
            }
            BillDraft draft = BillDraft::fromStoredDraft(*stored, true);
            // Taking away the last line frees the slot, when the caller asks for it. Otherwise an
            // empty draft stays in place.
            if (removeWhenEmpty && draft.isEmpty()) {
                self->_drafts.erase(slot);
            } else {
                self->_drafts.set(slot, std::move(draft));
            }
            self->_rebuild();
        };
    auto mutation =
        commitBillingDraftAddition(*queue, slot, std::move(readDrafts), std::move(build),
                                   std::move(persist), std::move(install));
    // A closing dashboard ends the change without an error. Conflicts, refused values and failed
    // writes go on to the caller.
    try {
        co_await mutation;
    } catch (const DashboardClosed&) {
        co_return;
    }
}

QCoro::Task<void> BillingDashboardController::_addItemToSelectedSlot(BillItemRef line,
                                                                     std::string source) {
    // Refused with an exception, not skipped, so the caller learns that the item was not added.
    if (_isMutatingDraft || _isSavingBill || _isSavingGtc) {
        throw BillingStoreConflictException();
    }
    // Fixed at the start: selecting another slot while the change waits in the queue does not
    // redirect the item.
    const std::int64_t slot = _selectedSlot;
    std::function<BillingDraft(std::shared_ptr<const BillingDraft>)> build =
        [line, source, slot](std::shared_ptr<const BillingDraft> current) {
            // Built on the draft as it is when the queue gets to it, not on a copy from the time
            // of the call, so a change queued earlier is kept.
            BillDraft draft =
                current ? BillDraft::fromStoredDraft(*current, true) : BillDraft(slot);
            draft.addItem(line, source);
            return draft.toStoredDraft();
        };
    auto mutation = _runLineMutation(slot, std::move(build), {}, false);
    co_await mutation;
}

QCoro::Task<void> BillingDashboardController::_changeSelectedSlotItemQuantity(std::int64_t index,
                                                                              std::int64_t delta) {
    if (_isMutatingDraft || _isSavingBill || _isSavingGtc) {
        throw BillingStoreConflictException();
    }
    const std::int64_t slot = _selectedSlot;
    const BillDraft* draft = _drafts.find(slot);
    if (!draft) {
        co_return;
    }
    // Stays null for an index outside the list, and the method then returns without a change.
    BillItemRef line;
    if (index >= 0 && static_cast<std::size_t>(index) < draft->items().size()) {
        line = draft->items()[static_cast<std::size_t>(index)];
    }
    RecordList<BillingKotCancelLog> logs;
    if (line && delta < 0) {
        // Cannot fall below zero: 3 pieces with a delta of -5 give 0, and the log then records 3
        // cancelled. Increases need no cancel log.
        const std::int64_t next =
            std::clamp<std::int64_t>(line->quantity() + delta, 0, line->quantity());
        if (auto log = _buildKitchenKotCancelLog(*line, next)) {
            logs.push_back(std::make_shared<const BillingKotCancelLog>(std::move(*log)));
        }
    }
    if (!line || delta == 0) {
        co_return;
    }
    QPointer<BillingDashboardController> self(this);
    std::function<BillingDraft(std::shared_ptr<const BillingDraft>)> build =
        [self, slot, index, delta, line](std::shared_ptr<const BillingDraft> current) {
            // The position alone is not enough: after another change, the same index can hold a
            // different item. The captured `line` also keeps the original item alive for the
            // comparison.
            const BillDraft* live = self ? self->_drafts.find(slot) : nullptr;
            // The very line the change started from, or nothing is written.
            if (!current || !live || static_cast<std::size_t>(index) >= live->items().size() ||
                live->items()[static_cast<std::size_t>(index)] != line) {
                throw BillingStoreConflictException();
            }
            BillDraft draft = BillDraft::fromStoredDraft(*current, true);
            draft.changeQuantity(index, delta);
            return draft.toStoredDraft();
        };
    // The last argument frees the slot when the change leaves no lines.
    auto mutation = _runLineMutation(slot, std::move(build), std::move(logs), true);
    co_await mutation;
}

QCoro::Task<void> BillingDashboardController::_editSelectedItemDiscount(std::int64_t index) {
    if (_isMutatingDraft || _isSavingBill || _isSavingGtc) {
        co_return;
    }
    const std::int64_t slot = _selectedSlot;
    const BillDraft* draft = _drafts.find(slot);
    if (!draft || index < 0 || static_cast<std::size_t>(index) >= draft->items().size()) {
        co_return;
    }
    // Held across the dialogs and compared in `build`, so the discount lands on the line the user
    // opened or on none.
    const BillItemRef line = draft->items()[static_cast<std::size_t>(index)];
    QPointer<BillingDashboardController> self(this);
    DashboardUiPort& ui = _ports.ui;

    auto permission = _requireStaffPermission(std::string(BillingStaffPermission::applyDiscount),
                                              "change item discount");
    if (!co_await permission || !self) {
        co_return;
    }
    // A discount changes the bill of the active date, so a closed day has to be unlocked as well.
    // The staff permission is asked for first.
    auto closedDay = _requireClosedDayUnlock(_activeBillingDate, "change item discount");
    if (!co_await closedDay || !self) {
        co_return;
    }
    ItemDiscountRequest request{line->productName(),
                                static_cast<double>(line->quantity()) * line->rate(),
                                line->lineDiscountType(), line->lineDiscountValue()};
    auto asking = ui.editItemDiscount(std::move(request));
    const std::optional<ItemDiscountAnswer> answer = co_await asking;
    if (!answer || !self) {
        co_return;
    }
    // The permission prompts and the dialog may have taken a while. If the selection moved or a
    // save began, the answer no longer fits what is on screen.
    if (_selectedSlot != slot || _isMutatingDraft || _isSavingBill || _isSavingGtc) {
        ui.showOverlayMessage(kBillChangedText);
        co_return;
    }
    const ItemDiscountAnswer chosen = *answer;
    std::function<BillingDraft(std::shared_ptr<const BillingDraft>)> build =
        [self, slot, index, line, chosen](std::shared_ptr<const BillingDraft> current) {
            const BillDraft* live = self ? self->_drafts.find(slot) : nullptr;
            if (!current || !live || static_cast<std::size_t>(index) >= live->items().size() ||
                live->items()[static_cast<std::size_t>(index)] != line) {
                throw BillingStoreConflictException();
            }
            BillDraft rebuilt = BillDraft::fromStoredDraft(*current, true);
            const BillItemRef item = rebuilt.items()[static_cast<std::size_t>(index)];
            // A percentage may reach 100, an amount the value of the line. The quantity and rate
            // come from the draft being rebuilt, not from those shown when the dialog opened.
            const double limit = chosen.discountType == "percent"
                                     ? 100.0
                                     : r2(static_cast<double>(item->quantity()) * item->rate());
            const bool knownType =
                chosen.discountType == "percent" || chosen.discountType == "amount";
            // NaN has to be caught by `isfinite`, because its comparisons with zero and the limit
            // are both false and it would pass them. An unknown type is refused here too, although
            // a limit was computed for it.
            if (!std::isfinite(chosen.discountValue) || chosen.discountValue < 0 ||
                chosen.discountValue > limit || !knownType) {
                throw std::invalid_argument("Invalid item discount");
            }
            BillItemChanges changes;
            changes.lineDiscountType = chosen.discountType;
            changes.lineDiscountValue = chosen.discountValue;
            rebuilt.setItem(index, item->copyWith(changes));
            // An estimate printed earlier no longer shows the right total.
            rebuilt.setEstimatePrinted(false);
            return rebuilt.toStoredDraft();
        };
    bool failed = false;
    try {
        auto mutation = _runLineMutation(slot, std::move(build), {}, false);
        co_await mutation;
    } catch (...) {
        // Every failure ends in the same message. The draft on screen is replaced by the install
        // step, so a failure before that leaves it as it was.
        failed = true;
        logFailure("item discount not saved", std::current_exception());
    }
    if (failed && self) {
        ui.showOverlayMessage(kDiscountNotSavedText);
    }
}

QCoro::Task<void> BillingDashboardController::_updateSelectedSlotDiscount(std::string discountType,
                                                                          double discountValue) {
    QPointer<BillingDashboardController> self(this);
    // Granting a discount needs the permission; setting it back to zero does not.
    if (discountValue > 0) {
        auto asking = _requireStaffPermission(std::string(BillingStaffPermission::applyDiscount),
                                              "apply discount");
        if (!co_await asking || !self) {
            co_return;
        }
    }
    // Here memory changes first and the write follows, unlike the line changes, which go through
    // `_runLineMutation`. After a failed write the discount stays visible and is stored with the
    // next one.
    _draftFor(_selectedSlot).setDiscount(discountType, discountValue);
    _rebuild();
    auto writing = _persistDraftsShowingFailure();
    co_await writing;
}

QCoro::Task<void> BillingDashboardController::_clearDraftSlot(std::int64_t slot) {
    // A slot without a draft needs neither a redraw nor a write.
    if (!_drafts.erase(slot)) {
        co_return;
    }
    _rebuild();
    auto writing = _persistDraftsShowingFailure();
    co_await writing;
}

namespace {

// Slot number and total of each draft with lines, for the slot picker; empty slots are left out.
std::vector<std::pair<std::int64_t, double>> draftTotals(const BillDrafts& drafts) {
    std::vector<std::pair<std::int64_t, double>> totals;
    for (const auto& [slot, draft] : drafts) {
        if (!draft.isEmpty()) {
            totals.emplace_back(slot, draft.total());
        }
    }
    return totals;
}

}  // namespace

QCoro::Task<void> BillingDashboardController::_mergeSelectedSlot() {
    QPointer<BillingDashboardController> self(this);
    DashboardUiPort& ui = _ports.ui;
    // Remembered here, so the merge works on the slot it was started for even if the selection
    // moves while the dialogs are open.
    const std::int64_t sourceSlot = _selectedSlot;
    const BillDraft* found = _drafts.find(sourceSlot);
    const std::string term = BusinessPresets::_businessPresetSlotTerm(_businessPreset);
    if (!found || found->isEmpty()) {
        ui.showSnackBar("Selected " + term + " has no active bill.");
        co_return;
    }
    SlotTargetRequest request{"Merge " + _slotLabel(sourceSlot) + " into",
                              _slotCount,
                              sourceSlot,
                              _slotNames,
                              draftTotals(_drafts),
                              true,
                              _businessPreset};
    auto picking = ui.pickSlotTarget(std::move(request));
    const std::optional<std::int64_t> chosen = co_await picking;
    if (!chosen || !self) {
        co_return;
    }
    ConfirmRequest confirm{"Confirm merge",
                           "Merge " + _slotLabel(sourceSlot) + " into " + _slotLabel(*chosen) +
                               "? The selected slot will become empty.",
                           "Cancel", "Merge"};
    auto confirming = ui.confirm(std::move(confirm));
    const bool merge = co_await confirming;
    if (!merge || !self) {
        co_return;
    }
    // The bill may have changed while the dialogs were open.
    const BillDraft* current = _drafts.find(sourceSlot);
    // Merging a slot into itself must stop here: its lines would be added to the same draft, and
    // the erase below would then remove the whole bill.
    if (!current || current->isEmpty() || *chosen == sourceSlot) {
        co_return;
    }
    // A copy, because `current` points into `_drafts` and `_draftFor` may add an entry there.
    const BillDraft source = *current;
    BillDraft& target = _draftFor(*chosen);
    for (const BillItemRef& line : source.items()) {
        target.mergeItem(line);
    }
    // A discount on the target wins and the two are not added up; the source's is taken over when
    // the target has none.
    if (!(target.discountValue() > 0) && source.discountValue() > 0) {
        target.setDiscount(source.discountType(), source.discountValue());
    }
    // The same rule for the tip: with 20 on the target and 10 on the source, the result is 20.
    if (!(target.waiterTip() > 0) && source.waiterTip() > 0) {
        target.setWaiterTip(source.waiterTip());
    }
    _drafts.erase(sourceSlot);
    _selectedSlot = *chosen;
    _rebuild();
    // One write stores the filled target and the emptied source together.
    auto writing = _persistDraftsShowingFailure();
    co_await writing;
}

QCoro::Task<void> BillingDashboardController::_shiftSelectedSlot() {
    QPointer<BillingDashboardController> self(this);
    DashboardUiPort& ui = _ports.ui;
    const std::int64_t sourceSlot = _selectedSlot;
    const BillDraft* found = _drafts.find(sourceSlot);
    const std::string term = BusinessPresets::_businessPresetSlotTerm(_businessPreset);
    if (!found || found->isEmpty()) {
        ui.showSnackBar("Selected " + term + " has no active bill.");
        co_return;
    }
    SlotTargetRequest request{"Shift " + _slotLabel(sourceSlot),
                              _slotCount,
                              sourceSlot,
                              _slotNames,
                              draftTotals(_drafts),
                              false,
                              _businessPreset};
    auto picking = ui.pickSlotTarget(std::move(request));
    const std::optional<std::int64_t> chosen = co_await picking;
    if (!chosen || !self) {
        co_return;
    }
    // The target is looked up after the dialog, since a bill may have been started there
    // meanwhile. Without this check that bill would be replaced by the moved one.
    if (const BillDraft* target = _drafts.find(*chosen); target && !target->isEmpty()) {
        ui.showSnackBar("Use Merge for an active target " + term + ".");
        co_return;
    }
    const BillDraft* current = _drafts.find(sourceSlot);
    if (!current || current->isEmpty() || *chosen == sourceSlot) {
        co_return;
    }
    // Copied out before the map is changed, because `current` points into it.
    BillDraft moved = current->copyForSlot(*chosen);
    // An estimate printed before the move belongs to the old slot.
    moved.setEstimatePrinted(false);
    _drafts.set(*chosen, std::move(moved));
    _drafts.erase(sourceSlot);
    _selectedSlot = *chosen;
    _rebuild();
    auto writing = _persistDraftsShowingFailure();
    co_await writing;
}

std::optional<BillingKotCancelLog> BillingDashboardController::_buildKitchenKotCancelLog(
    const BillItem& line, std::int64_t newQuantity) {
    // Only kitchen items are logged; for others the quantity change goes through without an entry.
    if (!_isKitchenKotItem(line)) {
        return std::nullopt;
    }
    const std::int64_t previous = line.quantity();
    // A raised quantity is cut to the old one, so it yields no cancellation. The clamps rely on
    // the line's quantity not being negative, as `std::clamp` needs its lower bound to be no
    // higher than the upper.
    const std::int64_t next = std::clamp<std::int64_t>(newQuantity, 0, previous);
    const std::int64_t printedBefore =
        std::clamp<std::int64_t>(line.kotPrintedQuantity(), 0, previous);
    // Unprinted pieces are cancelled first. With 5 pieces, 3 of them printed, and a new quantity
    // of 2, 2 printed and 0 unprinted are kept, so 1 generated and 2 not generated are logged, 3
    // in all. A new quantity of 4 keeps all 3 printed and logs 1 not generated.
    const std::int64_t printedKept = std::clamp<std::int64_t>(printedBefore, 0, next);
    const std::int64_t unprintedBefore =
        std::clamp<std::int64_t>(previous - printedBefore, 0, previous);
    const std::int64_t unprintedKept = std::clamp<std::int64_t>(next - printedKept, 0, next);
    const std::int64_t generated = printedBefore - printedKept;
    const std::int64_t notGenerated = unprintedBefore - unprintedKept;
    const std::int64_t quantity = generated + notGenerated;
    // Nothing was taken away, so there is nothing to log.
    if (quantity <= 0) {
        return std::nullopt;
    }
    BillingKotCancelLog log;
    log.id = _ports.store.newId();
    log.time = _activeDateTimeNow();
    // The slot is not passed in, so this must be called for a line of the selected slot, before
    // the selection can change.
    log.slotNumber = _selectedSlot;
    log.productName = line.productName();
    log.unit = line.unit();
    log.kotType = line.kotType();
    log.quantity = quantity;
    log.generatedQuantity = generated;
    log.notGeneratedQuantity = notGenerated;
    log.previousQuantity = previous;
    log.newQuantity = next;
    return log;
}

bool BillingDashboardController::_isKitchenKotItem(const BillItem& line) {
    // Spaces around the type and its case do not matter: " Kitchen " counts as well.
    return line.kotEnabled() && toLower(trim(line.kotType())) == "kitchen";
}

// ---- Slot layout

void BillingDashboardController::_loadSlotSettings() {
    // Settings are read from memory; the device profile is the standard one.
    const DashboardSettingsPort& settings = _ports.settings;
    const std::int64_t storedCount = settings.getInt(kSlotCountKey).value_or(kDefaultSlotCount);
    SlotNames names = SlotLayout::_decodeSlotNames(settings.getString(kSlotNamesKey));
    std::vector<SlotSectionConfig> sections =
        SlotLayout::_decodeSlotSections(settings.getString(kSlotSectionsKey));
    const std::string preset = BusinessPresets::_normalizeBusinessPreset(
        settings.getString(kBusinessPresetKey).value_or(""));
    // Sections and names can each be rebuilt from the other. The sections come first, from the
    // stored count and names, because the names below are then derived from them.
    if (sections.empty()) {
        sections = SlotLayout::_slotSectionsFromNames(preset, storedCount, names);
    }
    if (names.empty()) {
        names = SlotLayout::_slotNamesFromSections(sections);
    }
    // The sections decide the count. Where the stored count disagrees with them, it is ignored.
    _slotCount = SlotLayout::_slotSectionTotal(sections);
    _slotNames = std::move(names);
    _slotSections = std::move(sections);
    _businessPreset = preset;
    _verticalSlots = settings.getBool(kVerticalSlotsKey).value_or(false);
    _adminEnabled = settings.getBool(kAdminEnabledKey).value_or(false);
    _adminPin = settings.getString(kAdminPinKey).value_or("");
    _staffPermissions =
        StaffPermissions::_decodeStaffPermissions(settings.getString(kStaffPermissionsKey));
    _guideMode = settings.getBool(kGuideModeKey).value_or(false);
    // The slot selected so far may lie beyond the layout just read.
    if (_selectedSlot > _slotCount) {
        _selectedSlot = _slotCount;
    }
    // Matters when drafts are already in memory; during `start` there are none yet, and the store
    // load makes this call again.
    _ensureSlotSettingsCoverDrafts(_drafts);
    _rebuild();
}

void BillingDashboardController::_ensureSlotSettingsCoverDrafts(const BillDrafts& drafts) {
    // With 20 slots configured and an active draft in slot 23, the layout grows to cover 23. It is
    // not reduced here.
    const std::int64_t highest = highestActiveDraftSlot(drafts);
    if (_slotCount >= highest) {
        return;
    }
    std::vector<SlotSectionConfig> sections = SlotLayout::_expandSlotSectionsToCount(
        _slotSections, highest, _businessPreset, _slotCount, _slotNames);
    SlotNames names = SlotLayout::_slotNamesFromSections(sections);
    // Names already in use go over those derived from the sections, so widening the layout renames
    // nothing.
    for (const auto& [slot, name] : _slotNames) {
        names.set(slot, name);
    }
    _slotSections = sections;
    _slotNames = names;
    _slotCount = SlotLayout::_slotSectionTotal(sections);
    // A selection outside the new layout moves to the highest active draft, the one the layout was
    // widened for.
    if (_selectedSlot < 1 || _selectedSlot > _slotCount) {
        _selectedSlot = highest;
    }
    // The wider layout is in use at once. A failed write is logged and no more, because the next
    // load widens the layout again for as long as those drafts remain.
    detach(_persistSlotLayout(std::move(names), std::move(sections)),
           [](std::exception_ptr error) { logFailure("slot layout not saved", error); });
}

QCoro::Task<void> BillingDashboardController::_persistSlotLayout(
    SlotNames names, std::vector<SlotSectionConfig> sections) {
    // The arguments came by value and the port is held by reference, so the writes can go on after
    // the dashboard has closed.
    DashboardSettingsPort& settings = _ports.settings;
    auto counting = settings.setInt(kSlotCountKey, SlotLayout::_slotSectionTotal(sections));
    co_await counting;
    auto naming = settings.setString(kSlotNamesKey, SlotLayout::_encodeSlotNames(names));
    co_await naming;
    auto sectioning =
        settings.setString(kSlotSectionsKey, SlotLayout::_encodeSlotSections(sections));
    co_await sectioning;
}

QCoro::Task<void> BillingDashboardController::_openSlotSettings() {
    QPointer<BillingDashboardController> self(this);
    DashboardUiPort& ui = _ports.ui;
    DashboardSettingsPort& settings = _ports.settings;
    auto asking = _requireStaffPermission(
        std::string(BillingStaffPermission::changeSlotSettings),
        "change " + BusinessPresets::_businessPresetSlotTerm(_businessPreset) + " settings");
    if (!co_await asking || !self) {
        co_return;
    }
    SlotSettingsRequest request{_slotCount,
                                _slotSections.empty() ? SlotLayout::_slotSectionsFromNames(
                                                            _businessPreset, _slotCount, _slotNames)
                                                      : _slotSections,
                                _verticalSlots, kStandardRecommendedSlots, _businessPreset};
    auto editing = ui.editSlotSettings(std::move(request));
    const std::optional<SlotSettingsAnswer> answer = co_await editing;
    if (!answer || !self) {
        co_return;
    }
    const std::int64_t count = SlotLayout::_slotSectionTotal(answer->sections);
    // An unchanged layout is not written, because applying it would replace custom slot names with
    // those of the sections.
    if (count == _slotCount && SlotLayout::_slotSectionsEqual(answer->sections, _slotSections) &&
        answer->verticalSlots == _verticalSlots) {
        co_return;
    }
    std::int64_t highest = 0;
    // Counts every draft held, also one without lines, so no slot that has a draft is cut off.
    // With a draft in slot 15, a layout of 12 is refused.
    for (const auto& [slot, draft] : _drafts) {
        highest = std::max(highest, slot);
    }
    if (count < highest) {
        ui.showSnackBar("Finish or clear " +
                        BusinessPresets::_businessPresetDefaultSlotLabel(_businessPreset, highest) +
                        " before reducing " +
                        BusinessPresets::_businessPresetSlotTermPlural(_businessPreset) + ".");
        co_return;
    }
    // Applying a layout names every slot after its section again.
    SlotNames names = SlotLayout::_slotNamesFromSections(answer->sections);
    auto counting = settings.setInt(kSlotCountKey, count);
    co_await counting;
    auto sectioning =
        settings.setString(kSlotSectionsKey, SlotLayout::_encodeSlotSections(answer->sections));
    co_await sectioning;
    auto naming = settings.setString(kSlotNamesKey, SlotLayout::_encodeSlotNames(names));
    co_await naming;
    auto vertical = settings.setBool(kVerticalSlotsKey, answer->verticalSlots);
    co_await vertical;
    if (!self) {
        co_return;
    }
    // The running layout follows once all the writes are through, so an error in one of them
    // leaves the dashboard on the old layout.
    _slotCount = count;
    _slotSections = answer->sections;
    _slotNames = std::move(names);
    _verticalSlots = answer->verticalSlots;
    if (_selectedSlot > _slotCount) {
        _selectedSlot = _slotCount;
    }
    _rebuild();
}

// ---- Business preset

QCoro::Task<void> BillingDashboardController::_saveBusinessPreset(std::string preset) {
    // Compared in normalized form, so another spelling of the current preset neither asks for
    // permission nor adds a log entry.
    const std::string next = BusinessPresets::_normalizeBusinessPreset(preset);
    if (next == _businessPreset) {
        co_return;
    }
    QPointer<BillingDashboardController> self(this);
    DashboardSettingsPort& settings = _ports.settings;
    auto asking = _requireStaffPermission(std::string(BillingStaffPermission::addEditProducts),
                                          "change business preset");
    if (!co_await asking || !self) {
        co_return;
    }
    auto log = std::make_shared<BillingProductLog>();
    log->id = _ports.store.newId();
    log->time = _activeDateTimeNow();
    log->action = "preset_changed";
    log->productId = "";
    log->productName = "Business preset";
    log->details = BusinessPresets::_presetChangeDetails(_businessPreset, next);
    // The new entry goes to the front, as with the cancel logs.
    RecordList<BillingProductLog> logs{log};
    logs.insert(logs.end(), _storeSnapshot.productLogs.begin(), _storeSnapshot.productLogs.end());
    BillingStoreSnapshot::Changes changes;
    changes.productLogs = std::move(logs);
    // The setting follows the committed log entry, so a refused commit
    // leaves the preset as it was.
    auto committing = _saveBillingStore(_storeSnapshot.copyWith(std::move(changes)));
    co_await committing;
    // Runs even if the dashboard closed during the commit, so the setting still matches the log
    // entry; the member is then left alone.
    auto writing = settings.setString(kBusinessPresetKey, next);
    co_await writing;
    if (!self) {
        co_return;
    }
    _businessPreset = next;
    _rebuild();
}

}  // namespace lumbrisk

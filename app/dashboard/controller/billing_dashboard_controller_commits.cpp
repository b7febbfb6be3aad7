// The dashboard controller's commits: full snapshots and drafts written
// through the persistence queue, the index built for each, and the
// automatic backup after a commit.
#include "dashboard/controller/billing_dashboard_controller.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "async/detach.h"
#include "async/thread_call.h"
#include "dashboard/controller/dashboard_record_commons.h"

namespace lumbrisk {

using dashboard_records::errorText;
using dashboard_records::logFailure;

namespace {

// Runs `task` with `running` raised by one until it ends, error or not.
QCoro::Task<void> countWhileRunning(QCoro::Task<void> task, std::shared_ptr<int> running) {
    ++*running;
    try {
        co_await task;
    } catch (...) {
        --*running;
        throw;
    }
    --*running;
}

QCoro::Task<void> nothingToDo() {
    co_return;
}

}  // namespace

QCoro::Task<BillingDashboardIndex> BillingDashboardController::_buildIndex(
    BillingStoreSnapshot snapshot, BillingDashboardIndex previous) {
    // What `previous` gathered is taken over here, on the UI thread where
    // every build starts; the walk and the ranking, which grow with the
    // history and the catalogue, run on a worker.
    auto builder = std::make_shared<BillingDashboardIndexBuilder>(std::move(snapshot), previous);
    auto building = onWorker([builder = std::move(builder)]() {
        while (builder->walkBills()) {
        }
        return std::move(*builder).finish();
    });
    BillingDashboardIndex index = co_await building;
    co_return index;
}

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

QCoro::Task<void> BillingDashboardController::_commitBillingStore(
    QPointer<BillingDashboardController> self, DashboardStorePort* store,
    BillingStoreSnapshot snapshot) {
    // A snapshot built on the essential store is merged with the stored
    // history even when the history arrived while it waited for its turn.
    const bool complete = self && self->_historyLoaded && snapshot.hasFullHistory;
    BillingStoreSnapshot merged;
    if (complete) {
        merged = std::move(snapshot);
    } else {
        auto merging = _mergeWithStored(store, std::move(snapshot));
        merged = co_await merging;
    }
    // Built inside the queue's turn, on the index of the snapshot the commit
    // was made on, on a worker while the store writes: the commit waits for
    // the slower of the two rather than for both in turn.
    BillingDashboardIndex previous = self ? self->_index : BillingDashboardIndex::empty();
    auto building = _buildIndex(merged, std::move(previous));
    auto saving = store->save(std::move(merged));
    BillingDashboardIndex index;
    bool built = false;
    try {
        index = co_await building;
        built = true;
    } catch (...) {
        // The write is under way and cannot be called back: it decides the
        // outcome, and a written snapshot gets an index walked anew below.
    }
    BillingStoreSnapshot saved = co_await saving;
    if (!self) {
        // The write stands; nothing is installed and no backup starts.
        co_return;
    }
    if (!built) {
        auto rebuilding = _buildIndex(saved);
        index = co_await rebuilding;
        if (!self) {
            co_return;
        }
    }
    self->_storeSnapshot = std::move(saved);
    self->_index = std::move(index);
    ++self->_installSerial;
    self->_historyLoaded = true;
    ++self->_localStoreRevision;
    self->_rebuild();
    self->_createAutoBackupIfNeeded(self->_storeSnapshot);
}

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
    if (snapshot.persistenceRevision != stored.persistenceRevision) {
        throw BillingStoreConflictException();
    }
    BillingStoreSnapshot::Changes changes;
    changes.products = snapshot.products;
    changes.parties = snapshot.parties;
    changes.partyDeletionRequests = snapshot.partyDeletionRequests;
    changes.drafts = snapshot.drafts;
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
    changes.nextBillNumber = std::max(snapshot.nextBillNumber, stored.nextBillNumber);
    BillingStoreSnapshot merged = stored.copyWith(std::move(changes));
    co_return merged;
}

void BillingDashboardController::_createAutoBackupIfNeeded(BillingStoreSnapshot snapshot) {
    // Never holds up or fails a commit.
    auto creating = _ports.store.createDailyAutoBackupIfNeeded(std::move(snapshot));
    detach(countWhileRunning(std::move(creating), _autoBackupsRunning),
           [](std::exception_ptr error) { logFailure("automatic backup failed", error); });
}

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
    RecordList<BillingDraft> drafts = _storedDraftsWithLines();
    BillingPersistenceQueue::Action action = [self, drafts = std::move(drafts)]() {
        if (!self) {
            return nothingToDo();
        }
        return self->_commitDrafts(drafts, {});
    };
    auto writing = queue->draft(std::move(action));
    co_await writing;
}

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

QCoro::Task<void> BillingDashboardController::_commitDrafts(
    RecordList<BillingDraft> drafts, RecordList<BillingKotCancelLog> newLogs) {
    QPointer<BillingDashboardController> self(this);
    DashboardStorePort& store = _ports.store;
    auto saving = store.saveDraftsAndKotLogs(drafts, _storeSnapshot.persistenceRevision, newLogs);
    const std::int64_t revision = co_await saving;
    if (!self) {
        co_return;
    }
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
        const std::uint64_t serial = _installSerial;
        BillingStoreSnapshot::Changes changes;
        changes.persistenceRevision = revision;
        changes.drafts = drafts;
        RecordList<BillingKotCancelLog> logs = newLogs;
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
    if (revision == _storeSnapshot.persistenceRevision + 1) {
        _storeSnapshot = std::move(next);
        _index = std::move(index);
        _installCommittedDrafts();
    } else {
        // The store moved further than this write: reload it.
        detach(_warmLoadBillingHistory());
    }
}

void BillingDashboardController::_installCommittedDrafts() {
    ++_installSerial;
    ++_localStoreRevision;
    _rebuild();
    if (!_historyLoaded) {
        _historyReloadPending = true;
        detach(_warmLoadBillingHistory());
    }
}

}  // namespace lumbrisk

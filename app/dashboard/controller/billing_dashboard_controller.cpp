// The dashboard controller's life and its loads: the store, the history and
// the printer settings, and the section on screen. Its other operations are
// defined in the billing_dashboard_controller_*.cpp files beside this one.
#include "dashboard/controller/billing_dashboard_controller.h"

#include <exception>
#include <string>
#include <utility>

#include "async/detach.h"
#include "async/thread_call.h"
#include "core/log.h"
#include "dashboard/controller/dashboard_record_commons.h"
#include "store/records/unchanged_lists.h"

namespace lumbrisk {

using dashboard_records::logFailure;

namespace {

// Brings billing state into the dashboard in stages and rebuilds the view as pieces arrive.
// start() sets the date boundary timer, then detaches the store load and the printer settings
// load, which run independently. The store load installs the essential records with their index,
// drafts and billing date, then detaches the history load, which replaces records and index with
// the full set. Both loads of records share the snapshot, the index and the counters that tell
// which load is newer. Coroutines hold a QPointer and test it after suspending, before they touch
// members.
constexpr const char* kStoreUnreadableText =
    "Billing data could not be loaded safely. Do not continue billing until the data is checked.";

}  // namespace

BillingDashboardController::BillingDashboardController(DashboardPorts ports, QObject* parent)
    : QObject(parent), _ports(ports) {
    // A provisional day; a successful store load replaces it with the one resolved from the
    // drafts.
    _activeBillingDate = _today();
    _billingDateBoundaryTimer.setSingleShot(true);
    // A coarse timer may drift by about 5 percent, which on a ten-hour wait is 30 minutes.
    _billingDateBoundaryTimer.setTimerType(Qt::PreciseTimer);
    connect(&_billingDateBoundaryTimer, &QTimer::timeout, this,
            &BillingDashboardController::_onBillingDateBoundary);
}

BillingDashboardController::~BillingDashboardController() {
    // Detached loads are not cancelled here: they resume later, find their QPointer null and
    // return.
    _sectionAccess.clear();
    _billingDateBoundaryTimer.stop();
}

void BillingDashboardController::start() {
    _scheduleBillingDateBoundaryRefresh();
    // Comes before the store load, which later passes its drafts to
    // _ensureSlotSettingsCoverDrafts.
    _loadSlotSettings();
    detach(_loadBillingStore());
    detach(_loadPrinterSettings());
}

std::optional<std::int64_t> BillingDashboardController::billingDateBoundaryRemainingMs() const {
    // QTimer reports -1 when inactive, so that case becomes nullopt instead of a negative
    // duration. The timer is single-shot and so also inactive once it has fired, until it is
    // scheduled again.
    if (!_billingDateBoundaryTimer.isActive()) {
        return std::nullopt;
    }
    return _billingDateBoundaryTimer.remainingTime();
}

// ---- Store loading

QCoro::Task<void> BillingDashboardController::_loadBillingStore() {
    QPointer<BillingDashboardController> self(this);
    // Marks which history loads are newer than this one. With 2 begun so far, a history installed
    // by load 3 is kept (3 > 2), while one from load 2, already under way, is not.
    const std::int64_t historyLoadsBefore = _historyLoadsBegun;
    // Taken as a local because the backup lookup after a failure uses the port before self is
    // tested again.
    DashboardStorePort& store = _ports.store;
    std::string failure;
    std::optional<std::string> databasePath;
    std::optional<std::string> keptPath;
    try {
        auto loading = store.load(BillingStoreLoadScope::essential);
        BillingStoreSnapshot snapshot = co_await loading;
        if (!self) {
            co_return;
        }
        // The day and the index take a while yet: the products go ahead, so
        // the counter prepares its lookups meanwhile.
        _loadingProducts = snapshot.products;
        emit loadingProductsRead();
        BillDrafts drafts = _draftsFromStore(snapshot);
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
        // Cleared only after the last await has succeeded, so an earlier error stays in place
        // while a retry runs. From here to the rebuild nothing suspends, so the new state goes in
        // as one step.
        _storeLoadError.reset();
        _storeLoadDatabasePath.reset();
        _storeLoadBackupPath.reset();
        _storeLoadKeptPath.reset();
        // A history section chosen while this load ran may have brought the
        // whole history in already: keep it rather than fall back to the
        // essential records and load it all again.
        const bool historyArrived = _historyLoaded && _historyInstalledBy > historyLoadsBefore;
        if (!historyArrived) {
            _storeSnapshot = std::move(snapshot);
            _index = std::move(index);
            ++_installSerial;
            _historyLoaded = false;
        }
        _activeBillingDate = date;
        _drafts = std::move(drafts);
        _ensureSlotSettingsCoverDrafts(_drafts);
        _loadingProducts = {};
        _storeLoaded = true;
        _rebuild();
        if (!historyArrived) {
            detach(_warmLoadBillingHistory());
        }
        co_return;
    } catch (const BillingStoreLoadException& e) {
        // A handler cannot contain co_await, so the details are copied out here and the backup
        // lookup runs after the try block.
        failure = e.message();
        databasePath = e.path().string();
        if (e.keptAside()) {
            keptPath = e.keptAside()->string();
        }
        logLine(std::string("Billing dashboard: store load failed: ") + e.what());
    } catch (...) {
        failure = kStoreUnreadableText;
        logFailure("store load failed", std::current_exception());
    }
    std::optional<std::string> backupPath;
    try {
        auto looking = store.latestAutoBackupPath();
        backupPath = co_await looking;
    } catch (...) {
        // A failed lookup only leaves the backup path empty; the load error is still reported.
        logFailure("latest backup lookup failed", std::current_exception());
    }
    if (!self) {
        co_return;
    }
    _loadingProducts = {};
    // The snapshot, index and drafts are left as they were before the failed load.
    _storeLoadError = failure;
    _storeLoadDatabasePath = databasePath;
    _storeLoadBackupPath = backupPath;
    _storeLoadKeptPath = keptPath;
    _rebuild();
}

QCoro::Task<void> BillingDashboardController::_warmLoadBillingHistory() {
    // One load runs at a time. Calls made meanwhile only set the flag, so three of them during one
    // pass cause a single further pass.
    if (_historyLoading) {
        _historyReloadPending = true;
        co_return;
    }
    QPointer<BillingDashboardController> self(this);
    DashboardStorePort& store = _ports.store;
    do {
        _historyLoading = true;
        _historyReloadPending = false;
        const std::int64_t iteration = ++_historyLoadsBegun;
        _rebuild();
        // If the revision is 7 here and 8 after an await, the loaded data is dropped and another
        // pass reads the store again.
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
                loaded = co_await keeping;
                if (!self) {
                    co_return;
                }
                auto building = _buildIndex(loaded);
                BillingDashboardIndex index = co_await building;
                if (!self) {
                    co_return;
                }
                // Tested a second time because the revision can also change during the worker step
                // and the index build.
                if (_localStoreRevision != start) {
                    _historyReloadPending = true;
                } else {
                    _storeSnapshot = std::move(loaded);
                    _index = std::move(index);
                    ++_installSerial;
                    _historyLoaded = true;
                    // Lets a store load still in progress see that this history is newer than its
                    // own start.
                    _historyInstalledBy = iteration;
                    _rebuild();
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
        // Reached after success, a stale result or a failure alike. A failure does not request
        // another pass itself, so the loop ends unless a call during the load asked for one.
        _historyLoading = false;
        _rebuild();
    } while (_historyReloadPending);
}

BillDrafts BillingDashboardController::_draftsFromStore(const BillingStoreSnapshot& snapshot) {
    BillDrafts drafts;
    for (const auto& stored : snapshot.drafts) {
        // Null entries and drafts without items are skipped, so their slots get no draft from the
        // store.
        if (!stored || stored->items.empty()) {
            continue;
        }
        drafts.set(stored->slotNumber, BillDraft::fromStoredDraft(*stored));
    }
    return drafts;
}

QCoro::Task<void> BillingDashboardController::_loadPrinterSettings() {
    QPointer<BillingDashboardController> self(this);
    DashboardCloudPort& cloud = _ports.cloud;
    DashboardPrintingPort& printing = _ports.printing;
    std::optional<std::string> storeName;
    try {
        auto naming = cloud.storeName();
        storeName = co_await naming;
    } catch (...) {
        // The name stays nullopt and the printer settings are still requested with it.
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
    // Any state other than resumed drops section access, so returning to the app does not restore
    // it.
    if (state != AppLifecycleState::resumed) {
        _sectionAccess.clear();
        return;
    }
    _rebuild();
    _scheduleBillingDateBoundaryRefresh();
}

void BillingDashboardController::_selectSection(int index) {
    if (_isAdminPromptOpen) {
        return;
    }
    // Going from section 2 to 3 drops the access held; choosing 3 again keeps it. The clearing
    // comes before the rebuild, so the new section is not built with the old access.
    if (index != _selectedSectionIndex) {
        _sectionAccess.clear();
    }
    _selectedSectionIndex = index;
    _rebuild();
}

}  // namespace lumbrisk

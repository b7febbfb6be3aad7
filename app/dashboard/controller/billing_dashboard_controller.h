#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "billing/core/bill_draft.h"
#include "core/timestamp.h"
#include "dashboard/controller/dashboard_ports.h"
#include "dashboard/core/billing_dashboard_index.h"
#include "dashboard/core/slot_layout.h"
#include "dashboard/core/staff_permissions.h"
#include "printing/core/billing_printer_settings.h"
#include "rules/admin_section_access.h"
#include "store/persistence/billing_persistence_queue.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {

// The application's life-cycle states as the dashboard sees them.
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// Billing Mode's one owner of memory and coordinator, without a display: the
// store snapshot on screen with its index, the open bills by slot, the
// business date, the slot layout, the admin settings and the running flags,
// and every operation that changes them. Every write goes through one
// persistence queue under the store's revision rule. Pages read the state and
// call the operations; `changed()` asks them to redraw.
//
// Operations are coroutines on the UI thread. Each checks after every wait
// that the controller still lives and stops silently when it does not; a
// write already handed to the store still completes. Views start them with
// `detach`.
class BillingDashboardController : public QObject {
    Q_OBJECT

public:
    static constexpr std::int64_t kDefaultSlotCount = 20;
    static constexpr std::int64_t kStandardRecommendedSlots = 20;

    explicit BillingDashboardController(DashboardPorts ports, QObject* parent = nullptr);
    ~BillingDashboardController() override;

    // Arms the midnight timer and starts the slot settings, the store and the
    // printer settings loads, in that order, without waiting for them.
    void start();

    // ---- State (read by the pages)

    const BillingStoreSnapshot& storeSnapshot() const { return _storeSnapshot; }
    const BillingDashboardIndex& index() const { return _index; }
    const BillDrafts& drafts() const { return _drafts; }
    const Timestamp& activeBillingDate() const { return _activeBillingDate; }
    const BillingPrinterSettings& printerSettings() const { return _printerSettings; }
    int selectedSectionIndex() const { return _selectedSectionIndex; }
    std::int64_t selectedSlot() const { return _selectedSlot; }
    std::int64_t slotCount() const { return _slotCount; }
    const SlotNames& slotNames() const { return _slotNames; }
    const std::vector<SlotSectionConfig>& slotSections() const { return _slotSections; }
    const std::string& businessPreset() const { return _businessPreset; }
    bool verticalSlots() const { return _verticalSlots; }
    bool adminEnabled() const { return _adminEnabled; }
    const StaffPermissionMap& staffPermissions() const { return _staffPermissions; }
    bool guideMode() const { return _guideMode; }
    bool isAdminPromptOpen() const { return _isAdminPromptOpen; }
    bool isMutatingDraft() const { return _isMutatingDraft; }
    bool isSavingBill() const { return _isSavingBill; }
    bool isSavingGtc() const { return _isSavingGtc; }
    const std::optional<std::string>& storeLoadError() const { return _storeLoadError; }
    const std::optional<std::string>& storeLoadDatabasePath() const {
        return _storeLoadDatabasePath;
    }
    const std::optional<std::string>& storeLoadBackupPath() const { return _storeLoadBackupPath; }
    // A file of the store that the failed load kept aside.
    const std::optional<std::string>& storeLoadKeptPath() const { return _storeLoadKeptPath; }
    // The essential store has been installed (the open bills restored and
    // the business date resolved) at least once: the products on screen are
    // the store's, not the empty start.
    bool storeLoaded() const { return _storeLoaded; }
    // The products a store load has read while the rest of it is still
    // under way; empty before and after.
    const RecordList<BillingProduct>& loadingProducts() const { return _loadingProducts; }
    bool historyLoaded() const { return _historyLoaded; }
    bool historyLoading() const { return _historyLoading; }
    bool historyReloadPending() const { return _historyReloadPending; }
    // An automatic backup this dashboard started is still being written.
    bool autoBackupRunning() const { return *_autoBackupsRunning > 0; }
    std::int64_t localStoreRevision() const { return _localStoreRevision; }
    AdminSectionAccess& sectionAccess() { return _sectionAccess; }
    BillingPersistenceQueue& persistenceQueue() { return *_persistenceQueue; }
    // Time left on the midnight timer, while it is armed.
    std::optional<std::int64_t> billingDateBoundaryRemainingMs() const;

    // ---- Store loading

    // The essential store, the open bills restored, the business date and
    // the index, installed together; on failure the load error fields.
    QCoro::Task<void> _loadBillingStore();
    // The full history, installed only when no commit was installed while it
    // loaded. Never fails; requests during a load collapse into one rerun.
    QCoro::Task<void> _warmLoadBillingHistory();
    // Drafts with lines by slot; a later stored draft of a slot wins.
    static BillDrafts _draftsFromStore(const BillingStoreSnapshot& snapshot);
    QCoro::Task<void> _loadPrinterSettings();
    void _didChangeAppLifecycleState(AppLifecycleState state);
    // The section on screen; leaving a section ends its unlocks. Ignored
    // while the admin PIN prompt is open.
    void _selectSection(int index);

    // ---- Commits

    QCoro::Task<void> _saveBillingStore(BillingStoreSnapshot snapshot);
    QCoro::Task<BillingStoreSnapshot> _safeSnapshotForSave(BillingStoreSnapshot snapshot);
    template <typename Record>
    static RecordList<Record> _mergePendingHistory(const RecordList<Record>& local,
                                                   const RecordList<Record>& stored);
    QCoro::Task<void> _persistDrafts();
    // The drafts write behind both drafts paths; runs inside the queue's turn.
    QCoro::Task<void> _commitDrafts(RecordList<BillingDraft> drafts,
                                    RecordList<BillingKotCancelLog> newLogs);

    // ---- Business date

    static std::optional<Timestamp> _parseDateKey(const std::optional<std::string>& text);
    QCoro::Task<Timestamp> _resolveActiveBillingDate(const BillDrafts& drafts);
    Timestamp _today() const;
    Timestamp _activeDateTimeNow() const;
    Timestamp _dateWithCurrentTime(const Timestamp& date) const;
    std::shared_ptr<const BillingDayClose> _closedDayFor(const Timestamp& date) const;
    bool _isBusinessDateClosed(const Timestamp& date) const;
    bool _hasActiveDateLogs() const;
    bool _hasActiveBills() const;
    QCoro::Task<void> _openBillingDatePicker();
    QCoro::Task<void> _saveActiveBillingDate(Timestamp date);
    // The two lines of the past-date warning, while the active date lies
    // before today.
    std::optional<std::pair<std::string, std::string>> _pastBillingDateWarning() const;
    void _scheduleBillingDateBoundaryRefresh();

    // ---- Gates

    bool _staffPermissionAllowed(std::string_view key) const;
    QCoro::Task<bool> _requireStaffPermission(std::string key, std::string reason);
    QCoro::Task<bool> _requireAdminAccess(std::string reason);
    QCoro::Task<bool> _requireClosedDayUnlock(Timestamp date, std::string actionLabel);
    // The day closes and staff shifts to decide on: the snapshot's once the
    // history is in, else read from the store; nothing (after a message) when
    // they cannot be read.
    QCoro::Task<std::optional<DashboardStorePort::DayClosesAndShifts>> _dayClosesAndStaffShifts();
    // The open shift opened last; the outer nothing when the shifts could not
    // be read (the message was shown).
    QCoro::Task<std::optional<std::optional<BillingStaffShift>>> _activeStaffShift();
    // Bill actions (save, KOT, token, estimate, print) work on bill slots
    // only; refuses the transfer and purchase slots with a message.
    bool _billActionSlotAllowed(std::int64_t slot);

    // ---- Draft slot operations

    BillDraft& _draftFor(std::int64_t slot);
    std::string _slotLabel(std::int64_t slot) const;
    QCoro::Task<void> _selectSlot(std::int64_t slot);
    QCoro::Task<void> _renameSlot(std::int64_t slot);
    QCoro::Task<void> _saveSlotNames(SlotNames names);
    QCoro::Task<void> _addItemToSelectedSlot(BillItemRef line, std::string source);
    // The same in a given slot: the Billing page's entries land in the slot
    // they were entered for, also when another was chosen before their turn.
    QCoro::Task<void> _addItemToSlot(std::int64_t slot, BillItemRef line, std::string source);
    // Ends once no checkout, transfer save or line change runs (their
    // dialogs included); at once when none does or the dashboard goes. The
    // line changes above refuse while one runs: the Billing page waits here
    // first, so an entry made meanwhile lands after it.
    QCoro::Task<void> _draftChangesEnded();
    QCoro::Task<void> _changeSelectedSlotItemQuantity(std::int64_t index, std::int64_t delta);
    QCoro::Task<void> _changeSlotItemQuantity(std::int64_t slot, std::int64_t index,
                                              std::int64_t delta);
    QCoro::Task<void> _editSelectedItemDiscount(std::int64_t index);
    QCoro::Task<void> _updateSelectedSlotDiscount(std::string discountType, double discountValue);
    QCoro::Task<void> _clearDraftSlot(std::int64_t slot);
    // Asks where the selected slot's bill goes (merging, or shifting to an
    // empty slot); empty when that slot has no bill, the picker was
    // dismissed or the controller went away meanwhile.
    QCoro::Task<std::optional<std::int64_t>> _pickTargetForSelectedSlot(std::string title,
                                                                        bool merging);
    QCoro::Task<void> _mergeSelectedSlot();
    QCoro::Task<void> _shiftSelectedSlot();
    std::optional<BillingKotCancelLog> _buildKitchenKotCancelLog(const BillItem& line,
                                                                 std::int64_t newQuantity);
    static bool _isKitchenKotItem(const BillItem& line);

    // ---- Slot layout

    void _loadSlotSettings();
    void _ensureSlotSettingsCoverDrafts(const BillDrafts& drafts);
    QCoro::Task<void> _persistSlotLayout(SlotNames names, std::vector<SlotSectionConfig> sections);
    QCoro::Task<void> _openSlotSettings();

    // ---- Guide mode

    // Stores the mode, then applies it with its snack bar.
    QCoro::Task<void> _setGuideMode(bool on);

    // ---- Business preset

    QCoro::Task<void> _saveBusinessPreset(std::string preset);

signals:
    // The state changed; the screen redraws.
    void changed();
    // A store load read its products (`loadingProducts`); the store comes in
    // later with `changed`.
    void loadingProductsRead();

private:
    // The record commits work on this state as part of the dashboard.
    friend class BillingDashboardRecords;
    friend class DashboardAdminControl;
    friend class DashboardSalesAdjustments;
    friend class DashboardSlotPrints;
    friend class DashboardCheckout;
    class BusyFlag;

    void _rebuild() { emit changed(); }
    // The line mutation shared by add, quantity change and line discount.
    QCoro::Task<void> _runLineMutation(
        std::int64_t slot, std::function<BillingDraft(std::shared_ptr<const BillingDraft>)> build,
        RecordList<BillingKotCancelLog> logs, bool removeWhenEmpty);
    // _persistDrafts, with a failure shown as an overlay message.
    QCoro::Task<void> _persistDraftsShowingFailure();
    RecordList<BillingDraft> _storedDraftsWithLines() const;
    // Counts an installed drafts commit; before the history is in, the
    // running or a new history load starts over.
    void _installCommittedDrafts();
    // Walks only the bills added since `previous` when it can (see
    // BillingDashboardIndexBuilder).
    static QCoro::Task<BillingDashboardIndex> _buildIndex(
        BillingStoreSnapshot snapshot,
        BillingDashboardIndex previous = BillingDashboardIndex::empty());
    static QCoro::Task<void> _commitBillingStore(QPointer<BillingDashboardController> self,
                                                 DashboardStorePort* store,
                                                 BillingStoreSnapshot snapshot);
    static QCoro::Task<BillingStoreSnapshot> _mergeWithStored(DashboardStorePort* store,
                                                              BillingStoreSnapshot snapshot);
    void _createAutoBackupIfNeeded(BillingStoreSnapshot snapshot);
    void _onBillingDateBoundary();

    DashboardPorts _ports;
    // Shared with running commits, so a write in flight completes after the
    // dashboard is gone.
    std::shared_ptr<BillingPersistenceQueue> _persistenceQueue =
        std::make_shared<BillingPersistenceQueue>();
    // Shared with running backups, which may end after the dashboard.
    std::shared_ptr<int> _autoBackupsRunning = std::make_shared<int>(0);

    BillDrafts _drafts;
    QTimer _billingDateBoundaryTimer;
    bool _isSavingBill = false;
    bool _isSavingGtc = false;
    bool _isMutatingDraft = false;
    BillingStoreSnapshot _storeSnapshot = BillingStoreSnapshot::empty();
    BillingDashboardIndex _index = BillingDashboardIndex::empty();
    BillingPrinterSettings _printerSettings = BillingPrinterSettings::defaults();
    Timestamp _activeBillingDate;
    int _selectedSectionIndex = 0;
    std::int64_t _selectedSlot = 1;
    std::int64_t _slotCount = kDefaultSlotCount;
    SlotNames _slotNames;
    std::vector<SlotSectionConfig> _slotSections;
    std::string _businessPreset = "general";
    bool _verticalSlots = false;
    bool _adminEnabled = false;
    std::string _adminPin;
    StaffPermissionMap _staffPermissions = StaffPermissions::_recommendedStaffPermissions();
    AdminSectionAccess _sectionAccess;
    bool _isAdminPromptOpen = false;
    // Counts the bill discount's edits: one that waited for the admin PIN
    // stands only if no later edit came meanwhile.
    std::uint64_t _discountEdits = 0;
    // The DashboardAdminControl attached to this dashboard, while it lives.
    QPointer<QObject> _adminControl;
    bool _guideMode = false;
    std::optional<std::string> _storeLoadError;
    std::optional<std::string> _storeLoadDatabasePath;
    std::optional<std::string> _storeLoadBackupPath;
    std::optional<std::string> _storeLoadKeptPath;
    bool _historyLoaded = false;
    // Which history load iteration began last, and which one installed the
    // history now held: the first load keeps a history only if it was read
    // after that load began.
    std::int64_t _historyLoadsBegun = 0;
    std::int64_t _historyInstalledBy = 0;
    bool _historyLoading = false;
    bool _historyReloadPending = false;
    std::int64_t _localStoreRevision = 0;
    // Counts every snapshot installed (loads and commits alike).
    std::uint64_t _installSerial = 0;
    bool _storeLoaded = false;
    RecordList<BillingProduct> _loadingProducts;
};

template <typename Record>
RecordList<Record> BillingDashboardController::_mergePendingHistory(
    const RecordList<Record>& local, const RecordList<Record>& stored) {
    if (local.empty()) {
        return stored;
    }
    std::unordered_set<std::string_view> localIds;
    localIds.reserve(local.size());
    for (const auto& record : local) {
        localIds.insert(record->id);
    }
    RecordList<Record> merged = local;
    merged.reserve(local.size() + stored.size());
    for (const auto& record : stored) {
        if (!localIds.contains(record->id)) {
            merged.push_back(record);
        }
    }
    return merged;
}

}  // namespace lumbrisk

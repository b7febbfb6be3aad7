#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/timestamp.h"
#include "dashboard/core/admin_pin_rules.h"
#include "dashboard/core/slot_layout.h"
#include "printing/core/billing_printer_settings.h"
#include "store/persistence/billing_store_service.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {

class BillDraft;
class Clock;

// The ports through which the dashboard controller reaches everything outside
// itself. The program hands it adapters over its services; tests hand it the
// real store on a temporary file and a scripted UI.

// The store and its backups. Every call runs on the UI thread and may wait.
class DashboardStorePort {
public:
    virtual ~DashboardStorePort() = default;

    virtual QCoro::Task<BillingStoreSnapshot> load(BillingStoreLoadScope scope) = 0;
    virtual QCoro::Task<BillingStoreSnapshot> save(BillingStoreSnapshot snapshot) = 0;
    virtual QCoro::Task<std::int64_t> saveDraftsAndKotLogs(
        RecordList<BillingDraft> drafts, std::int64_t persistenceRevision,
        RecordList<BillingKotCancelLog> newKotCancelLogs) = 0;
    // The two small tables a closed-day gate and a shift lookup need, read
    // without the rest of the history.
    struct DayClosesAndShifts {
        RecordList<BillingDayClose> dayCloses;
        RecordList<BillingStaffShift> staffShifts;
    };
    virtual QCoro::Task<DayClosesAndShifts> loadDayClosesAndStaffShifts() = 0;
    virtual std::string newId() = 0;

    // At most one automatic backup a day; may fail.
    virtual QCoro::Task<void> createDailyAutoBackupIfNeeded(BillingStoreSnapshot snapshot) = 0;
    // The latest automatic backup file, when there is one.
    virtual QCoro::Task<std::optional<std::string>> latestAutoBackupPath() = 0;
};

// A settings write that did not reach the file; the store kept its old value.
class SettingsWriteError : public std::runtime_error {
public:
    explicit SettingsWriteError(const std::string& key)
        : std::runtime_error("Setting " + key + " could not be saved. Please try again.") {}
};

// Settings: reads come from memory; a write completes when it is on disk and
// throws SettingsWriteError otherwise.
class DashboardSettingsPort {
public:
    virtual ~DashboardSettingsPort() = default;

    virtual std::optional<std::string> getString(const std::string& key) const = 0;
    virtual std::optional<bool> getBool(const std::string& key) const = 0;
    virtual std::optional<std::int64_t> getInt(const std::string& key) const = 0;

    virtual QCoro::Task<void> setString(std::string key, std::string value) = 0;
    virtual QCoro::Task<void> setBool(std::string key, bool value) = 0;
    virtual QCoro::Task<void> setInt(std::string key, std::int64_t value) = 0;
    // Several keys in one write: the file takes all of them or none (a kill
    // can never leave some of them changed).
    virtual QCoro::Task<void> setInts(std::vector<std::pair<std::string, std::int64_t>> values) = 0;
};

// Printer settings as the print service keeps them.
class DashboardPrintingPort {
public:
    virtual ~DashboardPrintingPort() = default;
    virtual QCoro::Task<BillingPrinterSettings> loadPrinterSettings(
        std::optional<std::string> storeName) = 0;
};

// The owner account, as far as the dashboard needs it.
class DashboardCloudPort {
public:
    virtual ~DashboardCloudPort() = default;
    // The registered store's name, or nothing.
    virtual QCoro::Task<std::optional<std::string>> storeName() = 0;
};

// Usage events; sent without waiting and never failing.
class DashboardUsagePort {
public:
    virtual ~DashboardUsagePort() = default;
    virtual void trackBillingMilestone(const std::string& milestone) = 0;
};

// ---- What the dialogs are asked and what they answer.

struct AdminPinRequest {
    std::string reason;     // "Required to " + reason + "."
    std::string storedPin;  // the stored PIN value the prompt checks against
    // Set while Admin Control is attached: the prompt checks an entry with
    // `verify` (lock-out, rehash of a plain stored PIN) and its reset button
    // runs `reset`, which answers true when the PIN was reset.
    std::function<QCoro::Task<AdminPinCheck>(SecretText entry)> verify;
    std::function<QCoro::Task<bool>()> reset;
};

struct BillingDatePickerRequest {
    Timestamp first;    // local midnight
    Timestamp last;     // local midnight
    Timestamp initial;  // local midnight
    std::string title;
};

struct SlotRenameRequest {
    std::int64_t slot = 0;
    std::string currentName;
    std::string preset;
};

struct SlotTargetRequest {
    std::string title;
    std::int64_t slotCount = 0;
    std::int64_t selectedSlot = 0;
    SlotNames slotNames;
    // (slot, total) of the open drafts that hold lines, in their order
    std::vector<std::pair<std::int64_t, double>> activeDraftTotals;
    bool onlyActiveTargets = false;
    std::string preset;
};

struct ConfirmRequest {
    std::string title;
    std::string text;
    std::string cancelLabel;
    std::string confirmLabel;
};

struct ItemDiscountRequest {
    std::string productName;
    double gross = 0;
    std::string discountType;
    double discountValue = 0;
};

struct ItemDiscountAnswer {
    std::string discountType;  // "percent" or "amount"
    double discountValue = 0;
};

struct SlotSettingsRequest {
    std::int64_t slotCount = 0;
    std::vector<SlotSectionConfig> sections;
    bool verticalSlots = false;
    std::int64_t recommendedSlotCount = 20;
    std::string preset;
};

struct SlotSettingsAnswer {
    std::vector<SlotSectionConfig> sections;
    bool verticalSlots = false;
};

// What the controller asks of the screen: messages, and one awaitable per
// dialog. A dialog answers nothing when it is cancelled or its screen goes.
//
// g++ 12: a request is an aggregate with strings, so name it in a local and
// name the task before awaiting it.
class DashboardUiPort {
public:
    virtual ~DashboardUiPort() = default;

    // One short message at a time, replaced by a newer one.
    virtual void showOverlayMessage(const std::string& text) = 0;
    virtual void showSnackBar(const std::string& text) = 0;

    // True only for a correct PIN; false when cancelled.
    virtual QCoro::Task<bool> askAdminPin(AdminPinRequest request) = 0;
    virtual QCoro::Task<std::optional<Timestamp>> pickBillingDate(
        BillingDatePickerRequest request) = 0;
    // The typed name ("" for Clear), nothing for Cancel.
    virtual QCoro::Task<std::optional<std::string>> askSlotName(SlotRenameRequest request) = 0;
    virtual QCoro::Task<std::optional<std::int64_t>> pickSlotTarget(SlotTargetRequest request) = 0;
    virtual QCoro::Task<bool> confirm(ConfirmRequest request) = 0;
    virtual QCoro::Task<std::optional<ItemDiscountAnswer>> editItemDiscount(
        ItemDiscountRequest request) = 0;
    virtual QCoro::Task<std::optional<SlotSettingsAnswer>> editSlotSettings(
        SlotSettingsRequest request) = 0;
};

// What lives as long as the program's run, not a dashboard: whether a
// dashboard has already settled the business date in this run, and the admin
// PIN lock-out (read from the settings store when the run first needs it), so
// that opening Billing Mode again gives no fresh tries.
struct BillingRunState {
    bool billingDateResolvedThisRun = false;
    std::optional<AdminPinLockout> adminPinLockout;
};

// Everything a dashboard is made with. The referenced objects outlive it.
struct DashboardPorts {
    DashboardStorePort& store;
    DashboardSettingsPort& settings;
    DashboardPrintingPort& printing;
    DashboardCloudPort& cloud;
    DashboardUsagePort& usage;
    DashboardUiPort& ui;
    const Clock& clock;
    BillingRunState& run;
};

}  // namespace lumbrisk

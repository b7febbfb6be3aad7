/*
 * Adapts the store, backup, settings and printer settings services to the ports the dashboard
 * works with. Most calls pass straight through; the rest repack a result into the port's own type
 * or turn a refused settings write into an exception.
 */
#include "dashboard/controller/dashboard_service_ports.h"

#include <utility>

#include "platform/settings_store.h"
#include "printing/service/billing_printer_settings_store.h"
#include "store/persistence/billing_backup_service.h"

namespace lumbrisk {

QCoro::Task<BillingStoreSnapshot> BillingStoreServicePort::load(BillingStoreLoadScope scope) {
    return _store.load(scope);
}

QCoro::Task<BillingStoreSnapshot> BillingStoreServicePort::save(BillingStoreSnapshot snapshot) {
    return _store.save(std::move(snapshot));
}

QCoro::Task<std::int64_t> BillingStoreServicePort::saveDraftsAndKotLogs(
    RecordList<BillingDraft> drafts, std::int64_t persistenceRevision,
    RecordList<BillingKotCancelLog> newKotCancelLogs) {
    return _store.saveDraftsAndKotLogs(std::move(drafts), persistenceRevision,
                                       std::move(newKotCancelLogs));
}

QCoro::Task<DashboardStorePort::DayClosesAndShifts>
BillingStoreServicePort::loadDayClosesAndStaffShifts() {
    auto reading = _store.loadDayClosesAndStaffShifts();
    BillingStoreService::DayClosesAndShifts stored = co_await reading;
    // The port declares its own struct so its users need not know the service's. The tables are
    // moved across, not copied.
    DayClosesAndShifts tables{std::move(stored.dayCloses), std::move(stored.staffShifts)};
    co_return tables;
}

std::string BillingStoreServicePort::newId() {
    return BillingStoreService::newId();
}

QCoro::Task<void> BillingStoreServicePort::createDailyAutoBackupIfNeeded(
    BillingStoreSnapshot snapshot) {
    auto creating = _backups.createDailyAutoBackupIfNeeded(std::move(snapshot));
    co_await creating;
}

// Reduces the backup info to its path as text; no backup gives an empty optional, not an empty
// string.
QCoro::Task<std::optional<std::string>> BillingStoreServicePort::latestAutoBackupPath() {
    auto looking = _backups.latestAutoBackupInfo();
    const std::optional<BillingAutoBackupInfo> info = co_await looking;
    std::optional<std::string> path;
    if (info) {
        path = info->path.string();
    }
    co_return path;
}

std::optional<std::string> SettingsStorePort::getString(const std::string& key) const {
    return _settings.getString(key);
}

std::optional<bool> SettingsStorePort::getBool(const std::string& key) const {
    return _settings.getBool(key);
}

std::optional<std::int64_t> SettingsStorePort::getInt(const std::string& key) const {
    return _settings.getInt(key);
}

// The common end of all setters. It turns the store's false answer into a `SettingsWriteError`, so
// a caller that awaits a setter learns of the failure by exception.
QCoro::Task<void> SettingsStorePort::_write(SettingsStore::Batch batch) {
    // Memory takes the values at once; the file follows, and a refused write
    // puts the old values back.
    auto writing = _settings.write(batch);
    if (!co_await writing) {
        // The batch was passed on without a move because its first key names the error. The empty
        // test is needed as `front()` on an empty batch is undefined.
        throw SettingsWriteError(batch.empty() ? std::string() : batch.front().first);
    }
}

// Not a coroutine itself: it builds a batch of one entry and hands back the task of `_write`, as
// the other setters do.
QCoro::Task<void> SettingsStorePort::setString(std::string key, std::string value) {
    return _write({{std::move(key), SettingsValue(std::move(value))}});
}

QCoro::Task<void> SettingsStorePort::setBool(std::string key, bool value) {
    return _write({{std::move(key), SettingsValue(value)}});
}

QCoro::Task<void> SettingsStorePort::setInt(std::string key, std::int64_t value) {
    return _write({{std::move(key), SettingsValue(value)}});
}

// Puts all pairs into one batch and so into one write. If that is refused, the error names only
// the first key: for "a" and "b" it names "a".
QCoro::Task<void> SettingsStorePort::setInts(
    std::vector<std::pair<std::string, std::int64_t>> values) {
    SettingsStore::Batch batch;
    for (auto& [key, value] : values) {
        batch.emplace_back(std::move(key), SettingsValue(value));
    }
    return _write(std::move(batch));
}

QCoro::Task<BillingPrinterSettings> SettingsPrintingPort::loadPrinterSettings(
    std::optional<std::string> storeName) {
    // The view borrows the text of `storeName`, which lives in this coroutine's frame. It is used
    // before the coroutine ends, so it does not dangle.
    std::optional<std::string_view> name;
    if (storeName) {
        name = *storeName;
    }
    BillingPrinterSettings settings = loadBillingPrinterSettings(_settings, name);
    co_return settings;
}

}  // namespace lumbrisk

/*
 * Adapters that let the dashboard reach the billing store, its backups and the settings through
 * the abstract ports of dashboard_ports.h. They keep plain references to services made elsewhere
 * and own none of them. Loads, saves and backup calls are QCoro tasks that the caller awaits,
 * while newId and the settings getters answer at once.
 */
#pragma once

#include <optional>
#include <string>

#include "dashboard/controller/dashboard_ports.h"
#include "platform/settings_store.h"

namespace lumbrisk {

class BillingBackupService;
class BillingStoreService;

// The dashboard's store port over the store service and the backup service.
class BillingStoreServicePort final : public DashboardStorePort {
public:
    // Both services are held by reference, so they must outlive the port and whatever task of it
    // still uses them.
    BillingStoreServicePort(BillingStoreService& store, BillingBackupService& backups)
        : _store(store), _backups(backups) {}

    QCoro::Task<BillingStoreSnapshot> load(BillingStoreLoadScope scope) override;
    QCoro::Task<BillingStoreSnapshot> save(BillingStoreSnapshot snapshot) override;
    QCoro::Task<std::int64_t> saveDraftsAndKotLogs(
        RecordList<BillingDraft> drafts, std::int64_t persistenceRevision,
        RecordList<BillingKotCancelLog> newKotCancelLogs) override;
    // Reads the two tables under the store's lock, newest first as a full
    // load orders them.
    QCoro::Task<DayClosesAndShifts> loadDayClosesAndStaffShifts() override;
    std::string newId() override;
    QCoro::Task<void> createDailyAutoBackupIfNeeded(BillingStoreSnapshot snapshot) override;
    QCoro::Task<std::optional<std::string>> latestAutoBackupPath() override;

private:
    BillingStoreService& _store;
    BillingBackupService& _backups;
};

// The dashboard's settings port over the settings store.
class SettingsStorePort final : public DashboardSettingsPort {
public:
    explicit SettingsStorePort(SettingsStore& settings) : _settings(settings) {}

    // These getters return optionals, so the caller has to decide what to use when there is no
    // value; an empty string, false or 0 is a value of its own.
    std::optional<std::string> getString(const std::string& key) const override;
    std::optional<bool> getBool(const std::string& key) const override;
    std::optional<std::int64_t> getInt(const std::string& key) const override;
    QCoro::Task<void> setString(std::string key, std::string value) override;
    QCoro::Task<void> setBool(std::string key, bool value) override;
    QCoro::Task<void> setInt(std::string key, std::int64_t value) override;
    QCoro::Task<void> setInts(std::vector<std::pair<std::string, std::int64_t>> values) override;

private:
    QCoro::Task<void> _write(SettingsStore::Batch batch);

    SettingsStore& _settings;
};

// Printer settings read from the settings store.
class SettingsPrintingPort final : public DashboardPrintingPort {
public:
    // The const reference keeps this port to reading; settings are written through
    // SettingsStorePort.
    explicit SettingsPrintingPort(const SettingsStore& settings) : _settings(settings) {}
    QCoro::Task<BillingPrinterSettings> loadPrinterSettings(
        std::optional<std::string> storeName) override;

private:
    const SettingsStore& _settings;
};

}  // namespace lumbrisk

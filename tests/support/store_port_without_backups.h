#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dashboard/controller/dashboard_service_ports.h"

namespace lumbrisk::testing {

// The dashboard's port to the real store with the automatic backups left
// out (a long run would write a file a day into the documents folder, and
// they are no part of what is measured or checked). Counts the drafts writes.
class StorePortWithoutBackups final : public DashboardStorePort {
public:
    StorePortWithoutBackups(BillingStoreService& store, BillingBackupService& backups)
        : _inner(store, backups) {}

    QCoro::Task<BillingStoreSnapshot> load(BillingStoreLoadScope scope) override {
        return _inner.load(scope);
    }
    QCoro::Task<BillingStoreSnapshot> save(BillingStoreSnapshot snapshot) override {
        return _inner.save(std::move(snapshot));
    }
    QCoro::Task<std::int64_t> saveDraftsAndKotLogs(RecordList<BillingDraft> drafts,
                                                   std::int64_t revision,
                                                   RecordList<BillingKotCancelLog> logs) override {
        ++draftWrites;
        return _inner.saveDraftsAndKotLogs(std::move(drafts), revision, std::move(logs));
    }
    QCoro::Task<DayClosesAndShifts> loadDayClosesAndStaffShifts() override {
        return _inner.loadDayClosesAndStaffShifts();
    }
    std::string newId() override { return _inner.newId(); }
    QCoro::Task<void> createDailyAutoBackupIfNeeded(BillingStoreSnapshot) override { co_return; }
    QCoro::Task<std::optional<std::string>> latestAutoBackupPath() override {
        co_return std::nullopt;
    }

    std::int64_t draftWrites = 0;

private:
    BillingStoreServicePort _inner;
};

}  // namespace lumbrisk::testing

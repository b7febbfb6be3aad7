#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "dashboard/controller/dashboard_ports.h"

namespace lumbrisk::testing {

// Billing Mode's screen in a run nobody watches (a benchmark, a shop played
// in a child process): no dialog opens, every question answers no or
// nothing, and messages go nowhere unless a run shows them.
class NoDialogsDashboardUi : public DashboardUiPort {
public:
    void showOverlayMessage(const std::string&) override {}
    void showSnackBar(const std::string&) override {}
    QCoro::Task<bool> askAdminPin(AdminPinRequest) override { co_return false; }
    QCoro::Task<std::optional<Timestamp>> pickBillingDate(BillingDatePickerRequest) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<std::string>> askSlotName(SlotRenameRequest) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<std::int64_t>> pickSlotTarget(SlotTargetRequest) override {
        co_return std::nullopt;
    }
    QCoro::Task<bool> confirm(ConfirmRequest) override { co_return false; }
    QCoro::Task<std::optional<ItemDiscountAnswer>> editItemDiscount(ItemDiscountRequest) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<SlotSettingsAnswer>> editSlotSettings(SlotSettingsRequest) override {
        co_return std::nullopt;
    }
};

// A cloud that knows no store name.
class NoStoreNameCloud final : public DashboardCloudPort {
public:
    QCoro::Task<std::optional<std::string>> storeName() override { co_return std::nullopt; }
};

}  // namespace lumbrisk::testing

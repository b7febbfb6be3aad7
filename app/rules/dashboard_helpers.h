#pragma once

#include <string>
#include <string_view>

#include "core/timestamp.h"

namespace lumbrisk {

struct BillingProduct;

// Small helpers of the billing dashboard that the rules share with it.
class BillingDashboardKit {
public:
    // Local midnight of the value's calendar day. A UTC value gives local
    // midnight of its UTC calendar day, so the result is always local.
    static Timestamp _dateOnly(const Timestamp& value);

    // The dashboard's stock unit: trimmed, lower case, with the common
    // spellings of gram, kg and ml folded. Narrower than the planner's unit
    // table on purpose ("gms", "l", "litre" stay as they are).
    static std::string _normalizeStockUnit(std::string_view unit);

    // Whether the product's KOT goes to the kitchen.
    static bool _isKitchenKotProduct(const BillingProduct& product);
};

// Dashboard sections by their index.
struct BillingDashboardSection {
    static constexpr int billing = 0;
    static constexpr int billsAndReturns = 1;
    static constexpr int partiesAndLedgers = 2;
    static constexpr int products = 3;
    static constexpr int stock = 4;
    static constexpr int logs = 5;
    static constexpr int tokens = 6;
    static constexpr int reportsAndExpenses = 7;
};

// Stored keys of the staff permissions.
struct BillingStaffPermission {
    static constexpr std::string_view applyDiscount = "applyDiscount";
    static constexpr std::string_view viewParties = "viewParties";
    static constexpr std::string_view viewSuppliers = "viewSuppliers";
    static constexpr std::string_view manageParties = "manageParties";
    static constexpr std::string_view printParties = "printParties";
    static constexpr std::string_view viewProducts = "viewProducts";
    static constexpr std::string_view addEditProducts = "addEditProducts";
    static constexpr std::string_view viewStock = "viewStock";
    static constexpr std::string_view printStockReport = "printStockReport";
    static constexpr std::string_view viewLogs = "viewLogs";
    static constexpr std::string_view viewReports = "viewReports";
    static constexpr std::string_view printReports = "printReports";
};

}  // namespace lumbrisk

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

    // Whether stock in this unit is kept in measured packs: "ml", "gram" or
    // "kg" after normalising. Litres are not.
    static bool _unitRequiresMeasuredSize(std::string_view unit);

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
    static constexpr std::string_view savePaidBills = "savePaidBills";
    static constexpr std::string_view saveCreditBills = "saveCreditBills";
    static constexpr std::string_view collectBorrowers = "collectBorrowers";
    static constexpr std::string_view swapBills = "swapBills";
    static constexpr std::string_view salesReturns = "salesReturns";
    static constexpr std::string_view addManualItems = "addManualItems";
    static constexpr std::string_view deleteProducts = "deleteProducts";
    static constexpr std::string_view importExportProducts = "importExportProducts";
    static constexpr std::string_view addPurchase = "addPurchase";
    static constexpr std::string_view purchaseReturns = "purchaseReturns";
    static constexpr std::string_view useGtc = "useGtc";
    static constexpr std::string_view saveGtc = "saveGtc";
    static constexpr std::string_view requestPartyDeletion = "requestPartyDeletion";
    static constexpr std::string_view paySuppliers = "paySuppliers";
    static constexpr std::string_view manageExpenses = "manageExpenses";
    static constexpr std::string_view manageStaffShifts = "manageStaffShifts";
    static constexpr std::string_view closeDay = "closeDay";
    static constexpr std::string_view unlockClosedDay = "unlockClosedDay";
    static constexpr std::string_view backupRestore = "backupRestore";
    static constexpr std::string_view selectPrinter = "selectPrinter";
    static constexpr std::string_view editPrinterDetails = "editPrinterDetails";
    static constexpr std::string_view changeSlotSettings = "changeSlotSettings";
    static constexpr std::string_view changeBillingDate = "changeBillingDate";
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

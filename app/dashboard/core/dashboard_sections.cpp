/*
 * Holds the fixed table of the billing screen's sections and the help texts that guide mode shows
 * for sections and app bar actions. The table and the section guides are tied together only by
 * number: the row at position n and case n of the guide switch describe the same section, so a
 * section added, removed or moved has to change in both. Nothing here keeps state between calls
 * apart from the table, which is built once and not changed afterwards. The guide sentences
 * describe behaviour that lives elsewhere, so they need an edit when that behaviour changes.
 */
#include "dashboard/core/dashboard_sections.h"

namespace lumbrisk {

// Each row fills DashboardSection's fields in declaration order, so reordering the struct's fields
// would silently shift values or stop the build. The text fields are string views that own
// nothing, so whatever is put here must live as long as the program, as string literals do. A row
// without a permission also leaves its reason blank, since the reason is only for the prompt that
// guards a permission.
const std::array<DashboardSection, DashboardSections::kCount>& DashboardSections::all() {
    // A function-local static is built on the first call, and the language makes that safe when
    // several threads call at once. References to its rows stay good until the program ends.
    static const std::array<DashboardSection, kCount> sections{{
        {BillingDashboardSection::billing, "Billing", "Home", std::nullopt, "", false, 0},
        {BillingDashboardSection::billsAndReturns, "Bills & Returns", "Bills", std::nullopt, "",
         true, 1280},
        {BillingDashboardSection::partiesAndLedgers, "Parties & Ledgers", "Parties",
         BillingStaffPermission::viewParties, "open parties", true, 1180},
        {BillingDashboardSection::products, "Products", "Products",
         BillingStaffPermission::viewProducts, "open products", false, 1260},
        {BillingDashboardSection::stock, "Stock", "Stock", BillingStaffPermission::viewStock,
         "open stock", true, 1280},
        {BillingDashboardSection::logs, "Logs", "Logs", BillingStaffPermission::viewLogs,
         "open logs", true, 1180},
        {BillingDashboardSection::tokens, "Tokens", "Tokens", std::nullopt, "", false, 1120},
        {BillingDashboardSection::reportsAndExpenses, "Reports & Expenses", "Reports",
         BillingStaffPermission::viewReports, "open reports", true, 1420},
    }};
    return sections;
}

const DashboardSection& DashboardSections::at(int index) {
    // The row is picked by position and its index field is not looked at, so the rows must stand
    // in the order of their index values. The range check comes first because the array's
    // operator[] does none: -1 and 8 both give row 0.
    return all()[isValid(index) ? index : 0];
}

// The case numbers are the row positions in all(), written as plain literals, so the compiler
// won't notice when the two drift apart. The title given here is the section's compact label, not
// its desktop title: row 1 is "Bills & Returns" in the table and "Bills" here.
GuideInfo DashboardSections::_bottomNavGuide(int index) {
    switch (index) {
        case 0:
            return {"Home",
                    "Main billing screen for active slots and bill actions.",
                    {"Select a slot, add products, print estimate, save paid bill or save credit "
                     "bill.",
                     "GTC is also available here for godown to counter transfer."}};
        case 1:
            return {"Bills",
                    "Shows saved paid bills, credit bills, collections and GTC records.",
                    {"Use date filters to review previous billing dates.",
                     "Payment type can be swapped here and the change is logged."}};
        case 2:
            return {"Parties",
                    "Manages borrowers and suppliers.",
                    {"Borrowers show credit bills and collections in one ledger flow.",
                     "Suppliers show purchases and payments."}};
        case 3:
            return {"Products",
                    "Add products, prices, stock behavior, KOT and token settings.",
                    {"Product add/edit/delete actions are logged.",
                     "Pack and loose product logic controls stock deduction."}};
        case 4:
            return {"Stock",
                    "Tracks counter stock, godown stock and purchases.",
                    {"Counter and godown stock reports include opening, received, sale and "
                     "closing.",
                     "Purchases can update stock and supplier balances."}};
        case 5:
            return {"Logs",
                    "Shows audit records for sensitive operational changes.",
                    {"Includes bill swap, product change, kitchen KOT cancel and GTC logs.",
                     "Kitchen logs split cancelled items by KOT generated and KOT not generated."}};
        case 6:
            return {"Tokens",
                    "Quick access to token history and token summary.",
                    {"Billing-generated tokens are stored with the token history.",
                     "Use this when kitchen/token workflow needs review from Billing Mode."}};
        case 7:
            return {"Reports",
                    "Shows sales, payment, credit, discount and demand reports.",
                    {"Use reports to review business performance for the selected date range.",
                     "Most sold items help identify high-demand products."}};
        default:
            // An index outside 0 to 7 takes its entry from _appBarGuide instead of a second copy
            // of the text. This differs from at(), which answers the same index with the first
            // section.
            return _appBarGuide("");
    }
}

// Keys are compared exactly, case included, and the first match returns. An unknown key isn't
// reported as an error but gets the closing entry, so a misspelt key shows up only as the wrong
// help text. The "alerts" branch is the one place that reads alertCount.
GuideInfo DashboardSections::_appBarGuide(std::string_view key, int alertCount) {
    if (key == "alerts") {
        // A count of 3 gives "3 alerts currently need attention."; zero and negative counts both
        // give the sentence about no active alerts.
        std::string count = alertCount > 0
                                ? std::to_string(alertCount) + " alert" +
                                      (alertCount == 1 ? "" : "s") + " currently need attention."
                                : "No active alerts are available right now.";
        return {"Alerts",
                "Shows important warnings that need attention before billing continues.",
                {std::move(count),
                 "Low stock alerts appear here when a product goes below its minimum stock.",
                 "Future warning types can be added here without changing the billing flow."}};
    }
    if (key == "printer") {
        return {"Printer Settings",
                "Use this to select the billing printer and configure receipt printing.",
                {"Non-admin users can scan/select printer and choose paper size.",
                 "Protected settings like UPI QR, shop name, address and mobile need admin access.",
                 "Estimate QR settings are used only when printing estimate bills."}};
    }
    if (key == "backup") {
        return {"Backup And Restore",
                "Creates full billing backups and restores trusted backup files.",
                {"Manual backup creates a shareable JSON file.",
                 "Auto backup saves one private backup per day when the app opens or data changes.",
                 "Restore shows a preview and warning before replacing current billing data."}};
    }
    if (key == "admin") {
        return {"Admin Control",
                "Protects sensitive changes while still allowing staff to do daily billing.",
                {"Admin PIN can protect logs, reports, stock purchases and printer settings.",
                 "Staff actions are still logged where needed, such as bill swaps and product "
                 "changes.",
                 "Use this when managers or workers operate the app."}};
    }
    if (key == "date") {
        return {"Billing Date",
                "Controls which business date new bills, reports and logs belong to.",
                {"The date cannot be changed while any bill slot is active.",
                 "If all bills are saved and the app restarts, it can move to the current date.",
                 "Reports, logs, GTC and bills follow the active billing date."}};
    }
    if (key == "slots") {
        return {"Slot Settings",
                "Controls how many billing slots are shown and whether the reverse-L layout is "
                "enabled.",
                {"Use fewer slots on weak devices to avoid lag.",
                 "Long press a slot to rename it for table or counter names.",
                 "Reverse-L layout gives quick access to more active tables."}};
    }
    // Reached when no key above matched, so a new action's branch must go before this return.
    return {"Guide Mode",
            "Guide Mode explains buttons instead of performing the action.",
            {"Turn Guide Mode off when you want to use the app normally."}};
}

}  // namespace lumbrisk

/*
 * Holds the fixed table of staff permissions and converts permission maps to and from stored JSON.
 * The table is the one source of keys, order and defaults: the flat spec list is copied from it,
 * and the recommended and normalised maps are built by walking that list. Encoding normalises the
 * map first, and decoding either normalises what it read or falls back on the recommended map, so
 * the result has exactly the table's keys both ways.
 */
#include "dashboard/core/staff_permissions.h"

#include "core/json.h"
#include "core/text.h"
#include "rules/dashboard_helpers.h"

namespace lumbrisk {

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The specs hold string_views, so their texts must live as long, as literals do.
const std::vector<StaffPermissionGroup>& StaffPermissions::_staffPermissionGroups() {
    using P = BillingStaffPermission;
    // The flag that closes an entry is its recommended default. It also decides for any stored map
    // that lacks the key, so changing it changes what such staff may do. The key is the member
    // name in the stored JSON: if its text changes, values stored under the old one are dropped as
    // unknown.
    static const std::vector<StaffPermissionGroup> kGroups = {
        {"Billing",
         {
             {P::savePaidBills, "Save paid bills", "Cash, UPI and split paid bills.", true},
             {P::saveCreditBills, "Save credit bills", "Creates borrower outstanding amounts.",
              false},
             {P::collectBorrowers, "Collect borrower money",
              "Records collection bills from borrowers.", true},
             {P::swapBills, "Swap bill payment",
              "Corrects Cash, UPI, split and credit type with logs.", true},
             {P::salesReturns, "Sales returns",
              "Returns sold items, refunds money and reverses stock.", false},
             {P::applyDiscount, "Apply discounts", "Allows discount amount or percent on bills.",
              false},
             {P::addManualItems, "Add manual items", "Allows billing items not saved in Products.",
              false},
         }},
        {"Products And Stock",
         {
             {P::viewProducts, "View products", "Opens the product list.", true},
             {P::addEditProducts, "Add/edit products", "Product changes remain logged.", true},
             {P::deleteProducts, "Delete products",
              "Removes products from the active product list.", false},
             {P::importExportProducts, "Import/export products",
              "Backs up or replaces product master data.", false},
             {P::viewStock, "View stock", "Opens counter and godown stock reports.", true},
             {P::addPurchase, "Add purchases", "Updates stock and supplier payable accounts.",
              false},
             {P::purchaseReturns, "Purchase returns",
              "Returns supplier stock and reduces payable balances.", false},
             {P::printStockReport, "Print stock report", "Prints counter or godown stock reports.",
              false},
             {P::useGtc, "Use stock transfer",
              "Allows preparing godown-to-counter stock transfer drafts.", true},
             {P::saveGtc, "Save stock transfer", "Finalizes stock transfer records.", false},
         }},
        {"Parties",
         {
             {P::viewParties, "View borrowers", "Opens borrower list and ledgers.", true},
             {P::viewSuppliers, "View suppliers", "Opens supplier payable ledgers.", false},
             {P::manageParties, "Add/edit parties", "Changes borrower and supplier master data.",
              false},
             {P::requestPartyDeletion, "Request party deletion",
              "Sends parties to Owner Verification; never deletes them.", false},
             {P::paySuppliers, "Pay suppliers", "Records supplier payment entries.", false},
             {P::printParties, "Print party lists", "Prints borrower or supplier lists.", false},
         }},
        {"Reports, Logs And Settings",
         {
             {P::viewLogs, "View logs", "Shows audit logs and product change logs.", false},
             {P::viewReports, "View reports", "Shows sales, credit, discount and demand reports.",
              false},
             {P::printReports, "Print reports", "Prints sold item reports.", false},
             {P::manageExpenses, "Manage expenses",
              "Adds, edits and deletes rent, salary and utility costs.", false},
             {P::manageStaffShifts, "Manage staff shifts",
              "Starts and closes staff cash drawer shifts.", false},
             {P::closeDay, "Close day", "Saves cash drawer reconciliation records.", false},
             {P::unlockClosedDay, "Unlock closed days",
              "Allows corrections on locked business dates.", false},
             {P::backupRestore, "Backup and restore",
              "Exports backups and restores complete billing data.", false},
             {P::selectPrinter, "Select printer", "Scan/select printer and paper size.", true},
             {P::editPrinterDetails, "Edit printer business details",
              "UPI QR, shop name, address and mobile.", false},
             {P::changeSlotSettings, "Change hold bill settings",
              "Hold bill count and reverse L layout.", false},
             {P::changeBillingDate, "Change billing date", "Moves the active business date.",
              false},
         }},
    };
    return kGroups;
}

// Flattens the groups once, on first use. The specs are copied, but their views still point at the
// table's texts.
const std::vector<StaffPermissionSpec>& StaffPermissions::_staffPermissionSpecs() {
    static const std::vector<StaffPermissionSpec> kSpecs = [] {
        std::vector<StaffPermissionSpec> specs;
        for (const auto& group : _staffPermissionGroups()) {
            specs.insert(specs.end(), group.permissions.begin(), group.permissions.end());
        }
        return specs;
    }();
    return kSpecs;
}

StaffPermissionMap StaffPermissions::_recommendedStaffPermissions() {
    StaffPermissionMap map;
    for (const auto& spec : _staffPermissionSpecs()) {
        map.set(std::string(spec.key), spec.recommended);
    }
    return map;
}

// Walks the table and not the given map, which is what fixes the order, fills the gaps and drops
// unknown keys. A map holding only viewLogs = true comes back with all 35 keys, the other 34 at
// their defaults.
StaffPermissionMap StaffPermissions::_normalizeStaffPermissions(
    const StaffPermissionMap& permissions) {
    StaffPermissionMap map;
    for (const auto& spec : _staffPermissionSpecs()) {
        std::string key(spec.key);
        // The pointer keeps a stored false apart from a missing key. Treating both as false would
        // switch off the permissions that are recommended on.
        const bool* given = permissions.find(key);
        map.set(key, given ? *given : spec.recommended);
    }
    return map;
}

StaffPermissionMap StaffPermissions::_decodeStaffPermissions(
    const std::optional<std::string>& text) {
    if (!text || trim(*text).empty()) {
        return _recommendedStaffPermissions();
    }
    const auto parsed = parseJson(*text);
    // An empty object passes this test and still ends as the recommended map, because normalising
    // fills in every key.
    if (!parsed || !parsed->is_object()) {
        return _recommendedStaffPermissions();
    }
    StaffPermissionMap stored;
    for (const auto& [key, value] : parsed->items()) {
        // The type is tested first because get<bool> throws on any other type. A known key with a
        // value of the wrong type is stored as false, so it refuses instead of falling back on its
        // default.
        stored.set(key, value.is_boolean() && value.get<bool>());
    }
    return _normalizeStaffPermissions(stored);
}

// Defaults are written out along with the given values. Once a map is stored, a later change of a
// recommended default no longer reaches it.
std::string StaffPermissions::_encodeStaffPermissions(const StaffPermissionMap& permissions) {
    Json out = Json::object();
    // The normalised map is a temporary; the range-based for keeps it alive until the loop ends.
    for (const auto& [key, allowed] : _normalizeStaffPermissions(permissions)) {
        out[key] = allowed;
    }
    return writeJson(out);
}

}  // namespace lumbrisk

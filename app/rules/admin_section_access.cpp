/*
 * Keeps one unlocked section at a time, with the permissions approved for it and the time its
 * window ends. A grant passes only if the fixed table lists the permission for that section, and a
 * later check succeeds only for the same section within the window. Windows that have run out are
 * noticed on the next grant or check, not by a timer.
 */
#include "rules/admin_section_access.h"

#include <algorithm>
#include <map>

#include "core/clock.h"
#include "rules/dashboard_helpers.h"

namespace lumbrisk {
namespace {

using Permission = BillingStaffPermission;
using Section = BillingDashboardSection;

const std::map<int, std::vector<std::string_view>>& unlockTable() {
    static const std::map<int, std::vector<std::string_view>> table = {
        {Section::billing, {Permission::applyDiscount}},
        {Section::partiesAndLedgers,
         {Permission::viewParties, Permission::viewSuppliers, Permission::manageParties,
          Permission::printParties}},
        {Section::products, {Permission::viewProducts, Permission::addEditProducts}},
        {Section::stock, {Permission::viewStock, Permission::printStockReport}},
        {Section::logs, {Permission::viewLogs}},
        {Section::reportsAndExpenses, {Permission::viewReports, Permission::printReports}},
    };
    return table;
}

}  // namespace

AdminSectionAccess::AdminSectionAccess() : _startMicros(clock().monotonicMicros()) {}

const std::vector<std::string_view>& AdminSectionAccess::sectionUnlockPermissions(int section) {
    // Returned by reference, so the empty list has to outlive the call.
    static const std::vector<std::string_view> none;
    const auto& table = unlockTable();
    const auto it = table.find(section);
    return it == table.end() ? none : it->second;
}

std::optional<std::string_view> AdminSectionAccess::sectionViewPermission(int section) {
    switch (section) {
        case Section::partiesAndLedgers:
            return Permission::viewParties;
        case Section::products:
            return Permission::viewProducts;
        case Section::stock:
            return Permission::viewStock;
        case Section::logs:
            return Permission::viewLogs;
        case Section::reportsAndExpenses:
            return Permission::viewReports;
        default:
            return std::nullopt;
    }
}

void AdminSectionAccess::grant(std::string_view permission, int section) {
    const auto& keys = sectionUnlockPermissions(section);
    if (std::find(keys.begin(), keys.end(), permission) == keys.end()) {
        return;
    }
    // A grant inside an open window adds to it without extending it: approvals at 0 and 200
    // seconds both end at 300. Another section replaces the current one, and clear() raises the
    // epoch as well.
    if (_unlockedSection != section || !_unlockedUntil || _windowEnded()) {
        clear();
        _unlockedSection = section;
        _unlockedUntil = _elapsedMicros() + kUnlockWindowMicros;
    }
    // A section without a view permission, such as billing, never matches and unlocks only what
    // was granted.
    if (sectionViewPermission(section) == permission) {
        _unlockedPermissions.insert(keys.begin(), keys.end());
    } else {
        _unlockedPermissions.emplace(permission);
    }
}

bool AdminSectionAccess::allows(std::string_view permission, int section) {
    if (_unlockedUntil && _windowEnded()) {
        // Running out therefore raises the epoch too.
        clear();
    }
    return _unlockedSection == section && _unlockedPermissions.count(permission) > 0;
}

void AdminSectionAccess::clear() {
    ++_grantEpoch;
    _unlockedSection.reset();
    _unlockedUntil.reset();
    _unlockedPermissions.clear();
}

std::int64_t AdminSectionAccess::_elapsedMicros() const {
    return clock().monotonicMicros() - _startMicros;
}

bool AdminSectionAccess::_windowEnded() const {
    // The end itself is outside: at exactly 300 seconds the window is over.
    return _unlockedUntil && _elapsedMicros() >= *_unlockedUntil;
}

}  // namespace lumbrisk

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dashboard/core/insertion_ordered_map.h"

namespace lumbrisk {

struct StaffPermissionSpec {
    std::string_view key;
    std::string_view label;
    std::string_view description;
    bool recommended = false;
};

struct StaffPermissionGroup {
    std::string_view title;
    std::vector<StaffPermissionSpec> permissions;
};

// Permission key -> allowed, in the table's order once normalised.
using StaffPermissionMap = InsertionOrderedMap<std::string, bool>;

// The 35 staff permissions in their four groups, in display order, and the
// stored form of a permission map.
class StaffPermissions {
public:
    static const std::vector<StaffPermissionGroup>& _staffPermissionGroups();
    // Every spec of every group, in table order.
    static const std::vector<StaffPermissionSpec>& _staffPermissionSpecs();

    // Every key with its recommended default (nine are on).
    static StaffPermissionMap _recommendedStaffPermissions();
    // Exactly the table's keys in table order: the given value where the map
    // has one, else the recommended default. Unknown keys are dropped.
    static StaffPermissionMap _normalizeStaffPermissions(const StaffPermissionMap& permissions);
    // The stored JSON object: only the literal true allows ("true" as text or
    // 1 does not). Missing, blank, unreadable or non-object text gives the
    // recommended map.
    static StaffPermissionMap _decodeStaffPermissions(const std::optional<std::string>& text);
    // The stored form: one JSON object of the normalised map.
    static std::string _encodeStaffPermissions(const StaffPermissionMap& permissions);
};

}  // namespace lumbrisk

#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/dashboard_helpers.h"

namespace lumbrisk {

// A guide entry: what a control is and how to use it, shown in guide mode
// instead of running the control's action.
struct GuideInfo {
    std::string title;
    std::string purpose;
    std::vector<std::string> points;

    bool operator==(const GuideInfo&) const = default;
};

// One of Billing Mode's eight sections.
struct DashboardSection {
    int index = 0;
    std::string_view title;         // desktop title
    std::string_view compactLabel;  // bottom bar label
    // The staff permission that opens the section, with the reason the admin
    // PIN prompt gives; none for the open sections.
    std::optional<std::string_view> permissionKey;
    std::string_view reason;
    // Shows the history warm-up page until the full history is in.
    bool needsHistory = false;
    // The widest the page is laid out on a desktop window; 0 for full width.
    int desktopMaxWidth = 0;
};

// The sections by index (BillingDashboardSection names them), their guides
// and the app bar guides.
class DashboardSections {
public:
    static constexpr int kCount = 8;

    static const std::array<DashboardSection, kCount>& all();
    // The section of `index`; the Billing section for an index out of range.
    static const DashboardSection& at(int index);
    static bool isValid(int index) { return index >= 0 && index < kCount; }

    // The guide shown when the user changes to `index` in guide mode.
    static GuideInfo _bottomNavGuide(int index);
    // The guide of an app bar action ("alerts", "printer", "backup", "admin",
    // "date", "slots"; anything else gives the general guide mode entry).
    static GuideInfo _appBarGuide(std::string_view key, int alertCount = 0);
};

}  // namespace lumbrisk

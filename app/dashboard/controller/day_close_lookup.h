#pragma once

#include <cstdint>
#include <memory>

#include "core/timestamp.h"
#include "store/records/billing_party.h"
#include "store/records/record_list.h"

namespace lumbrisk {

// dateKey(a) == dateKey(b): the same calendar day, each in its own zone.
// Instants four days or more apart are told apart without calendar work, so
// a search of a year of day closes costs a few comparisons, not a
// conversion per close.
inline bool sameDateKey(const Timestamp& a, const Timestamp& b) {
    // A calendar day covers at most 48 hours of any zone (the day a zone
    // repeats), and zones sit within 12 hours behind and 14 ahead of UTC:
    // instants with the same key lie less than 74 hours apart.
    constexpr std::uint64_t kApart = 4ULL * 24 * 3600 * 1000000;
    const auto x = static_cast<std::uint64_t>(a.micros());
    const auto y = static_cast<std::uint64_t>(b.micros());
    if ((a.micros() > b.micros() ? x - y : y - x) >= kApart) {
        return false;
    }
    const DateTimeFields f = a.fields();
    const DateTimeFields g = b.fields();
    return f.year == g.year && f.month == g.month && f.day == g.day;
}

// The first close in `closes` (the store's order, newest first) of the day
// holding `date`, or null when that day is open.
inline std::shared_ptr<const BillingDayClose> dayCloseOf(const RecordList<BillingDayClose>& closes,
                                                         const Timestamp& date) {
    for (const auto& close : closes) {
        if (close && sameDateKey(close->businessDate, date)) {
            return close;
        }
    }
    return nullptr;
}

}  // namespace lumbrisk

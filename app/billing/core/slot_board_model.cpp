/*
 * Turns drafts, slot numbers and layout settings into the counts, texts, positions and sizes that
 * the compact and desktop slot boards show. The functions keep no state, so each result depends on
 * its arguments and the helpers called. Tile texts take their estimate wording from the tile
 * state. In the reverse-L arrangement one start value drives both parts: the strip covers five
 * positions from it and the rail carries on with the next one, so both must be given the same
 * start. On the desktop, sections are first cut into groups, whose sizes and the tiles per row
 * then give the grid height.
 */
#include "billing/core/slot_board_model.h"

#include <algorithm>

#include "billing/core/billing_colors.h"
#include "billing/core/checkout_bar_model.h"
#include "core/text.h"
#include "dashboard/core/business_presets.h"
#include "dashboard/core/dashboard_formats.h"

namespace lumbrisk {

namespace {

// Accepts null, so callers may dereference the draft once this has returned true.
bool hasLines(const BillDraft* draft) {
    return draft != nullptr && !draft->isEmpty();
}

// Tests only for the two special numbers; a number beyond the configured slot count still passes
// as a customer slot.
bool isCustomerSlot(std::int64_t slot) {
    return slot != SlotLayout::kTransferSlot && slot != SlotLayout::kPurchaseSlot;
}

}  // namespace

SlotBoardCounts SlotBoardModel::counts(const BillDrafts& drafts) {
    SlotBoardCounts out;
    for (const auto& [slot, draft] : drafts) {
        if (!isCustomerSlot(slot)) {
            continue;
        }
        // The conditional picks which counter to increment, so a draft with lines lands in exactly
        // one of them. A draft without lines is in neither, yet its total is still added below.
        if (!draft.isEmpty()) {
            ++(draft.estimatePrinted() ? out.estimate : out.active);
        }
        out.openTotal += draft.total();
    }
    return out;
}

// The order of the tests matters: a special slot stays special whether or not it has a draft, and
// the null check in hasLines must come before the draft is dereferenced.
SlotTileState SlotBoardModel::tileState(std::int64_t slot, const BillDraft* draft) {
    if (!isCustomerSlot(slot)) {
        return SlotTileState::special;
    }
    if (!hasLines(draft)) {
        return SlotTileState::empty;
    }
    return draft->estimatePrinted() ? SlotTileState::estimate : SlotTileState::open;
}

SlotTileText SlotBoardModel::compactTileText(std::int64_t slot, const std::string& label,
                                             const BillDraft* draft) {
    // The label is large when it is still the plain slot number, such as "7" for slot 7, or when
    // the slot is special; a renamed customer slot gets the small form.
    SlotTileText text{label, {}, label == std::to_string(slot) || !isCustomerSlot(slot)};
    if (hasLines(draft)) {
        // The transfer tile shows an item count instead of money. The purchase slot takes the
        // other branch and, since its state is special, gets the plain "Rs " prefix.
        if (slot == SlotLayout::kTransferSlot) {
            text.amount = CheckoutBarModel::itemsText(draft->itemCount());
        } else {
            const bool estimate = tileState(slot, draft) == SlotTileState::estimate;
            text.amount = (estimate ? "EST Rs " : "Rs ") + wholeNumberText(draft->total());
        }
    }
    return text;
}

SlotTileText SlotBoardModel::desktopTileText(std::int64_t slot, const std::string& label,
                                             const BillDraft* draft) {
    SlotTileText text{label, {}, false};
    if (hasLines(draft)) {
        const bool estimate = tileState(slot, draft) == SlotTileState::estimate;
        text.amount = (estimate ? "Est Rs " : "Rs ") + wholeNumberText(draft->total());
    }
    return text;
}

// Every position below 1, not just 0, maps to the transfer slot.
std::int64_t SlotBoardModel::slotNumberForSequenceIndex(std::int64_t position) {
    return position >= 1 ? position : SlotLayout::kTransferSlot;
}

bool SlotBoardModel::usesReverseL(bool reverseLFlag, std::int64_t slotCount) {
    return reverseLFlag && slotCount > 4;
}

std::vector<std::int64_t> SlotBoardModel::compactStripPositions(std::int64_t slotCount,
                                                                bool reverseL, std::int64_t start) {
    std::vector<std::int64_t> out;
    // Both bounds are inclusive. With 12 slots and a start of 10, the reverse-L row holds only 10,
    // 11 and 12; a start above the slot count gives an empty list.
    const std::int64_t first = reverseL ? start : 0;
    const std::int64_t last = reverseL ? std::min(start + 4, slotCount) : slotCount;
    for (std::int64_t p = first; p <= last; ++p) {
        out.push_back(p);
    }
    return out;
}

std::int64_t SlotBoardModel::shiftedReverseLStart(std::int64_t start, std::int64_t step,
                                                  std::int64_t slotCount) {
    // The last start that still fills five cells is slotCount - 4: with 12 slots it is 8, covering
    // 8 to 12, so a step of 5 from 6 stops at 8. The outer max keeps the clamp's upper bound from
    // falling below its lower one.
    const std::int64_t top = std::max<std::int64_t>(slotCount - 4, 0);
    return std::clamp<std::int64_t>(start + step, 0, top);
}

SlotRailContent SlotBoardModel::railContent(std::int64_t slotCount, std::int64_t start,
                                            int height) {
    SlotRailContent out;
    // The strip takes start to start + 4, so the rail begins right after it and no slot appears in
    // both.
    const std::int64_t first = start + 5;
    const std::int64_t remaining = std::max<std::int64_t>(slotCount - first + 1, 0);
    // Tiles 46 high and 7 apart inside 6 of padding at either end.
    const std::int64_t capacity = std::max((height - 12 + 7) / 53, 1);
    // With 12 slots, start 0 and height 300, slots 5 to 12 remain and (300 - 12 + 7) / 53 gives
    // room for 5. Eight do not fit, so 5 to 8 are shown and the fifth row is left for the hint.
    std::int64_t shown = remaining;
    if (remaining > capacity) {
        // One row goes to the "More" hint, unless only one row fits.
        shown = capacity > 1 ? capacity - 1 : capacity;
        out.hint = SlotRailContent::Hint::more;
    }
    for (std::int64_t i = 0; i < shown; ++i) {
        out.slotNumbers.push_back(first + i);
    }
    if (out.slotNumbers.empty() && out.hint == SlotRailContent::Hint::none) {
        // Nothing is left for the rail here. A start above 0 means the strip has moved on from the
        // beginning, hence pull; at start 0 this happens only with four slots or fewer.
        out.hint = start > 0 ? SlotRailContent::Hint::pull : SlotRailContent::Hint::end;
    }
    return out;
}

std::string SlotBoardModel::openTotalText(double openTotal) {
    return "Rs " + wholeNumberText(openTotal);
}

std::string SlotBoardModel::activeBadge(std::int64_t active) {
    return std::to_string(active) + " active";
}

// No value means there is no badge to show, so a zero count does not produce "0 estimate".
std::optional<std::string> SlotBoardModel::estimateBadge(std::int64_t estimate) {
    if (estimate <= 0) {
        return std::nullopt;
    }
    return std::to_string(estimate) + " estimate";
}

std::string SlotBoardModel::compactHint(const std::string& preset, bool reverseL) {
    const std::string term = BusinessPresets::_businessPresetSlotTerm(preset);
    if (reverseL) {
        return "Tap or swipe " + BusinessPresets::_businessPresetSlotTermPlural(preset) +
               ". Long press a " + term + " to rename.";
    }
    return "Tap " + BusinessPresets::_businessPresetTransferLabel(preset) + " or a " + term +
           ". Long press a " + term + " to rename.";
}

std::string SlotBoardModel::desktopTitle(const std::string& preset) {
    return DashboardFormats::_capitalizeFirst(
               BusinessPresets::_businessPresetSlotTermPlural(preset)) +
           " Selection";
}

std::string SlotBoardModel::desktopSubtitle(const std::string& preset, const std::string& dateText,
                                            bool dateClosed) {
    if (dateClosed) {
        return dateText + " - billing date closed";
    }
    return dateText + " - " + BusinessPresets::_businessPresetSlotTermPlural(preset);
}

std::vector<SlotBoardMetric> SlotBoardModel::desktopMetrics(const std::string& preset,
                                                            bool dateClosed, std::int64_t active,
                                                            std::int64_t estimate) {
    std::vector<SlotBoardMetric> out;
    // A closed date adds an entry in front but does not suppress the others; the active entry is
    // present in either form, so the list is not empty.
    if (dateClosed) {
        out.push_back({"Date", "Closed", billing_colors::refusalRed});
    }
    if (active < 1) {
        out.push_back({"No Active", "0", billing_colors::metricSlate});
    } else {
        out.push_back({"Active " + DashboardFormats::_capitalizeFirst(
                                       BusinessPresets::_businessPresetSlotTermPlural(preset)),
                       std::to_string(active), billing_colors::metricGreen});
    }
    if (estimate > 0) {
        out.push_back({"Estimated", std::to_string(estimate), billing_colors::metricAmber});
    }
    return out;
}

// Sections take consecutive slot numbers through the shared counter `next`. With 10 slots and
// sections of 4 and 3, the groups are 1 to 4, 5 to 7, and OTHER with 8 to 10. Sections that ask
// for more than is left are cut short.
std::vector<SlotGroup> SlotBoardModel::desktopGroups(std::int64_t slotCount,
                                                     const std::vector<SlotSectionConfig>& sections,
                                                     const std::string& preset) {
    std::vector<SlotGroup> out;
    std::int64_t next = 1;
    for (const SlotSectionConfig& section : sections) {
        if (next > slotCount) {
            break;
        }
        SlotGroup group{toUpper(trim(section.name)), {}};
        for (std::int64_t i = 0; i < section.count && next <= slotCount; ++i) {
            group.slotNumbers.push_back(next++);
        }
        // A section with a count of zero or less takes no numbers and is dropped, so no title
        // stands over an empty grid.
        if (!group.slotNumbers.empty()) {
            out.push_back(std::move(group));
        }
    }
    if (next <= slotCount) {
        // The title depends on whether sections were configured, not on whether they produced
        // groups: with only zero-count sections all slots fall under OTHER.
        SlotGroup rest{sections.empty()
                           ? toUpper(BusinessPresets::_businessPresetSlotTermPlural(preset))
                           : std::string("OTHER"),
                       {}};
        for (; next <= slotCount; ++next) {
            rest.slotNumbers.push_back(next);
        }
        out.push_back(std::move(rest));
    }
    return out;
}

int SlotBoardModel::tilesPerRow(std::optional<double> width) {
    // The fallback width of 460 gives 3 tiles. The thresholds are tested from widest to narrowest,
    // so the first match is the largest fit.
    const double w = width.value_or(460);
    if (w >= 1400)
        return 7;
    if (w >= 1160)
        return 6;
    if (w >= 900)
        return 5;
    if (w >= 640)
        return 4;
    if (w >= 420)
        return 3;
    return 2;
}

int SlotBoardModel::sectionGridHeight(const std::vector<SlotGroup>& groups, int perRow) {
    int rows = 0;
    for (const SlotGroup& group : groups) {
        // Rounds up per group, because each group starts on a new row. `perRow` must be positive,
        // as it is the divisor; tilesPerRow returns 2 to 7.
        rows += static_cast<int>((group.slotNumbers.size() + perRow - 1) / perRow);
    }
    // Groups of 4, 3 and 3 at 3 per row need 2 + 1 + 1 = 4 rows, so 3 * 38 + 14 + 4 * 54 = 344.
    // Results outside 250 to 620 are pulled to the nearer limit.
    return std::clamp(static_cast<int>(groups.size()) * 38 + 14 + rows * 54, 250, 620);
}

}  // namespace lumbrisk

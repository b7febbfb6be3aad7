/*
 * Computes the start of the compact layout's reversed L, the measurements and rows of the slot
 * grid, and the guide text of a slot. ReverseLPath is the only part with state: scroll takes the
 * new start from SlotBoardModel and records the direction. It does not store the slot count, so
 * fitTo has to be called when the count drops.
 */
#include "billing/core/slot_navigator_rules.h"

#include <algorithm>

#include "core/text.h"
#include "dashboard/core/business_presets.h"

namespace lumbrisk {

// Ten slots give 6; four or fewer give 0, so the start cannot go negative.
std::int64_t ReverseLPath::maxStart(std::int64_t slotCount) {
    return std::max<std::int64_t>(slotCount - 4, 0);
}

bool ReverseLPath::scroll(std::int64_t delta, std::int64_t slotCount) {
    if (delta == 0) {
        return false;
    }
    const std::int64_t next = SlotBoardModel::shiftedReverseLStart(_start, delta, slotCount);
    if (next == _start) {
        return false;
    }
    _direction = delta < 0 ? -1 : 1;
    _start = next;
    return true;
}

void ReverseLPath::fitTo(std::int64_t slotCount) {
    // With a start of 6, going from 10 slots to 7 gives 3; a start already within the new maximum
    // stays.
    _start = std::min(_start, maxStart(slotCount));
}

double SlotNavigatorRules::desktopLeftColumnWidth(double width) {
    if (width >= 1220) {
        return 590;
    }
    if (width >= 1080) {
        return 540;
    }
    // A width of 1000 gives 440, which is raised to 450. Only widths below 1080 get here, so the
    // share stays under 476 and the column jumps to 540 at 1080.
    return std::clamp(width * 0.44, 450.0, 520.0);
}

bool SlotNavigatorRules::usesSideRail(bool desktop, bool verticalSlots, std::int64_t slotCount) {
    return !desktop && SlotBoardModel::usesReverseL(verticalSlots, slotCount);
}

// Adds 38 per group, 54 per row and a fixed 14. One group of 10 rows gives 592 and returns false;
// 11 rows give 646 and return true.
bool SlotNavigatorRules::gridScrollBarAlwaysShown(const std::vector<SlotGroup>& groups,
                                                  int perRow) {
    std::int64_t rows = 0;
    for (const SlotGroup& group : groups) {
        // Rounds up so that a partly filled row counts in full: 7 slots at 3 per row make 3 rows,
        // matching the split in groupRows.
        rows += static_cast<std::int64_t>((group.slotNumbers.size() + perRow - 1) / perRow);
    }
    return static_cast<std::int64_t>(groups.size()) * 38 + 14 + rows * 54 > 620;
}

std::vector<std::vector<std::int64_t>> SlotNavigatorRules::groupRows(const SlotGroup& group,
                                                                     int perRow) {
    std::vector<std::vector<std::int64_t>> rows;
    // A step of 0 would keep the loop below from advancing, so perRow is raised to at least 1.
    const std::size_t step = static_cast<std::size_t>(std::max(perRow, 1));
    for (std::size_t i = 0; i < group.slotNumbers.size(); i += step) {
        const std::size_t end = std::min(i + step, group.slotNumbers.size());
        rows.emplace_back(group.slotNumbers.begin() + static_cast<std::ptrdiff_t>(i),
                          group.slotNumbers.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return rows;
}

// The purchase and transfer slots must be answered first, because the general text at the end
// describes a customer bill, which neither of them is.
GuideInfo SlotNavigatorRules::slotGuide(std::int64_t slot, const std::string& preset) {
    if (slot == SlotLayout::kPurchaseSlot) {
        return {"Purchase Table",
                "Use Purchase as a multitasking supplier entry table while billing stays open.",
                {"Add stock products here with purchase rate and quantity.",
                 "Enter supplier, invoice number, stock location, payment mode and note before "
                 "saving.",
                 "Purchase entries update stock and supplier ledger without closing active "
                 "customer bills."}};
    }
    if (slot == SlotLayout::kTransferSlot) {
        const std::string label = BusinessPresets::_businessPresetTransferLabel(preset);
        return {label,
                "Use " + label + " for godown to counter stock transfer.",
                {"Add stock products here when stock moves from godown to counter.",
                 label + " changes stock count like active bills, but it is not a customer bill.",
                 "You can print only, save only, or save and print the transfer."}};
    }
    const bool restaurant = BusinessPresets::_businessPresetUsesRestaurantWorkflow(preset);
    const std::string term = BusinessPresets::_businessPresetSlotTerm(preset);
    return {restaurant ? "Table Slot" : "Hold Bill",
            BusinessPresets::_businessPresetDefaultSlotLabel(preset, slot) +
                " keeps one active customer bill open.",
            {"Select a " + term + " before adding products for that customer.",
             "Active slots stay saved even if the app or device restarts.",
             restaurant ? "Long press a slot to rename it as table, room, parcel, or customer name."
                        : "Long press a hold bill to rename it as counter, order, or customer "
                          "name."}};
}

}  // namespace lumbrisk

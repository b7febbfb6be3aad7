#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "billing/core/slot_board_model.h"
#include "dashboard/core/dashboard_sections.h"

namespace lumbrisk {

// Where the reversed L of the compact layout starts: the sequence index of
// the top strip's first cell (0 is the transfer slot), kept within
// 0..max(slot count - 4, 0), and the direction of the last move, which the
// tiles slide in from.
class ReverseLPath {
public:
    static std::int64_t maxStart(std::int64_t slotCount);

    std::int64_t start() const { return _start; }
    int direction() const { return _direction; }
    // One step (or several) along the path; false when the start stays,
    // which also keeps the direction.
    bool scroll(std::int64_t delta, std::int64_t slotCount);
    // A smaller slot count lowers the start to its new maximum.
    void fitTo(std::int64_t slotCount);

private:
    std::int64_t _start = 0;
    int _direction = 1;
};

// The Billing page's layout figures and the slot tiles' guide entries.
struct SlotNavigatorRules {
    // The desktop left column for the width of the main area: 590 from
    // 1220, 540 from 1080, else 44 % within 450..520.
    static double desktopLeftColumnWidth(double width);
    // Whether the side rail shows: the compact layout with the vertical
    // slots setting and more than 4 slots.
    static bool usesSideRail(bool desktop, bool verticalSlots, std::int64_t slotCount);
    // The desktop slot grid wants more than it may show (620): its scroll
    // bar then stays visible.
    static bool gridScrollBarAlwaysShown(const std::vector<SlotGroup>& groups, int perRow);
    // The rows of one group: `perRow` slots each, the last row shorter.
    static std::vector<std::vector<std::int64_t>> groupRows(const SlotGroup& group, int perRow);
    // What a slot tile explains in guide mode.
    static GuideInfo slotGuide(std::int64_t slot, const std::string& preset);
};

}  // namespace lumbrisk

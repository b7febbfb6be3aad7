#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "billing/core/bill_draft.h"
#include "dashboard/core/slot_layout.h"

namespace lumbrisk {

enum class SlotTileState { special, estimate, open, empty };

// The figures of the slot boards, over the customer slots only.
struct SlotBoardCounts {
    std::int64_t active = 0;    // lines, no printed estimate
    std::int64_t estimate = 0;  // lines and a printed estimate
    double openTotal = 0;       // totals of every customer draft
    bool operator==(const SlotBoardCounts&) const = default;
};

struct SlotTileText {
    std::string label;
    std::string amount;       // second line; empty without lines
    bool largeLabel = false;  // compact tile: the bare number or a special slot
    bool operator==(const SlotTileText&) const = default;
};

// A metric of the desktop board: label over value in a state colour.
struct SlotBoardMetric {
    std::string label;
    std::string value;
    std::uint32_t color = 0;
    bool operator==(const SlotBoardMetric&) const = default;
};

// A group of the desktop section grid.
struct SlotGroup {
    std::string title;  // upper case
    std::vector<std::int64_t> slotNumbers;
    bool operator==(const SlotGroup&) const = default;
};

// What the vertical rail of the reverse-L arrangement shows.
struct SlotRailContent {
    std::vector<std::int64_t> slotNumbers;
    enum class Hint { none, more, pull, end } hint = Hint::none;
    bool operator==(const SlotRailContent&) const = default;
};

// The slot boards' layout and texts, worked out from plain values; the
// widgets only draw them.
class SlotBoardModel {
public:
    static SlotBoardCounts counts(const BillDrafts& drafts);
    static SlotTileState tileState(std::int64_t slot, const BillDraft* draft);
    static SlotTileText compactTileText(std::int64_t slot, const std::string& label,
                                        const BillDraft* draft);
    static SlotTileText desktopTileText(std::int64_t slot, const std::string& label,
                                        const BillDraft* draft);

    // Position 0 is the transfer slot, 1..N the customer slots.
    static std::int64_t slotNumberForSequenceIndex(std::int64_t position);
    static bool usesReverseL(bool reverseLFlag, std::int64_t slotCount);
    // The sequence positions of the compact strip: the five cells of the
    // reverse-L row from `start` (positions above N left out), else 0..N.
    static std::vector<std::int64_t> compactStripPositions(std::int64_t slotCount, bool reverseL,
                                                           std::int64_t start);
    // The reverse-L start after a signed step, within 0..max(N - 4, 0).
    static std::int64_t shiftedReverseLStart(std::int64_t start, std::int64_t step,
                                             std::int64_t slotCount);
    static SlotRailContent railContent(std::int64_t slotCount, std::int64_t start, int height);

    // Compact header badges and hint.
    static std::string openTotalText(double openTotal);
    static std::string activeBadge(std::int64_t active);
    static std::optional<std::string> estimateBadge(std::int64_t estimate);
    static std::string compactHint(const std::string& preset, bool reverseL);

    // Desktop board.
    static std::string desktopTitle(const std::string& preset);
    static std::string desktopSubtitle(const std::string& preset, const std::string& dateText,
                                       bool dateClosed);
    static std::vector<SlotBoardMetric> desktopMetrics(const std::string& preset, bool dateClosed,
                                                       std::int64_t active, std::int64_t estimate);
    static std::vector<SlotGroup> desktopGroups(std::int64_t slotCount,
                                                const std::vector<SlotSectionConfig>& sections,
                                                const std::string& preset);
    // Tiles per row of the section grid by its width (460 when unbounded).
    static int tilesPerRow(std::optional<double> width);
    static int sectionGridHeight(const std::vector<SlotGroup>& groups, int perRow);
};

}  // namespace lumbrisk

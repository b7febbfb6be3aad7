#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dashboard/core/insertion_ordered_map.h"

namespace lumbrisk {

// One named run of bill slots ("Table" x 12).
struct SlotSectionConfig {
    std::string name;
    std::int64_t count = 0;
    bool operator==(const SlotSectionConfig&) const = default;
};

// Slot number -> custom name, in the order the names were set.
using SlotNames = InsertionOrderedMap<std::int64_t, std::string>;

// The slot layout's stored forms and labels. Bill slots 1..N are numbered
// across the sections in order; slot 0 is the stock transfer draft and -1 the
// purchase table.
class SlotLayout {
public:
    static constexpr std::int64_t kMaxSlots = 100;
    static constexpr std::int64_t kTransferSlot = 0;
    static constexpr std::int64_t kPurchaseSlot = -1;

    // The sum of the counts, kept within 1..100.
    static std::int64_t _slotSectionTotal(const std::vector<SlotSectionConfig>& sections);
    // Same length, and pairwise the same trimmed name (case counts) and count.
    static bool _slotSectionsEqual(const std::vector<SlotSectionConfig>& a,
                                   const std::vector<SlotSectionConfig>& b);

    // [{"name":"Bill","count":20}], names trimmed.
    static std::string _encodeSlotSections(const std::vector<SlotSectionConfig>& sections);
    // Unreadable or wrongly shaped text reads as no sections. A section needs
    // a non-blank name and a whole count above 0 (the number 5 or the text
    // "5"; 5.0 is not whole); counts above 100 are cut to 100.
    static std::vector<SlotSectionConfig> _decodeSlotSections(
        const std::optional<std::string>& text);
    // {"2":"Front"}: slots above 0 with a non-blank name, names trimmed.
    static std::string _encodeSlotNames(const SlotNames& names);
    // Unreadable or wrongly shaped text reads as no names; members need a
    // whole slot number above 0 and a non-blank value.
    static SlotNames _decodeSlotNames(const std::optional<std::string>& text);

    // Bill1, Bill2, ... Table1 ...: each named section names its slots.
    static SlotNames _slotNamesFromSections(const std::vector<SlotSectionConfig>& sections);
    // Sections read back from the slot names: runs of slots whose labels
    // share a section name. Never empty.
    static std::vector<SlotSectionConfig> _slotSectionsFromNames(std::string_view preset,
                                                                 std::int64_t count,
                                                                 const SlotNames& names);
    // "Table 5" -> "Table", "Room-2" -> "Room", "Bill1" -> "Bill", "Bar"
    // stays; an empty result is the preset's default section name.
    static std::string _sectionNameFromSlotLabel(std::string_view label, std::string_view preset);

    // The transfer label for slot 0, "Purchase" for -1, else the custom
    // name or "Bill 3" / "Table 3".
    static std::string _slotLabelFor(std::int64_t slot, const SlotNames& names,
                                     std::string_view preset = "general");
    // The label with the general preset, then " (ID 3)".
    static std::string _slotRecordLabel(std::int64_t slot, const SlotNames& names);

    // Grows the sections to hold `target` slots (1..100) by lengthening the
    // last one. Empty sections are first read from the current count and
    // names under the preset.
    static std::vector<SlotSectionConfig> _expandSlotSectionsToCount(
        const std::vector<SlotSectionConfig>& sections, std::int64_t target,
        std::string_view preset, std::int64_t slotCount, const SlotNames& names);
};

}  // namespace lumbrisk

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "billing/core/bill_draft.h"
#include "dashboard/core/slot_layout.h"

namespace lumbrisk {

// One editable section row of the slot settings dialog, as typed.
struct SlotSectionRowText {
    std::string name;
    std::string count;
    bool operator==(const SlotSectionRowText&) const = default;
};

// The sections read from the rows, or the message that refuses them.
struct SlotSectionsReading {
    std::vector<SlotSectionConfig> sections;
    std::optional<std::string> error;
};

// One chip of the slot target dialog.
struct SlotTargetChip {
    std::int64_t slot = 0;
    std::string label;  // Table 3 - Rs 250
    bool operator==(const SlotTargetChip&) const = default;
};

// The rules and texts of the slot settings, rename and target dialogs.
class SlotDialogRules {
public:
    static constexpr int kMaxCountDigits = 3;
    static constexpr int kMaxSlotNameLength = 16;

    // The rows at open: the given sections, else one default section with
    // the current count.
    static std::vector<SlotSectionRowText> initialRows(
        std::int64_t slotCount, const std::vector<SlotSectionConfig>& sections,
        const std::string& preset);
    // The typed counts added up, not clamped; what does not read as a whole
    // number counts 0.
    static std::int64_t currentTotal(const std::vector<SlotSectionRowText>& rows);
    static bool isAboveRecommendation(const std::vector<SlotSectionRowText>& rows,
                                      std::int64_t recommended);
    // "Section 4" after three rows.
    static SlotSectionRowText newSectionRow(std::size_t rowCount);
    // The first refusal in row order wins; names are trimmed and compared
    // ignoring case.
    static SlotSectionsReading readSections(const std::vector<SlotSectionRowText>& rows,
                                            const std::string& preset);

    static std::string settingsTitle(const std::string& preset);
    static std::string totalLine(const std::vector<SlotSectionRowText>& rows,
                                 const std::string& preset, std::int64_t recommended);
    static std::string sectionExample(const std::string& preset);
    static std::string recommendationWarning(const std::string& preset, std::int64_t recommended);
    static std::string reverseLSwitchTitle(const std::string& preset);
    static std::string reverseLSwitchLine(const std::string& preset);
    static std::string countFieldLabel(const std::string& preset);
    static std::string lastSectionMessage() { return "At least one section is required."; }

    static std::string renameTitle(const std::string& preset, std::int64_t slot);
    static std::string renameFieldLabel(const std::string& preset);
    static std::string renameHint(const std::string& preset);

    // "Shift Table 4" and "Merge Table 4 into".
    static std::string shiftTitle(const std::string& slotLabel) { return "Shift " + slotLabel; }
    static std::string mergeTitle(const std::string& slotLabel) {
        return "Merge " + slotLabel + " into";
    }
    // (slot, total) of the open drafts that hold lines, in draft order.
    static std::vector<std::pair<std::int64_t, double>> activeDraftTotals(const BillDrafts& drafts);
    // Every slot 1..count but the selected one (active only: with lines),
    // a busy one with its total in whole rupees.
    static std::vector<SlotTargetChip> targetChips(
        std::int64_t slotCount, std::int64_t selectedSlot, const SlotNames& names,
        const std::vector<std::pair<std::int64_t, double>>& activeDraftTotals, bool activeOnly,
        const std::string& preset);
    static std::string noTargetText(const std::string& preset, bool activeOnly);
};

}  // namespace lumbrisk

/*
 * Works out what the slot dialogs show and accept, holding no state of its own. Section rows stay
 * typed text from initialRows through the running total, and readSections turns them into checked
 * numbers or a single message. For choosing a target slot, activeDraftTotals reduces the drafts to
 * slot and total pairs, which targetChips uses to filter and label the slots. The word for a slot
 * comes from BusinessPresets, so the texts follow the preset.
 */
#include "billing/core/slot_dialog_rules.h"

#include <algorithm>
#include <unordered_set>

#include "billing/core/checkout_bar_model.h"
#include "core/number_text.h"
#include "core/text.h"
#include "dashboard/core/business_presets.h"
#include "dashboard/core/dashboard_formats.h"

namespace lumbrisk {

namespace {

// Text that does not parse gives 0, so the running total keeps working while a field is half
// typed, and readSections refuses such a row through its lower bound of 1.
std::int64_t readCount(const std::string& text) {
    return parseInt(trim(text)).value_or(0);
}

std::string plural(const std::string& preset) {
    return BusinessPresets::_businessPresetSlotTermPlural(preset);
}

bool restaurant(const std::string& preset) {
    return BusinessPresets::_businessPresetUsesRestaurantWorkflow(preset);
}

}  // namespace

// A non-empty section list decides the rows alone; slotCount matters only without one. No sections
// and a slotCount of 12 give one row with the preset's default section name and the count "12".
std::vector<SlotSectionRowText> SlotDialogRules::initialRows(
    std::int64_t slotCount, const std::vector<SlotSectionConfig>& sections,
    const std::string& preset) {
    std::vector<SlotSectionRowText> rows;
    for (const SlotSectionConfig& section : sections) {
        rows.push_back({section.name, std::to_string(section.count)});
    }
    if (rows.empty()) {
        rows.push_back({BusinessPresets::_businessPresetDefaultSectionName(preset),
                        std::to_string(slotCount)});
    }
    return rows;
}

// Applies no limits: counts of "40", "" and "70" give 110 here, although readSections refuses a
// row with a blank count.
std::int64_t SlotDialogRules::currentTotal(const std::vector<SlotSectionRowText>& rows) {
    std::int64_t total = 0;
    for (const SlotSectionRowText& row : rows) {
        total += readCount(row.count);
    }
    return total;
}

bool SlotDialogRules::isAboveRecommendation(const std::vector<SlotSectionRowText>& rows,
                                            std::int64_t recommended) {
    return currentTotal(rows) > recommended;
}

SlotSectionRowText SlotDialogRules::newSectionRow(std::size_t rowCount) {
    return {"Section " + std::to_string(rowCount + 1), "1"};
}

// Each row is checked for name, then count, then duplicate, and the total only after the loop, so
// a row's own problem is reported before the sum. A refusal returns an empty section list with its
// message, never the rows read so far. Counts of 60 and 50 pass one by one, but their total of 110
// is refused.
SlotSectionsReading SlotDialogRules::readSections(const std::vector<SlotSectionRowText>& rows,
                                                  const std::string& preset) {
    if (rows.empty()) {
        return {{}, "Add at least one section."};
    }
    SlotSectionsReading out;
    std::unordered_set<std::string> seen;
    std::int64_t total = 0;
    for (const SlotSectionRowText& row : rows) {
        std::string name = trim(row.name);
        const std::int64_t count = readCount(row.count);
        if (name.empty()) {
            return {{}, "Section name cannot be empty."};
        }
        // The limits are written out in this message and in the one for the total, so a change of
        // kMaxSlots has to be carried into both texts.
        if (count < 1 || count > SlotLayout::kMaxSlots) {
            return {{}, "Each section must have 1 to 100 " + plural(preset) + "."};
        }
        // Only the comparison uses lower case; the section keeps the typed case. "Parcel" followed
        // by " parcel " is refused, because the name was trimmed above.
        if (!seen.insert(toLower(name)).second) {
            return {{}, "Section names must be unique."};
        }
        total += count;
        out.sections.push_back({std::move(name), count});
    }
    // Every count is at least 1 by now, so it is the upper bound that decides here.
    if (total < 1 || total > SlotLayout::kMaxSlots) {
        return {{}, "Total " + plural(preset) + " must be between 1 and 100."};
    }
    return out;
}

std::string SlotDialogRules::settingsTitle(const std::string& preset) {
    return DashboardFormats::_capitalizeFirst(plural(preset)) + " Sections";
}

std::string SlotDialogRules::totalLine(const std::vector<SlotSectionRowText>& rows,
                                       const std::string& preset, std::int64_t recommended) {
    return "Total: " + std::to_string(currentTotal(rows)) + " " + plural(preset) +
           " | Recommended: " + std::to_string(recommended);
}

std::string SlotDialogRules::sectionExample(const std::string& preset) {
    return restaurant(preset)
               ? "Example: section Parcel with count 5 creates Parcel1 to Parcel5."
               : "Example: section Counter with count 5 creates Counter1 to Counter5.";
}

std::string SlotDialogRules::recommendationWarning(const std::string& preset,
                                                   std::int64_t recommended) {
    return "This device is recommended to use " + std::to_string(recommended) + " " +
           plural(preset) + ". Higher counts are allowed, but may lag on weaker devices.";
}

std::string SlotDialogRules::reverseLSwitchTitle(const std::string& preset) {
    return "Reverse L " + plural(preset) + " layout";
}

std::string SlotDialogRules::reverseLSwitchLine(const std::string& preset) {
    return "Adds a vertical side rail connected to the same active " + plural(preset) +
           " on mobile. " + BusinessPresets::_businessPresetTransferLabel(preset) + " is separate.";
}

std::string SlotDialogRules::countFieldLabel(const std::string& preset) {
    return DashboardFormats::_capitalizeFirst(plural(preset));
}

std::string SlotDialogRules::renameTitle(const std::string& preset, std::int64_t slot) {
    return "Rename " + BusinessPresets::_businessPresetDefaultSlotLabel(preset, slot);
}

std::string SlotDialogRules::renameFieldLabel(const std::string& preset) {
    return DashboardFormats::_capitalizeFirst(BusinessPresets::_businessPresetSlotTerm(preset)) +
           " name";
}

std::string SlotDialogRules::renameHint(const std::string& preset) {
    return restaurant(preset) ? "Example: T1, Garden 1, Parcel 1"
                              : "Example: Counter 1, Order 1, Customer name";
}

std::vector<std::pair<std::int64_t, double>> SlotDialogRules::activeDraftTotals(
    const BillDrafts& drafts) {
    std::vector<std::pair<std::int64_t, double>> out;
    for (const auto& [slot, draft] : drafts) {
        // A draft without lines is left out, which makes its slot count as free in targetChips.
        if (!draft.isEmpty()) {
            out.emplace_back(slot, draft.total());
        }
    }
    return out;
}

// Slots are walked by number, so the chips ascend whatever the order of activeDraftTotals, and a
// pair outside 1..slotCount gets no chip. With 4 slots, slot 2 selected and a total on slot 3
// only, the chips are 1, 3 and 4, or just 3 when activeOnly is set.
std::vector<SlotTargetChip> SlotDialogRules::targetChips(
    std::int64_t slotCount, std::int64_t selectedSlot, const SlotNames& names,
    const std::vector<std::pair<std::int64_t, double>>& activeDraftTotals, bool activeOnly,
    const std::string& preset) {
    std::vector<SlotTargetChip> out;
    for (std::int64_t slot = 1; slot <= slotCount; ++slot) {
        if (slot == selectedSlot) {
            continue;
        }
        const auto active = std::find_if(activeDraftTotals.begin(), activeDraftTotals.end(),
                                         [slot](const auto& entry) { return entry.first == slot; });
        const bool busy = active != activeDraftTotals.end();
        if (activeOnly && !busy) {
            continue;
        }
        std::string label = SlotLayout::_slotLabelFor(slot, names, preset);
        if (busy) {
            label += " - Rs " + wholeNumberText(active->second);
        }
        out.push_back({slot, std::move(label)});
    }
    return out;
}

std::string SlotDialogRules::noTargetText(const std::string& preset, bool activeOnly) {
    const std::string term = BusinessPresets::_businessPresetSlotTerm(preset);
    return activeOnly ? "No other active " + term + " is available to merge."
                      : "No target " + term + " is available.";
}

}  // namespace lumbrisk

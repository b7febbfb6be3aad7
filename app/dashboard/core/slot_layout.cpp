/*
 * Converts slot sections and slot names to and from their stored JSON, derives either one from the
 * other, and works out the labels shown for slots. Decoding is lenient: parseStored yields the
 * JSON, jsonText and wholeNumber read its members, and an entry that does not qualify is skipped
 * while the rest is kept. The functions share no state, and blank names fall back on the
 * BusinessPresets defaults. _expandSlotSectionsToCount builds on _slotSectionsFromNames, which
 * groups slots through _sectionNameFromSlotLabel.
 */
#include "dashboard/core/slot_layout.h"

#include "core/json.h"
#include "core/number_text.h"
#include "core/numeric.h"
#include "core/text.h"
#include "dashboard/core/business_presets.h"

namespace lumbrisk {
namespace {

// A JSON value as the text a stored layout means by it: strings as they
// are, numbers as written ("5", "5.0"), null as nothing.
std::string jsonText(const Json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_null()) {
        return {};
    }
    if (value.is_number_float()) {
        return numberText(value.get<double>());
    }
    // is_number_integer is true for unsigned values too, so the inner test picks the type: a value
    // above the int64 maximum would turn negative if read as signed.
    if (value.is_number_integer()) {
        return value.is_number_unsigned() ? std::to_string(value.get<std::uint64_t>())
                                          : std::to_string(value.get<std::int64_t>());
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? "true" : "false";
    }
    return writeJson(value);
}

// Callers treat an empty optional as "nothing stored" and return an empty list or map.
std::optional<Json> parseStored(const std::optional<std::string>& text) {
    if (!text || trim(*text).empty()) {
        return std::nullopt;
    }
    return parseJson(*text);
}

// A whole decimal number, white space around it allowed.
std::optional<std::int64_t> wholeNumber(const std::string& text) {
    return parseInt(text);
}

}  // namespace

std::int64_t SlotLayout::_slotSectionTotal(const std::vector<SlotSectionConfig>& sections) {
    __int128 total = 0;  // wide enough that no list of counts overflows it
    for (const auto& section : sections) {
        total += section.count;
    }
    // Clamped while still 128 bits wide, so the cast only sees 1..100: 60 + 70 gives 100, and an
    // empty list gives 1. A total of 1 therefore does not prove that a section exists.
    return static_cast<std::int64_t>(total < 1 ? 1 : (total > kMaxSlots ? kMaxSlots : total));
}

// Order counts as well, because the same sections in another order number the slots differently.
bool SlotLayout::_slotSectionsEqual(const std::vector<SlotSectionConfig>& a,
                                    const std::vector<SlotSectionConfig>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (trim(a[i].name) != trim(b[i].name) || a[i].count != b[i].count) {
            return false;
        }
    }
    return true;
}

// Writes every section, blank names and counts of 0 included. _decodeSlotSections drops those, so
// a round trip can shorten the list.
std::string SlotLayout::_encodeSlotSections(const std::vector<SlotSectionConfig>& sections) {
    Json out = Json::array();
    for (const auto& section : sections) {
        Json entry = Json::object();
        entry["name"] = trim(section.name);
        entry["count"] = section.count;
        out.push_back(std::move(entry));
    }
    return writeJson(out);
}

std::vector<SlotSectionConfig> SlotLayout::_decodeSlotSections(
    const std::optional<std::string>& text) {
    std::vector<SlotSectionConfig> sections;
    const auto parsed = parseStored(text);
    if (!parsed || !parsed->is_array()) {
        return sections;
    }
    for (const Json& element : *parsed) {
        if (!element.is_object()) {
            continue;
        }
        std::string name = trim(jsonText(jsonField(element, "name")));
        // Text that is no whole number becomes 0 and is dropped by the same test as a stored 0 or
        // a negative count.
        const std::int64_t count = wholeNumber(jsonText(jsonField(element, "count"))).value_or(0);
        if (name.empty() || count <= 0) {
            continue;
        }
        // The cap applies to one section at a time; the sum can still pass 100, which
        // _slotSectionTotal deals with.
        sections.push_back({std::move(name), std::min(count, kMaxSlots)});
    }
    return sections;
}

std::string SlotLayout::_encodeSlotNames(const SlotNames& names) {
    Json out = Json::object();
    for (const auto& [slot, name] : names) {
        std::string trimmed = trim(name);
        if (slot <= 0 || trimmed.empty()) {
            continue;
        }
        out[std::to_string(slot)] = std::move(trimmed);
    }
    return writeJson(out);
}

SlotNames SlotLayout::_decodeSlotNames(const std::optional<std::string>& text) {
    SlotNames names;
    const auto parsed = parseStored(text);
    if (!parsed || !parsed->is_object()) {
        return names;
    }
    for (const auto& [key, value] : parsed->items()) {
        const auto slot = wholeNumber(key);
        std::string name = trim(jsonText(value));
        if (!slot || *slot <= 0 || name.empty()) {
            continue;
        }
        names.set(*slot, std::move(name));
    }
    return names;
}

// The slot number runs on across the sections while the number in the name restarts at 1: Bill x 2
// and Table x 1 give 1 Bill1, 2 Bill2, 3 Table1. A skipped section uses up no slot numbers.
SlotNames SlotLayout::_slotNamesFromSections(const std::vector<SlotSectionConfig>& sections) {
    SlotNames names;
    std::int64_t slot = 1;
    for (const auto& section : sections) {
        const std::string name = trim(section.name);
        if (name.empty() || section.count < 1) {
            continue;
        }
        for (std::int64_t i = 1; i <= section.count; ++i) {
            names.set(slot++, name + std::to_string(i));
        }
    }
    return names;
}

// Reduces the label of each slot to a section name and either lengthens the last run or starts a
// new one. Bill1, Bill2, Table1 give Bill x 2 and Table x 1. A name that returns after another
// section starts a second run, since merging them would renumber slots.
std::vector<SlotSectionConfig> SlotLayout::_slotSectionsFromNames(std::string_view preset,
                                                                  std::int64_t count,
                                                                  const SlotNames& names) {
    const std::string defaultName = BusinessPresets::_businessPresetDefaultSectionName(preset);
    if (count <= 0) {
        return {{defaultName, 1}};
    }
    if (names.empty()) {
        return {{defaultName, clampValue<std::int64_t>(count, 1, kMaxSlots)}};
    }
    // No more than the slots that can exist: a damaged stored count must not
    // make this walk run for ever.
    const std::int64_t last = std::min(count, kMaxSlots);
    std::vector<SlotSectionConfig> sections;
    for (std::int64_t slot = 1; slot <= last; ++slot) {
        const std::string* custom = names.find(slot);
        std::string label = custom ? trim(*custom) : std::string();
        // Unnamed and blank-named slots take the preset's label, so a gap joins the run before it
        // only if that label reduces to the same section name.
        if (label.empty()) {
            label = BusinessPresets::_businessPresetDefaultSlotLabel(preset, slot);
        }
        std::string section = _sectionNameFromSlotLabel(label, preset);
        if (!sections.empty() && sections.back().name == section) {
            ++sections.back().count;
        } else {
            sections.push_back({std::move(section), 1});
        }
    }
    if (sections.empty()) {
        return {{defaultName, clampValue<std::int64_t>(count, 1, kMaxSlots)}};
    }
    return sections;
}

std::string SlotLayout::_sectionNameFromSlotLabel(std::string_view label, std::string_view preset) {
    const std::string trimmed = trim(label);
    std::size_t end = trimmed.size();
    // Testing bytes is enough here: in UTF-8 the bytes of a multi-byte character are all above the
    // ASCII range and cannot pass for digits.
    while (end > 0 && trimmed[end - 1] >= '0' && trimmed[end - 1] <= '9') {
        --end;
    }
    std::string section = trimmed;
    if (end < trimmed.size()) {
        // Digits end the label: drop them and the blanks or dashes before.
        const std::u32string head = toCodePoints(std::string_view(trimmed).substr(0, end));
        std::size_t keep = head.size();
        // Goes by code points, since a Unicode blank can take several bytes. "Room - 2" leaves the
        // head "Room - ", from which blank, dash and blank go in turn until "Room" is left.
        while (keep > 0 && (head[keep - 1] == U'-' || isUnicodeWhiteSpace(head[keep - 1]))) {
            --keep;
        }
        section = trim(fromCodePoints(std::u32string_view(head).substr(0, keep)));
    }
    // Reached by a blank label and by one of digits alone, such as "12".
    if (section.empty()) {
        return BusinessPresets::_businessPresetDefaultSectionName(preset);
    }
    return section;
}

std::string SlotLayout::_slotLabelFor(std::int64_t slot, const SlotNames& names,
                                      std::string_view preset) {
    // The special slots are settled before the names are looked up, so a custom name stored under
    // 0 or -1 has no effect.
    if (slot == kTransferSlot) {
        return BusinessPresets::_businessPresetTransferLabel(preset);
    }
    if (slot == kPurchaseSlot) {
        return "Purchase";
    }
    if (const std::string* custom = names.find(slot)) {
        std::string name = trim(*custom);
        if (!name.empty()) {
            return name;
        }
    }
    return BusinessPresets::_businessPresetDefaultSlotLabel(preset, slot);
}

std::string SlotLayout::_slotRecordLabel(std::int64_t slot, const SlotNames& names) {
    return _slotLabelFor(slot, names) + " (ID " + std::to_string(slot) + ")";
}

// Only lengthens: sections that already hold the target come back unchanged. Bill x 10 and Table x
// 5 with target 20 total 15, so Table grows by 5 to 10.
std::vector<SlotSectionConfig> SlotLayout::_expandSlotSectionsToCount(
    const std::vector<SlotSectionConfig>& sections, std::int64_t target, std::string_view preset,
    std::int64_t slotCount, const SlotNames& names) {
    target = clampValue<std::int64_t>(target, 1, kMaxSlots);
    std::vector<SlotSectionConfig> expanded = sections;
    if (expanded.empty()) {
        // The current count is capped at the target, so the rebuilt list cannot start out longer
        // than asked.
        expanded =
            _slotSectionsFromNames(preset, clampValue<std::int64_t>(slotCount, 1, target), names);
    }
    std::int64_t total = _slotSectionTotal(expanded);
    if (total >= target) {
        return expanded;
    }
    const std::string defaultName = BusinessPresets::_businessPresetDefaultSectionName(preset);
    if (expanded.empty()) {
        return {{defaultName, target}};
    }
    expanded.back().count += target - total;
    // Checked again because _slotSectionTotal reports at least 1. One section of count 0 with
    // target 10 reports 1, grows by 9 to 9 and falls short, so a default section of 10 replaces
    // it.
    if (_slotSectionTotal(expanded) >= target) {
        return expanded;
    }
    return {{defaultName, target}};
}

}  // namespace lumbrisk

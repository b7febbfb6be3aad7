#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/records/billing_product.h"

namespace lumbrisk {

enum class EntryStatusIcon { checkCircle, returnKey, search, errorOutline, note };
// The colour of a status line: a state colour, or the theme's muted text.
enum class EntryStatusTone { green, muted, red, amber };

struct EntryStatusLine {
    EntryStatusIcon icon;
    EntryStatusTone tone;
    std::string text;
    bool operator==(const EntryStatusLine&) const = default;
};

// What the entry card hands the status line on every build.
struct EntryStatusInputs {
    bool keyboardHighlight = false;
    const BillingProduct* exactProduct = nullptr;
    const BillingProduct* highlightedSuggestion = nullptr;  // desktop only
    bool transfer = false;
    bool kot = false;  // the preset uses KOT
    bool hasEntryText = false;
};

// One row of the desktop suggestion list.
struct SuggestionRowText {
    std::string name;
    std::string meta;      // Snacks | Counter 24 | 8901234
    std::string trailing;  // Rs 20, or the godown stock on the transfer slot
    bool operator==(const SuggestionRowText&) const = default;
};

// The status line, suggestion rows and grid tiles of the product entry, and
// the arithmetic that keeps the selected suggestion in view.
class EntryStatusModel {
public:
    // Nothing while the entry text is empty.
    static std::optional<EntryStatusLine> status(const EntryStatusInputs& inputs);
    // Saved | loose | KOT | token | C 12
    static std::string billingProductStatus(const BillingProduct& product, bool kot);

    static SuggestionRowText suggestionRow(const BillingProduct& product, bool transfer);
    // Tea - Rs 20, or Tea - G 12 on the transfer slot.
    static std::string compactChip(const BillingProduct& product, bool transfer);
    // Snacks | Rs 20, or Snacks | G 12 on the transfer slot.
    static std::string gridTileSubtitle(const BillingProduct& product, bool transfer);

    // Rows 28 high and 31 apart (a 3-high divider between them).
    static constexpr int kRowHeight = 28;
    static constexpr int kRowPitch = 31;
    static constexpr int kMaxBoxHeight = 322;
    static constexpr int kEnsureMargin = 18;
    // The bordered box around `count` rows: the rows and dividers plus 10,
    // at most 322.
    static int suggestionBoxHeight(int count);
    // Whether the list shows its scroll bar thumb.
    static bool showsScrollThumb(int count) { return count > 7; }
    // The offset that brings row `index` into view with the margin, or none
    // when it is already in view (or less than a pixel away).
    static std::optional<double> ensureVisibleTarget(int index, double offset, double viewport,
                                                     double maxOffset);
};

}  // namespace lumbrisk

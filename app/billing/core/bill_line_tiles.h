#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "billing/core/bill_draft.h"

namespace lumbrisk {

// The texts of one bill line tile. Empty optional parts are not shown.
struct BillLineTileText {
    std::string name;
    std::string detail;                        // Qty 2 x Rs 45.00, or Transfer Qty 4
    std::string quantityExpression;            // 2+3=5; empty below two changes
    std::optional<std::string> discountLabel;  // only with a discount action
    std::string printStatus;                   // empty unless KOT or token line
    bool printPending = false;                 // orange instead of green
    std::string amount;                        // Rs 90.00, or Qty 4
    bool operator==(const BillLineTileText&) const = default;
};

// The header of the desktop current bill panel.
struct CurrentBillHeader {
    std::string title;     // Current Bill - Table 4
    std::string subtitle;  // 3 lines - 7 qty
    std::string pill;      // Rs 1235, or 7 items on the transfer slot
    bool showColumnHeader = false;
    bool operator==(const CurrentBillHeader&) const = default;
};

class BillLineTiles {
public:
    static BillLineTileText tileText(const BillItem& line, bool transfer, bool withDiscount);
    // "KOT pending 2 | Token printed"; empty for a line that is neither.
    static std::string printStatus(const BillItem& line);
    static CurrentBillHeader header(const std::string& slotLabel, std::int64_t lineCount,
                                    std::int64_t quantity, double total, bool transfer,
                                    bool purchase);
    // "No items in this table yet. Choose a table above, then add products here."
    static std::string emptyBillText(const std::string& slotTerm);
    // "Last added: Tea \u2022 Qty in bill: 3", over the list while the marker runs.
    static std::string lastAddedBanner(const BillItem& line);
    // The draft's line indexes in screen order: the recently added line
    // first (when it is still in the draft), then the others in draft order.
    static std::vector<std::size_t> screenOrder(std::size_t lineCount,
                                                std::optional<std::size_t> recentIndex);
};

}  // namespace lumbrisk

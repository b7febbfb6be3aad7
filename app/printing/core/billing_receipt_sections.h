#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/records/billing_bill.h"

namespace lumbrisk {

enum class BillingReceiptRowKind { category, item, discount, itemNet, categoryTotal };

// "BillingReceiptRowKind.category" and so on.
std::string toString(BillingReceiptRowKind kind);

// One row of a bill's item section.
struct BillingReceiptRow {
    BillingReceiptRowKind kind = BillingReceiptRowKind::item;
    std::string text;
    std::optional<double> amount;         // none only on category rows
    std::optional<BillingBillItem> line;  // the bill line, on item rows only
    int itemNumber = 0;                   // 1, 2, ... across all categories on item rows; else 0

    bool operator==(const BillingReceiptRow&) const = default;
};

// A bill's lines grouped by category with amounts in whole cents that add up
// exactly to the bill's rounded gross, plus the wrap and money text the
// receipts share.
class BillingReceiptSections {
public:
    static std::vector<BillingReceiptRow> build(const BillingBill& bill);

    // Word wrap that splits words longer than width; no line is longer than
    // width. Throws std::invalid_argument naming "width" below 1.
    static std::vector<std::string> wrap(std::string_view text, int width);

    // The text of one non-item row, with its amount at the right.
    static std::vector<std::string> textLines(const BillingReceiptRow& row, int width);

    // Exactly two decimals.
    static std::string money(double value);
};

}  // namespace lumbrisk

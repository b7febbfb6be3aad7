/*
 * Breaks a bill into receipt rows grouped by category and lays such rows out as text. build()
 * first walks the lines in bill order to fix their rounded amounts and collect the groups, then
 * walks the groups to number items and add discounts, nets and subtotals. textLines() turns one
 * row into lines of a given width, with wrap() cutting what does not fit and money() formatting
 * the amount. Lengths are counted through the receipt_text helpers rather than in bytes.
 */
#include "printing/core/billing_receipt_sections.h"

#include <cmath>
#include <stdexcept>

#include "core/billing_discount_math.h"
#include "core/money.h"
#include "core/number_text.h"
#include "core/numeric.h"
#include "core/text.h"
#include "printing/core/receipt_text.h"

namespace lumbrisk {
namespace {

namespace rt = receipt_text;

// Whole cents of a double, halves away from zero, saturating.
std::int64_t centsOf(double value) {
    return saturatingToInt64(std::round(value * 100.0));
}

// One category while the bill is being read. The key is the lower-case name used for matching; the
// display name keeps the spelling of the first line that brought it in.
struct Group {
    std::string key;
    std::string displayName;
    std::vector<BillingReceiptRow> items;
};

}  // namespace

std::string toString(BillingReceiptRowKind kind) {
    switch (kind) {
        case BillingReceiptRowKind::category:
            return "BillingReceiptRowKind.category";
        case BillingReceiptRowKind::item:
            return "BillingReceiptRowKind.item";
        case BillingReceiptRowKind::discount:
            return "BillingReceiptRowKind.discount";
        case BillingReceiptRowKind::itemNet:
            return "BillingReceiptRowKind.itemNet";
        case BillingReceiptRowKind::categoryTotal:
            return "BillingReceiptRowKind.categoryTotal";
    }
    return "BillingReceiptRowKind.item";
}

std::vector<BillingReceiptRow> BillingReceiptSections::build(const BillingBill& bill) {
    // Amounts come from the running gross in whole cents, so a cent lost by
    // rounding one line reappears on the next and the total is exact.
    std::vector<Group> groups;
    // Runs over the whole bill, not per category. Three lines of 0.125 reach 0.125, 0.25 and
    // 0.375, which round to 13, 25 and 38 cents, so they print 0.13, 0.12 and 0.13 and add up to
    // 0.38.
    double runningGross = 0;
    std::int64_t previousCents = 0;
    for (const BillingBillItem& line : bill.items) {
        std::string name = collapseWhiteSpace(line.category);
        if (name.empty()) {
            name = "General";
        }
        const std::string key = toLower(name);
        // An allocated gross, when the line has one, takes precedence over quantity times rate,
        // even when it is zero.
        const double gross =
            line.allocatedGrossAmount ? *line.allocatedGrossAmount : line.quantity * line.rate;
        runningGross += gross;
        const std::int64_t cents = centsOf(runningGross);
        // In doubles: whole cents are exact there, and a saturated sum from
        // absurd amounts cannot overflow the difference.
        const double amount =
            (static_cast<double>(cents) - static_cast<double>(previousCents)) / 100.0;
        previousCents = cents;
        Group* group = nullptr;
        // A linear search in a vector keeps the categories in order of first appearance. "Snacks"
        // and " snacks " share a key and therefore a group.
        for (Group& existing : groups) {
            if (existing.key == key) {
                group = &existing;
                break;
            }
        }
        if (!group) {
            groups.push_back({key, name, {}});
            // Taken after the insertion, which may move the elements. The pointer is used only
            // within this pass, before another insertion can invalidate it.
            group = &groups.back();
        }
        group->items.push_back({BillingReceiptRowKind::item, line.productName, amount, line, 0});
    }

    std::vector<BillingReceiptRow> rows;
    int itemNumber = 0;
    for (const Group& group : groups) {
        rows.push_back(
            {BillingReceiptRowKind::category, group.displayName, std::nullopt, std::nullopt, 0});
        bool discounted = false;
        std::int64_t totalCents = 0;
        for (const BillingReceiptRow& item : group.items) {
            const BillingBillItem& line = *item.line;
            // The discount is worked out on quantity times rate, while the net below subtracts it
            // from the rounded share of the running gross.
            const double discount = BillingDiscountMath::line(
                line.lineDiscountType, line.quantity * line.rate, line.lineDiscountValue);
            const double net = r2(*item.amount - discount);
            BillingReceiptRow itemRow = item;
            // Counts on across categories in the grouped order, so numbers follow the printed
            // sequence and not the bill's; the other rows keep 0.
            itemRow.itemNumber = ++itemNumber;
            rows.push_back(std::move(itemRow));
            // An item of 200 with a discount of 20 gives three rows: 200, -20 and a net of 180.
            // Without a discount the item row stands alone.
            if (discount > 0) {
                std::string text = "Item discount";
                if (line.lineDiscountType == "percent") {
                    text += " (" + fixed(line.lineDiscountValue, 2) + "%)";
                }
                rows.push_back({BillingReceiptRowKind::discount, text, -discount, std::nullopt, 0});
                rows.push_back({BillingReceiptRowKind::itemNet, "Item net", net, std::nullopt, 0});
                discounted = true;
            }
            // Adds the rounded nets in cents, so the subtotal matches the figures printed above
            // it. The sum is formed in doubles and saturated to avoid integer overflow.
            totalCents = saturatingToInt64(static_cast<double>(totalCents) +
                                           static_cast<double>(centsOf(net)));
        }
        rows.push_back({BillingReceiptRowKind::categoryTotal,
                        group.displayName + " subtotal" + (discounted ? " (net)" : ""),
                        static_cast<double>(totalCents) / 100.0, std::nullopt, 0});
    }
    return rows;
}

std::vector<std::string> BillingReceiptSections::wrap(std::string_view text, int width) {
    // A width of 0 would let the cutting loop below remove nothing from a word and never end.
    if (width < 1) {
        throw std::invalid_argument("width must be at least 1");
    }
    std::vector<std::string> lines;
    std::string current;
    for (std::string word : splitWhiteSpace(text)) {
        // The 1 is the blank between the words. An overlong word also fails this test, so the text
        // before it is flushed first and the order is kept.
        if (!current.empty() && width < rt::length(current) + rt::length(word) + 1) {
            lines.push_back(current);
            current.clear();
        }
        // Cuts a word longer than a line: at width 5, "abcdefg" gives "abcde", and "fg" starts the
        // next line, where further words may join it.
        while (rt::length(word) > width) {
            lines.push_back(rt::first(word, width));
            word = substrCodePoints(word, static_cast<std::size_t>(width));
        }
        if (!word.empty()) {
            current += current.empty() ? word : " " + word;
        }
    }
    if (!current.empty()) {
        lines.push_back(current);
    }
    return lines;
}

std::vector<std::string> BillingReceiptSections::textLines(const BillingReceiptRow& row,
                                                           int width) {
    if (!row.amount) {
        return wrap(row.text, width);
    }
    const std::string amount = money(*row.amount);
    const int textLength = rt::length(row.text);
    // Needs at least one blank between text and amount. At width 32, a text of 16 and an amount of
    // 6 characters fit, and the amount is padded to the remaining 16 so that it ends at the right
    // edge.
    if (width >= textLength + rt::length(amount) + 1) {
        return {row.text + rt::padLeft(amount, width - textLength)};
    }
    std::vector<std::string> lines = wrap(row.text, width);
    // The amount gets lines of its own below the text, right-aligned; it has no blanks, so one
    // wider than the paper is cut rather than lost.
    for (const std::string& part : wrap(amount, width)) {
        lines.push_back(rt::padLeft(part, width));
    }
    return lines;
}

std::string BillingReceiptSections::money(double value) {
    return fixed(value, 2);
}

}  // namespace lumbrisk

/*
 * Turns a bill line or a panel's counts into the finished strings a list of lines shows, leaving
 * no formatting to the drawing code. The functions keep no state, so the same line gives the same
 * text each time. A tile's text takes its print status from the same pending quantities that
 * decide its pending flag, which keeps wording and colour in step. Screen order deals in draft
 * indexes only, so a tile shown first still refers to its real place in the draft.
 */
#include "billing/core/bill_line_tiles.h"

#include "billing/core/checkout_bar_model.h"
#include "core/number_text.h"
#include "dashboard/core/dashboard_formats.h"
#include "rules/stock_quantity_formatter.h"

namespace lumbrisk {

BillLineTileText BillLineTiles::tileText(const BillItem& line, bool transfer, bool withDiscount) {
    BillLineTileText text;
    const std::string quantity = formatStockQty(static_cast<double>(line.quantity()));
    text.name = line.productName();
    if (transfer) {
        text.detail = "Transfer Qty " + quantity;
        text.amount = "Qty " + quantity;
    } else {
        // The rate is shown before the line discount and the amount after it: 2 at 45.00 with
        // 10.00 off reads "Qty 2 x Rs 45.00" beside "Rs 80.00".
        text.detail = "Qty " + quantity + " x Rs " + fixed(line.rate(), 2);
        text.amount = "Rs " + fixed(line.netTotal(), 2);
    }
    if (line.quantityChanges().size() >= 2) {
        text.quantityExpression =
            DashboardFormats::_formatQuantityExpression(line.quantityChanges(), line.quantity());
    }
    // The label doubles as the caption of the discount action, so it stays plain "Discount" when
    // nothing is taken off.
    if (withDiscount) {
        const double discount = line.lineDiscountAmount();
        // U+2212 MINUS SIGN, not a hyphen.
        text.discountLabel = discount > 0 ? "Discount \u2212" + fixed(discount, 2) : "Discount";
    }
    text.printStatus = printStatus(line);
    text.printPending = line.kotPendingQuantity() >= 1 || line.tokenPendingQuantity() >= 1;
    return text;
}

std::string BillLineTiles::printStatus(const BillItem& line) {
    std::string out;
    if (line.kotEnabled()) {
        const std::int64_t pending = line.kotPendingQuantity();
        out = pending < 1 ? "KOT printed" : "KOT pending " + std::to_string(pending);
    }
    if (line.tokenEnabled()) {
        const std::int64_t pending = line.tokenPendingQuantity();
        // The separator goes in only after a KOT part, so a token-only line doesn't start with " |
        // ".
        if (!out.empty()) {
            out += " | ";
        }
        out += pending < 1 ? "Token printed" : "Token pending " + std::to_string(pending);
    }
    return out;
}

CurrentBillHeader BillLineTiles::header(const std::string& slotLabel, std::int64_t lineCount,
                                        std::int64_t quantity, double total, bool transfer,
                                        bool purchase) {
    CurrentBillHeader header;
    const char* title = purchase   ? "Purchase Table"
                        : transfer ? "Current Transfer"
                                   : "Current Bill";
    header.title = std::string(title) + " - " + slotLabel;
    header.subtitle = std::to_string(lineCount) + " lines - " + std::to_string(quantity) + " qty";
    header.pill = transfer ? CheckoutBarModel::itemsText(quantity) : "Rs " + wholeNumberText(total);
    header.showColumnHeader = lineCount > 0;
    return header;
}

std::string BillLineTiles::emptyBillText(const std::string& slotTerm) {
    return "No items in this " + slotTerm + " yet. Choose a " + slotTerm +
           " above, then add products here.";
}

std::string BillLineTiles::lastAddedBanner(const BillItem& line) {
    return "Last added: " + line.productName() +
           " \u2022 Qty in bill: " + std::to_string(line.quantity());
}

std::vector<std::size_t> BillLineTiles::screenOrder(std::size_t lineCount,
                                                    std::optional<std::size_t> recentIndex) {
    std::vector<std::size_t> order;
    order.reserve(lineCount);
    // An index left over from a removed line can be past the end; it is then ignored and plain
    // draft order results.
    const bool recent = recentIndex && *recentIndex < lineCount;
    if (recent) {
        order.push_back(*recentIndex);
    }
    for (std::size_t i = 0; i < lineCount; ++i) {
        // Skips the line already put first, so each index appears once: 4 lines with recent index
        // 2 give 2, 0, 1, 3.
        if (!recent || i != *recentIndex) {
            order.push_back(i);
        }
    }
    return order;
}

}  // namespace lumbrisk

#pragma once

#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/timestamp.h"
#include "printing/core/billing_print_profile.h"
#include "printing/core/print_line.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_sales_return.h"

namespace lumbrisk {

// The layout primitives that every line-based document shares: line width,
// fitting and wrapping of text, two-column lines, fixed-width tables, the
// bill item lines, number and date texts, the store label, the header and
// footer blocks and the payment and settlement texts. All widths are counts
// of characters (code points); all functions are pure.
class ReceiptLayout {
public:
    // One column of a fixed-width table. A flexible column takes whatever
    // width the other columns leave.
    struct ReceiptColumn {
        std::string label;
        int width = 0;
        bool rightAligned = false;
        bool flexible = false;

        bool operator==(const ReceiptColumn&) const = default;
    };

    static constexpr std::string_view kPoweredBy = "Powered by Lumbrisk | Android + PC";

    // Characters per line: the profile's line width clamped to 24..64; 32 on
    // 58 mm and 42 on 80 mm when it is below 1 or there is no profile.
    static int _billingLineWidth(const BillingPrintProfile* profile);

    static std::string _separatorLine(int width);

    // White space made single and trimmed; a longer text is cut to width - 1
    // characters so the last column stays blank (to width when width <= 1).
    static std::string _fitReceiptText(std::string_view text, int width);

    static PrintLine _receiptTextLine(std::string text, int align = 0, int linefeed = 1,
                                      int weight = 0);

    // Label at the left and value at the right, at least one blank between.
    static std::string _twoColumnReceiptLine(std::string_view label, std::string_view value,
                                             int width);

    // Greedy word wrap that never splits a word: a word longer than width
    // stays one line of its own.
    static std::vector<std::string> _compactProfileLines(std::string_view text, int width);

    // The wrapped text as at most maxLines fitted lines; only the last one
    // kept carries `linefeed`.
    static std::vector<PrintLine> _wrappedReceiptTextLines(std::string_view text, int maxLines,
                                                           int width, int align = 0,
                                                           int linefeed = 1, int weight = 0);

    // Exactly width characters: a longer text keeps its last characters when
    // right-aligned, its first otherwise, then it is padded.
    static std::string _fitReceiptColumn(std::string_view text, int width, bool rightAligned);
    static std::string _receiptTableLine(const std::vector<std::string>& values,
                                         const std::vector<int>& widths,
                                         const std::set<int>& rightAlignedIndexes);
    // One table row whose column wrapIndex wraps over at most maxLines rows.
    static std::vector<std::string> _receiptTableWrappedRows(
        int maxLines, const std::set<int>& rightAlignedIndexes,
        const std::vector<std::string>& values, const std::vector<int>& widths, int wrapIndex);

    // The bill item table: "#", "Item", "Qty", "Rate", "Total" as switched on.
    static std::vector<ReceiptColumn> _billTableColumns(const BillingPrintProfile& profile);
    static std::vector<int> _billTableWidthsForProfile(int width,
                                                       const BillingPrintProfile& profile);
    static std::set<int> _billTableRightAligned(const BillingPrintProfile& profile);
    static std::vector<std::string> _billTableHeaderValues(const BillingPrintProfile& profile);
    static std::vector<std::string> _billItemTableValues(const BillingBillItem& item, int index,
                                                         const BillingPrintProfile& profile);

    static std::string _printItemName(std::string_view name, const BillingPrintProfile& profile);
    // Bold wrapped name, then the quantity, rate and amount right-aligned.
    static std::vector<PrintLine> _classicBillItemLines(const BillingBillItem& item, int index,
                                                        const BillingPrintProfile& profile,
                                                        int width);
    // Category, HSN and tax rate on one line; only in the detailed style.
    static std::vector<PrintLine> _detailedBillItemLines(const BillingBillItem& item,
                                                         const BillingPrintProfile& profile,
                                                         int width);
    static std::string _taxRateLabel(std::string_view taxCategory, double taxRate, double cessRate);

    // No decimals for a whole number, else exactly two (12, 12.50).
    static std::string _compactMoney(double value);
    static std::string _formatBillingQuantity(double value) { return _compactMoney(value); }

    // DD/MM/YYYY and HH:MM:SS of the time as stored.
    static std::string _formatReceiptDate(const Timestamp& time);
    static std::string _formatReceiptTime(const Timestamp& time);

    // "* M A I N   R O A D *"; a blank name is "STORE".
    static std::string _formatStoreLabel(std::string_view name);

    static std::string _paymentStatusForPrint(const BillingBill& bill);
    static std::string _salesReturnStatusForPrint(const BillingSalesReturn& salesReturn);

    // The business header block, every line centred.
    static std::vector<PrintLine> _buildBillingHeaderLines(const BillingPrintProfile& profile,
                                                           std::string_view storeLabel,
                                                           bool largeStoreLabel = false);
    // The footer text (the profile's, else defaultText), then the brand line.
    static std::vector<PrintLine> _billingFooterLines(std::string_view defaultText, bool is58mm,
                                                      int lastLinefeed,
                                                      const BillingPrintProfile& profile,
                                                      int width);
};

// Moves `more` to the end of `lines`, in order.
inline void appendPrintLines(std::vector<PrintLine>& lines, std::vector<PrintLine> more) {
    lines.insert(lines.end(), std::make_move_iterator(more.begin()),
                 std::make_move_iterator(more.end()));
}

}  // namespace lumbrisk

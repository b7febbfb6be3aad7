#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"
#include "printing/core/billing_print_rows.h"

namespace lumbrisk {

// Placeholder key to text, in replacement order: a value that names a later
// key is expanded again by that later entry.
using DesignTokens = std::vector<std::pair<std::string, std::string>>;

// One table row: column key to cell text. A receipt text row of a bill holds
// exactly "__receiptText" and "__receiptBold" ("true" or "false").
using DesignRow = std::vector<std::pair<std::string, std::string>>;

// One line of a token as the token documents print it.
struct DesignTokenLine {
    std::string name;
    std::int64_t quantity = 0;
    double price = 0;  // the line's amount

    bool operator==(const DesignTokenLine&) const = default;
};

// Fills a receipt design template with one document's values: placeholders
// replaced, tables drawn as positioned text cells, bill rows repeated, and
// every element below a grown table moved down so nothing overlaps. The
// result is the design document the page host draws: two-space indented JSON
// with "pageWidth", "pageHeight" and "elements". Pure functions: no settings,
// no state, and no failure of their own (an unreadable template is the
// built-in bill template, as decoding gives it).
class BillingDesignerDocumentBuilder {
public:
    static constexpr const char* kTextColor = "#111820";
    static constexpr const char* kScanToPay = "Scan to pay";
    static constexpr const char* kStockFooter = "Powered by Lumbrisk";

    // Bills and estimates: "itemsTable" elements and the "billItemsArea" with
    // its "billItems" repeat elements take the rows; a QR payload on a
    // template without a "qrcode" element adds a centred QR block at the end.
    static std::string buildBillJson(const DesignTokens& tokens, const std::vector<DesignRow>& rows,
                                     const std::optional<std::string>& qrPayload,
                                     std::string_view templateJson);

    // Elements whose id is in `hiddenElementIds` are left out and do not
    // grow; the space they had stays empty.
    static std::string buildSalesReturnJson(const std::vector<DesignRow>& exchangeRows,
                                            const std::vector<DesignRow>& returnRows,
                                            std::string_view templateJson,
                                            const DesignTokens& tokens,
                                            const std::set<std::string>& hiddenElementIds = {});
    static std::string buildKotJson(const std::vector<DesignRow>& rows,
                                    std::string_view templateJson, const DesignTokens& tokens);
    static std::string buildGtcJson(const std::vector<BillingGtcStockPrintRow>& rows,
                                    std::string_view templateJson, const DesignTokens& tokens);
    // Every line given is listed, cancelled or not.
    static std::string buildTokenReceiptJson(const std::vector<DesignTokenLine>& lines,
                                             std::string_view templateJson,
                                             const DesignTokens& tokens);
    // Items listed by name ignoring letter case; names equal but for case in
    // code-unit order.
    static std::string buildTokenSummaryJson(const std::map<std::string, std::int64_t>& counts,
                                             std::string_view templateJson,
                                             const DesignTokens& tokens);
    // The stock table follows its rows (a table with native rows also
    // shrinks, and gets a rule under every row), the elements meant for below
    // it are pushed there, and the page ends with the brand footer.
    static std::string buildStockReportJson(const std::vector<BillingStockPrintRow>& rows,
                                            std::string_view templateJson,
                                            const DesignTokens& tokens);

    // Value formats of design documents. Money always has two decimals
    // (85.00); the compact form drops them for whole values (120, 120.50).
    static std::string _designMoney(double value);
    static std::string _designCompact(double value);

    // Shared machinery, public for the tests.

    // Copies of `elements` with y moved by the overflows of the elements whose
    // template bottom is at or above their top.
    static Json _applyDynamicLayoutOffsets(const Json& elements,
                                           const std::function<double(const Json&)>& overflow);
    // max(0, rowHeight x (rows + 1) - h).
    static double _tableOverflow(const Json& element, std::size_t rowCount);

    struct TableCell {
        std::string key;
        std::string label;
        std::string align;
        double x = 0;
        double w = 0;
    };
    static std::vector<TableCell> _tableCellsForElement(const Json& element);

    using AddText = std::function<void(
        double x, double y, double w, double h, const std::string& text, double fontSize,
        const std::string& align, bool bold, const std::string& color)>;
    // Draws the header and the rows as text cells; answers the bottom of the
    // last row.
    static double _renderConfiguredTable(const AddText& addText, const Json& element,
                                         const std::vector<DesignRow>& rows,
                                         bool receiptSections = false);

    static std::string _encodeDocument(Json elements, double pageHeight, double pageWidth);
};

}  // namespace lumbrisk

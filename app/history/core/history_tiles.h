#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/records/billing_bill.h"
#include "store/records/billing_party.h"
#include "store/records/billing_sales_return.h"
#include "store/records/billing_stock_records.h"

namespace lumbrisk {

// The colours that mark the kind of a history entry (0xRRGGBB).
struct HistoryColours {
    static constexpr std::uint32_t credit = 0xC45A1D;
    static constexpr std::uint32_t bill = 0x0F7B5F;
    static constexpr std::uint32_t gtc = 0x5E35B1;
    static constexpr std::uint32_t collection = 0x0B7A6F;
    static constexpr std::uint32_t returnRed = 0xD8452F;
    static constexpr std::uint32_t exchangeGreen = 0x0F7B5F;
    static constexpr std::uint32_t creditLight = 0xFFF4DF;
    static constexpr std::uint32_t creditDark = 0x261A09;
    static constexpr std::uint32_t gtcLight = 0xF1ECFA;
    static constexpr std::uint32_t gtcDark = 0x1E1530;
    static constexpr std::uint32_t exchangeBackground = 0x102629;
    static constexpr std::uint32_t returnBackground = 0x2A1010;
};

// What one history tile shows. `background` is a fixed colour, or nothing
// for the dashboard's surface colour; `lightBackground` / `darkBackground`
// pick by the appearance where the kind has both.
struct HistoryTileTexts {
    enum class Background { surface, credit, gtc, exchange, plainReturn };

    std::string icon;
    std::string title;
    std::string pill;
    std::uint32_t pillColour = 0;
    std::string subtitle;
    // A further line: the transfer's preview, the collection's note or the
    // return's line summary; empty when none.
    std::string extra;
    std::string amount;
    std::uint32_t amountColour = 0;
    // White title and amount on a dark background (sales return tiles);
    // nothing for the usual text colours.
    bool onDark = false;
    Background background = Background::surface;
};

// Tooltips of a bill tile's five action buttons, in their order.
struct BillTileActions {
    static constexpr const char* reprint = "Reprint bill";
    static constexpr const char* exportPdf = "Export bill PDF";
    static constexpr const char* returnItems = "Return items";
    static constexpr const char* exchangeItems = "Exchange items";
    static constexpr const char* swapPayment = "Swap payment type";
};

// One line of a details dialog. A row shows `left` and, at the right,
// `right`; `sub` is a smaller second line under `left`.
struct HistoryDetailLine {
    enum class Kind {
        text,     // a plain line
        strong,   // a bold line
        heading,  // a bold section heading
        row,      // left, right at the right, optional sub
        amount,   // an amount line: label and money, "-" in front for a deduction
        total,    // large, right-aligned
        divider,
    };

    Kind kind = Kind::text;
    std::string left;
    std::string right;
    std::string sub;
    std::optional<std::uint32_t> colour;  // of `right` for a row, of the text otherwise

    bool operator==(const HistoryDetailLine&) const = default;
};

struct HistoryDetails {
    std::string name;  // object name of the dialog
    std::string title;
    std::vector<HistoryDetailLine> lines;
    // The bill's Share button; empty for the other dialogs.
    std::string shareText;
    std::string shareSubject;
};

// Tiles and details of the merged history. Also used by the Logs page for
// its sales return and swap logs.
class HistoryTiles {
public:
    // A bill: `due` is its outstanding after every return of it.
    static HistoryTileTexts billTile(const BillingBill& bill, const std::string& slotLabel,
                                     double due);
    static HistoryTileTexts gtcTile(const BillingGtcTransfer& transfer);
    static HistoryTileTexts collectionTile(const BillingCollection& collection);
    static HistoryTileTexts salesReturnTile(const BillingSalesReturn& record);

    // A dialog opened without a due shows the bill's due without returns.
    static HistoryDetails billDetails(const BillingBill& bill, const std::string& slotLabel,
                                      std::optional<double> due);
    static HistoryDetails gtcDetails(const BillingGtcTransfer& transfer);
    static HistoryDetails collectionDetails(const BillingCollection& collection);
    static HistoryDetails salesReturnDetails(const BillingSalesReturn& record);

    // "05 Mar 2026 14:07 | Cash -> UPI"
    static std::string swapLogLine(const BillingPaymentSwapLog& log);

    // Sales return terms.
    static double exchangeDifference(const BillingSalesReturn& record);
    static std::string shortId(const std::string& id);
    static std::string lineSummary(const BillingSalesReturn& record);
    static std::string signedAmount(const BillingSalesReturn& record);
    static double lineAmount(double quantity, double rate, std::optional<double> allocatedGross);
};

}  // namespace lumbrisk

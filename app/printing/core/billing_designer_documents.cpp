/*
 * Gathers the text for bills, sales returns, kitchen tickets, godown transfer slips, token
 * receipts, token summaries and stock reports, and passes it to the document builder with a design
 * template. Each build method first fills a token list (placeholder key to text), then makes table
 * rows or passes on the ones it was given, and returns the builder's JSON string unchanged. Token
 * keys and row keys are the contract with the templates: renaming one here leaves a template that
 * uses the old name without its value. Nothing is kept between calls apart from constant id sets.
 */
#include "printing/core/billing_designer_documents.h"

#include <cmath>

#include "core/money.h"
#include "core/text.h"
#include "printing/core/billing_receipt_sections.h"
#include "printing/core/custom_receipt_template.h"
#include "printing/core/receipt_layout.h"

namespace lumbrisk {
namespace {

using Builder = BillingDesignerDocumentBuilder;
using L = ReceiptLayout;

std::string compact(double value) {
    return Builder::_designCompact(value);
}

// A shop name of nothing but spaces counts as missing, so the store label takes its place.
std::string shopName(const BillingPrintProfile& profile, std::string_view storeLabel) {
    const std::string name = trim(profile.shopName);
    return name.empty() ? std::string(storeLabel) : name;
}

// The allocated amount wins whenever it is present, even at 0; quantity times rate is only the
// fallback. For example, 3 at 33.33 gives 99.99, but with an allocated 100 the line shows 100.
double grossOf(const BillingBillItem& line) {
    return line.allocatedGrossAmount ? *line.allocatedGrossAmount : line.quantity * line.rate;
}
// The same rule for return lines. The overload lets returnRow serve both line types, so both
// tables of a return show amounts alike.
double grossOf(const BillingSalesReturnItem& line) {
    return line.allocatedGrossAmount ? *line.allocatedGrossAmount : line.quantity * line.rate;
}

// Serves returned items and exchange items, so Line must offer productName, quantity and rate and
// have a grossOf overload.
template <typename Line>
DesignRow returnRow(const Line& line) {
    return {{"item", line.productName},
            {"qty", compact(line.quantity)},
            {"rate", compact(line.rate)},
            {"line_total", compact(grossOf(line))}};
}

}  // namespace

// The set is built once and lives until the program ends, so callers may keep the reference. A
// template whose exchange elements have other ids keeps them on a plain return.
const std::set<std::string>& BillingDesignerDocuments::exchangeBlockIds() {
    static const std::set<std::string> ids = {"line_exchange", "exchange_label", "exchange_items",
                                              "exchange_total", "difference"};
    return ids;
}

DesignTokens BillingDesignerDocuments::_billTokens(const BillingBill& bill,
                                                   const BillingPrintProfile& profile,
                                                   const std::optional<std::string>& qrData,
                                                   std::string_view slotLabel,
                                                   std::string_view storeLabel,
                                                   std::string_view title) {
    DesignTokens tokens =
        CustomReceiptTemplate::_customBillTokens(bill, profile, slotLabel, storeLabel, title);
    // A missing payload becomes empty text instead of leaving the key out, so the placeholder
    // still has an entry to replace it. Since the entry stands last in the replacement order, a
    // qr_data placeholder inside an earlier value is expanded as well.
    tokens.emplace_back("qr_data", qrData ? trim(*qrData) : std::string());
    return tokens;
}

// Turns the bill's sections into two shapes of row: an item row with the item's tokens, or a text
// row with exactly the two receipt keys. The order is that of the sections, not of the bill's own
// lines.
std::vector<DesignRow> BillingDesignerDocuments::_billRows(const BillingBill& bill,
                                                           const BillingPrintProfile& profile) {
    std::vector<DesignRow> rows;
    for (const BillingReceiptRow& row : BillingReceiptSections::build(bill)) {
        if (row.line) {
            // The line's share after the sections' rounding, numbered in
            // section order.
            BillingBillItem copy = *row.line;
            // The section's amount is written to a copy, so the line that the row refers to keeps
            // its own value.
            copy.allocatedGrossAmount = row.amount;
            // Item numbers start at 1 and the call takes the number less one, so item 1 is passed
            // as 0.
            rows.push_back(
                CustomReceiptTemplate::_customBillItemTokens(copy, row.itemNumber - 1, profile));
            continue;
        }
        std::string text = row.text;
        // A text row may come without an amount and then prints its text alone. With one, two
        // spaces and a two-decimal amount follow: "Snacks" with 85 becomes "Snacks  85.00".
        if (row.amount) {
            text += "  " + Builder::_designMoney(*row.amount);
        }
        // Category headings and category totals are bold; every other kind of text row is plain.
        const bool bold = row.kind == BillingReceiptRowKind::category ||
                          row.kind == BillingReceiptRowKind::categoryTotal;
        rows.push_back(
            {{"__receiptText", std::move(text)}, {"__receiptBold", bold ? "true" : "false"}});
    }
    return rows;
}

std::string BillingDesignerDocuments::_buildDesignerBillingReceiptJson(
    const BillingBill& bill, const BillingPrintProfile& profile,
    const std::optional<std::string>& qrData, std::string_view slotLabel,
    std::string_view storeLabel, std::string_view templateJson, std::string_view title) {
    // The QR payload goes in twice: trimmed as a token for templates that name it, and as received
    // for the builder, which adds its own QR block when the template has no such element.
    return Builder::buildBillJson(_billTokens(bill, profile, qrData, slotLabel, storeLabel, title),
                                  _billRows(bill, profile), qrData, templateJson);
}

std::string BillingDesignerDocuments::_buildDesignerSalesReturnJson(
    const BillingPrintProfile& profile, const BillingSalesReturn& salesReturn,
    std::string_view storeLabel) {
    // Rounded before it is compared with zero, so the "EVEN" test and the printed amount rest on
    // the same value.
    const double difference = r2(salesReturn.netExchangeDifference());
    const std::string footer = trim(profile.footerText);
    // The difference loses its sign here: 40 and -40 both print as 40, and 0 prints as EVEN. A
    // blank footer becomes "Thank you", while the kitchen and token documents leave theirs empty.
    const DesignTokens tokens = {
        {"shop_name", shopName(profile, storeLabel)},
        {"address", trim(profile.address)},
        {"mobile", trim(profile.mobile)},
        {"title", salesReturn.isExchange() ? "SALES EXCHANGE" : "SALES RETURN"},
        {"return_id", toUpper(substrCodePoints(salesReturn.id, 0, 8))},
        {"bill_no", std::to_string(salesReturn.originalBillNumber)},
        {"date", L::_formatReceiptDate(salesReturn.date)},
        {"time", L::_formatReceiptTime(salesReturn.date)},
        {"party", salesReturn.partyName ? trim(*salesReturn.partyName) : std::string()},
        {"return_total", compact(salesReturn.total)},
        {"exchange_total", compact(salesReturn.exchangeTotal)},
        {"difference_label", difference == 0 ? std::string("EVEN") : compact(std::abs(difference))},
        {"payment_status", L::_salesReturnStatusForPrint(salesReturn)},
        {"footer", footer.empty() ? std::string("Thank you") : footer},
    };
    std::vector<DesignRow> returnRows;
    for (const BillingSalesReturnItem& line : salesReturn.items) {
        returnRows.push_back(returnRow(line));
    }
    std::vector<DesignRow> exchangeRows;
    for (const BillingBillItem& line : salesReturn.exchangeItems) {
        exchangeRows.push_back(returnRow(line));
    }
    // A named empty set gives both branches of the choice below the same type, so a reference is
    // passed and no set is copied.
    static const std::set<std::string> none;
    // Exchange rows come before return rows. Both arguments have the same type, so the compiler
    // would not notice a swap.
    return Builder::buildSalesReturnJson(exchangeRows, returnRows, profile.salesReturnTemplateJson,
                                         tokens,
                                         salesReturn.isExchange() ? none : exchangeBlockIds());
}

std::string BillingDesignerDocuments::_buildDesignerKotJson(
    const std::vector<BillingBillItem>& lines, const BillingPrintProfile& profile,
    const Timestamp& time, std::string_view slot, std::string_view storeLabel,
    std::string_view title) {
    const DesignTokens tokens = {
        {"shop_name", shopName(profile, storeLabel)},
        {"title", std::string(title)},
        {"slot", std::string(slot)},
        {"date", L::_formatReceiptDate(time)},
        {"time", L::_formatReceiptTime(time)},
        {"footer", trim(profile.footerText)},
    };
    std::vector<DesignRow> rows;
    // Kitchen rows hold a name and a quantity only; no rate or amount reaches this document.
    for (const BillingBillItem& line : lines) {
        const std::string name = trim(line.productName);
        rows.push_back({{"item", profile.uppercaseItemNames ? toUpper(name) : name},
                        {"qty", compact(line.quantity)}});
    }
    return Builder::buildKotJson(rows, profile.kotTemplateJson, tokens);
}

std::string BillingDesignerDocuments::_buildDesignerGtcJson(
    std::string_view footer, const BillingPrintProfile& profile,
    const std::vector<BillingGtcStockPrintRow>& rows, std::string_view storeLabel,
    std::string_view title, const BillingGtcTransfer& transfer) {
    // The total comes from the transfer itself, not from the rows, and the footer is the caller's
    // text, not the profile's.
    const DesignTokens tokens = {
        {"shop_name", shopName(profile, storeLabel)},
        {"title", std::string(title)},
        {"gtc_id", transfer.id},
        {"date", L::_formatReceiptDate(transfer.date)},
        {"time", L::_formatReceiptTime(transfer.date)},
        {"total_out", compact(transfer.totalQuantity())},
        {"footer", std::string(footer)},
    };
    return Builder::buildGtcJson(rows, profile.gtcTemplateJson, tokens);
}

std::string BillingDesignerDocuments::_buildDesignerTokenReceiptJson(
    const std::vector<DesignTokenLine>& lines, const BillingPrintProfile& profile,
    const Timestamp& time, const std::optional<std::string>& qrData, std::string_view storeLabel,
    std::string_view tokenId) {
    // The price of a token line is already the amount for the whole line, so it is added without
    // the quantity: lines of 40 and 60 total 100, whatever their quantities.
    double total = 0;
    for (const DesignTokenLine& line : lines) {
        total += line.price;
    }
    const DesignTokens tokens = {
        {"shop_name", shopName(profile, storeLabel)},
        {"date", L::_formatReceiptDate(time)},
        {"time", L::_formatReceiptTime(time)},
        {"token_id", std::string(tokenId)},
        {"qr_data", qrData ? trim(*qrData) : std::string()},
        {"total_amount", compact(total)},
        {"footer", trim(profile.footerText)},
    };
    return Builder::buildTokenReceiptJson(lines, profile.tokenReceiptTemplateJson, tokens);
}

std::string BillingDesignerDocuments::_buildDesignerTokenSummaryJson(
    const BillingPrintProfile& profile, const Timestamp& time, std::string_view storeLabel,
    const std::map<std::string, std::int64_t>& counts, std::string_view scopeLabel,
    double totalAmount, std::int64_t tokenCount) {
    // The token count and the total amount print as the caller gives them; neither is worked out
    // from the counts per item.
    const DesignTokens tokens = {
        {"shop_name", shopName(profile, storeLabel)}, {"summary_label", std::string(scopeLabel)},
        {"date", L::_formatReceiptDate(time)},        {"time", L::_formatReceiptTime(time)},
        {"token_count", std::to_string(tokenCount)},  {"total_amount", compact(totalAmount)},
        {"footer", trim(profile.footerText)},
    };
    return Builder::buildTokenSummaryJson(counts, profile.tokenSummaryTemplateJson, tokens);
}

std::string BillingDesignerDocuments::_buildDesignerStockReportJson(
    const BillingPrintProfile& profile, std::string_view rangeLabel,
    const std::vector<BillingStockPrintRow>& rows, std::string_view title,
    const Timestamp& printedAt) {
    // The item count is the number of rows, so an empty report shows 0. The footer is the fixed
    // brand text, and the profile's footer is not used.
    const DesignTokens tokens = {
        {"title", std::string(title)},
        {"range_label", std::string(rangeLabel)},
        {"item_count", std::to_string(rows.size())},
        {"printed_at", L::_formatReceiptDate(printedAt)},
        {"footer", Builder::kStockFooter},
    };
    return Builder::buildStockReportJson(rows, profile.stockReportTemplateJson(), tokens);
}

}  // namespace lumbrisk

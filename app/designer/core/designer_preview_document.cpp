/*
 * Fills a template with fixed sample data and returns the page to draw. The template is encoded to
 * text, given with values and rows to the builder for its mode, and the filled text is decoded
 * again into page size and elements. The mode picks both the builder and the rows, while most
 * values are the same for every mode. A second set of sample rows, in plain cell form, serves
 * tables that arrive unfilled. It repeats the builder rows by hand, so both have to be changed
 * together.
 */
#include "designer/core/designer_preview_document.h"

#include <cstdint>
#include <map>

#include "printing/core/billing_print_design_template.h"
#include "printing/core/billing_print_rows.h"

namespace lumbrisk {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The unit is blank and the last two fields are the same for every row. The keys are the names a
// template uses in braces, so renaming one here leaves its placeholder without a value.
DesignRow billRow(const char* serial, const char* item, const char* qty, const char* rate,
                  const char* total) {
    return {{"serial", serial},    {"item", item}, {"qty", qty},    {"rate", rate},
            {"line_total", total}, {"unit", ""},   {"hsn", "2208"}, {"tax_rate", "5%"}};
}

DesignRow amountRow(const char* item, const char* qty, const char* rate, const char* total) {
    return {{"item", item}, {"qty", qty}, {"rate", rate}, {"line_total", total}};
}

// Replaces the text of a key that is already listed and keeps its position. An unlisted key is
// ignored, so a new value has to be added to the list first.
void setValue(DesignTokens& tokens, std::string_view key, std::string value) {
    for (auto& [name, text] : tokens) {
        if (name == key) {
            text = std::move(value);
            return;
        }
    }
}

}  // namespace

DesignTokens DesignerPreview::_sampleValues(std::string_view previewMode) {
    DesignTokens values = {
        {"shop_name", "LUMBRISK STORE"},
        {"address", "12 Market Road, Sample City"},
        {"mobile", "9876543210"},
        {"title", "TAX INVOICE"},
        {"bill_no", "128"},
        {"slot", "S4"},
        {"date", "19/06/2026"},
        {"time", "10:42 PM"},
        {"party", "Walk-in Customer"},
        {"subtotal", "485.00"},
        {"discount", "15.00"},
        {"total_tax", "24.30"},
        {"total", "494.30"},
        {"payable", "494.30"},
        {"payment_status", "PAID"},
        {"footer", "Thank you"},
        {"range_label", "Today"},
        {"item_count", "3"},
        {"printed_at", "19/06/2026 10:42 PM"},
        {"return_id", "RET1024"},
        {"return_total", "85.00"},
        {"exchange_total", "120.00"},
        {"difference_label", "35.00"},
        {"gtc_id", "GTC-18"},
        {"total_out", "3"},
        {"token_id", "TK-204"},
        {"summary_label", "Counter Summary"},
        {"token_count", "11"},
        {"total_amount", "325.00"},
        {"qr_data", kSampleQrAddress},
    };
    // Only these two modes replace values; the others keep the list as written above.
    if (previewMode == "estimate") {
        setValue(values, "title", "ESTIMATE");
    } else if (previewMode == "stock") {
        setValue(values, "title", "STOCK REPORT");
        setValue(values, "footer", BillingDesignerDocumentBuilder::kStockFooter);
    }
    return values;
}

PreviewDocument DesignerPreview::_buildPreviewDocument(const Json& templateMap,
                                                       std::string_view mode) {
    using Builder = BillingDesignerDocumentBuilder;
    // The builders take the template as JSON text, so the edited object is encoded first. The
    // designer's own template is only read, and its placeholders stay in place.
    const std::string templateJson = BillingPrintDesignTemplate::encode(templateMap);
    const DesignTokens values = _sampleValues(mode);

    std::string filled;
    if (mode == "stock") {
        // In each row the last number is the first plus the second minus the third: 10 + 2 - 5 =
        // 7. Keep that when changing a row, so the sample adds up.
        const std::vector<BillingStockPrintRow> rows = {
            {"Sample Item 1", "pcs", "10", "2", "5", "7"},
            {"Sample Item 2", "pcs", "8", "1", "3", "6"},
            {"Sample Item 3", "pcs", "12", "4", "2", "14"},
        };
        filled = Builder::buildStockReportJson(rows, templateJson, values);
    } else if (mode == "salesReturn") {
        const std::vector<DesignRow> returnRows = {
            amountRow("Returned Item", "1", "85.00", "85.00"),
            amountRow("Damaged Item", "2", "40.00", "80.00"),
        };
        const std::vector<DesignRow> exchangeRows = {
            amountRow("Exchange Item", "1", "110.00", "110.00"),
            amountRow("New Item", "1", "120.00", "120.00"),
        };
        // The exchange rows come before the return rows. Both have the same type, so swapping them
        // would compile and fill each table with the other's items.
        filled = Builder::buildSalesReturnJson(exchangeRows, returnRows, templateJson, values);
    } else if (mode == "kot") {
        const std::vector<DesignRow> rows = {
            {{"item", "Sample Dish 1"}, {"qty", "2"}},
            {{"item", "Sample Dish 2"}, {"qty", "1"}},
            {{"item", "Sample Dish 3"}, {"qty", "4"}},
        };
        filled = Builder::buildKotJson(rows, templateJson, values);
    } else if (mode == "gtc") {
        // The last number is the first less the second: 10 - 2 = 8.
        const std::vector<BillingGtcStockPrintRow> rows = {
            {"Sample Item 1", "pcs", "10", "2", "8"},
            {"Sample Item 2", "pcs", "8", "1", "7"},
        };
        filled = Builder::buildGtcJson(rows, templateJson, values);
    } else if (mode == "tokenReceipt") {
        // The amount is that of the whole line, not of one piece: 240 stands for both pieces,
        // matching "240.00" in the cell rows further down.
        const std::vector<DesignTokenLine> lines = {
            {"Token Item 1", 2, 240},
            {"Token Item 2", 1, 85},
        };
        filled = Builder::buildTokenReceiptJson(lines, templateJson, values);
    } else if (mode == "tokenSummary") {
        // A map is walked in key order, so the order written here does not decide the order in
        // which the builder meets the items.
        const std::map<std::string, std::int64_t> counts = {
            {"Sample Item 1", 6},
            {"Sample Item 2", 3},
            {"Sample Item 3", 2},
        };
        filled = Builder::buildTokenSummaryJson(counts, templateJson, values);
    } else {
        // Bills, estimates and unknown modes all arrive here. Each line total is quantity times
        // rate, as in 4 x 40.00 = 160.00.
        const std::vector<DesignRow> rows = {
            billRow("1", "Sample Item 1", "2", "120.00", "240.00"),
            billRow("2", "Sample Item 2", "1", "85.00", "85.00"),
            billRow("3", "Sample Item 3", "4", "40.00", "160.00"),
        };
        filled = Builder::buildBillJson(values, rows, std::string(kSampleQrAddress), templateJson);
    }

    const Json page = BillingPrintDesignTemplate::decode(filled);
    PreviewDocument document;
    // The page is const, so reading a key cannot add it. The decoded result must therefore contain
    // both page sizes and the element list.
    document.pageWidth = page["pageWidth"].get<double>();
    document.pageHeight = page["pageHeight"].get<double>();
    for (const auto& element : page["elements"]) {
        document.elements.push_back(element);
    }
    return document;
}

// Cells are matched to columns by position alone, without keys, so their order and number must
// follow the table's default columns. The type has to be spelled exactly as in the template.
std::vector<std::vector<std::string>> DesignerPreview::_sampleRowsForTableType(
    std::string_view type) {
    if (type == "itemsTable") {
        return {{"Sample Item 1", "2", "120.00", "240.00"},
                {"Sample Item 2", "1", "85.00", "85.00"},
                {"Sample Item 3", "4", "40.00", "160.00"}};
    }
    if (type == "stockTable") {
        // The unit that the builder's stock rows carry after the name is left out here, and so it
        // is for the GTC table below.
        return {{"Sample Item 1", "10", "2", "5", "7"},
                {"Sample Item 2", "8", "1", "3", "6"},
                {"Sample Item 3", "12", "4", "2", "14"}};
    }
    if (type == "returnItemsTable") {
        return {{"Returned Item", "1", "85.00", "85.00"}, {"Damaged Item", "2", "40.00", "80.00"}};
    }
    if (type == "exchangeItemsTable") {
        return {{"Exchange Item", "1", "110.00", "110.00"}, {"New Item", "1", "120.00", "120.00"}};
    }
    if (type == "kotItemsTable") {
        return {{"Sample Dish 1", "2"}, {"Sample Dish 2", "1"}, {"Sample Dish 3", "4"}};
    }
    if (type == "gtcTable") {
        return {{"Sample Item 1", "10", "2", "8"}, {"Sample Item 2", "8", "1", "7"}};
    }
    if (type == "tokenItemsTable") {
        return {{"Token Item 1", "2", "240.00"}, {"Token Item 2", "1", "85.00"}};
    }
    if (type == "tokenSummaryTable") {
        return {{"Sample Item 1", "6"}, {"Sample Item 2", "3"}, {"Sample Item 3", "2"}};
    }
    // An empty list tells the caller that this type has no sample rows.
    return {};
}

}  // namespace lumbrisk

/*
 * Checks the step that turns a template into the document the designer previews.
 * _buildPreviewDocument fills the placeholders with sample values and lays out the mode's sample
 * rows as text elements, and the helpers here search the flat list that results. The mode argument
 * picks titles and rows, so one template can give different documents. The tests start from the
 * built-in templates, so a change to one of those can change what is expected here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "designer/core/designer_preview_document.h"
#include "printing/core/billing_print_design_template.h"

namespace lumbrisk {
namespace {

using Template = BillingPrintDesignTemplate;

// Collects only what ended up as plain text; an element that stayed a table is not seen here and
// has to be counted with countOfType.
std::vector<std::string> texts(const PreviewDocument& document) {
    std::vector<std::string> out;
    for (const auto& element : document.elements) {
        if (element["type"] == "text") {
            out.push_back(element["text"].get<std::string>());
        }
    }
    return out;
}

// The whole text has to match, so expected strings must repeat the exact spacing, such as the two
// spaces in "TOTAL  494.30".
bool hasText(const PreviewDocument& document, const std::string& text) {
    const auto all = texts(document);
    return std::find(all.begin(), all.end(), text) != all.end();
}

std::size_t countOfType(const PreviewDocument& document, const char* type) {
    std::size_t n = 0;
    for (const auto& element : document.elements) {
        n += element["type"] == type ? 1 : 0;
    }
    return n;
}

Json decoded(const std::string& json) {
    return Template::decode(json);
}

TEST(DesignerPreview, BillTitleFillsPerModeAndTheSampleRowsShow) {
    const Json bill = decoded(Template::defaultBillJsonForPaperSize("58mm"));
    const auto asBill = DesignerPreview::_buildPreviewDocument(bill, "bill");
    EXPECT_TRUE(hasText(asBill, "TAX INVOICE #128"));
    EXPECT_TRUE(hasText(asBill, "LUMBRISK STORE"));
    EXPECT_TRUE(hasText(asBill, "TOTAL  494.30"));
    EXPECT_TRUE(hasText(asBill, "Sample Item 3"));
    EXPECT_EQ(asBill.pageWidth, 384);
    EXPECT_GE(asBill.pageHeight, 320);
    // The same decoded template is used again with only the mode changed, so the title must come
    // from the mode and not from fixed text in the template.
    const auto asEstimate = DesignerPreview::_buildPreviewDocument(bill, "estimate");
    EXPECT_TRUE(hasText(asEstimate, "ESTIMATE #128"));
    EXPECT_FALSE(hasText(asEstimate, "TAX INVOICE #128"));
}

TEST(DesignerPreview, BillWithoutQrElementGetsTheScanToPayBlockOnlyThen) {
    const Json bill = decoded(Template::defaultBillJsonForPaperSize("58mm"));
    const auto withoutQr = DesignerPreview::_buildPreviewDocument(bill, "bill");
    // The built-in bill has no QR element, so the one counted here was added by the preview
    // together with its caption.
    EXPECT_EQ(countOfType(withoutQr, "qrcode"), 1u);
    EXPECT_TRUE(hasText(withoutQr, "Scan to pay"));
    for (const auto& element : withoutQr.elements) {
        if (element["type"] == "qrcode") {
            EXPECT_EQ(element["text"], DesignerPreview::kSampleQrAddress);
        }
    }
    Json withQr = bill;
    withQr["elements"].push_back(Template::newElement("qrcode"));
    const auto own = DesignerPreview::_buildPreviewDocument(withQr, "bill");
    // The count is still 1, but it is now the template's own element. If the block were added
    // regardless, there would be two codes.
    EXPECT_EQ(countOfType(own, "qrcode"), 1u);
    EXPECT_FALSE(hasText(own, "Scan to pay"));
}

TEST(DesignerPreview, StockFooterIsTheBrandWhateverTheTemplateSays) {
    Json stock = decoded(Template::defaultStockReportJsonForPaperSize("58mm"));
    for (auto& element : stock["elements"]) {
        if (element["id"] == "footer") {
            // Makes the template ask for the footer placeholder, so the brand line expected below
            // cannot come from text the template already held.
            element["text"] = "{footer}";
        }
    }
    const auto preview = DesignerPreview::_buildPreviewDocument(stock, "stock");
    EXPECT_TRUE(hasText(preview, "Powered by Lumbrisk"));
    EXPECT_FALSE(hasText(preview, "Thank you"));
    EXPECT_TRUE(hasText(preview, "STOCK REPORT"));
}

TEST(DesignerPreview, ForeignTablesStayTablesAndUnknownKeysStay) {
    Json bill = decoded(Template::defaultBillJsonForPaperSize("58mm"));
    // This table belongs to another kind of slip. It has to keep its type in the document and not
    // be turned into sample bill rows.
    bill["elements"].push_back(Template::newElement("kotItemsTable"));
    Json unknown = Template::newElement("text");
    unknown["text"] = "Hello {no_such_key} {shop_name}";
    bill["elements"].push_back(unknown);
    const auto preview = DesignerPreview::_buildPreviewDocument(bill, "bill");
    EXPECT_EQ(countOfType(preview, "kotItemsTable"), 1u);
    // One text shows both outcomes: a known key is replaced, and an unknown one stays with its
    // braces.
    EXPECT_TRUE(hasText(preview, "Hello {no_such_key} LUMBRISK STORE"));
}

TEST(DesignerPreview, EachKindFillsItsTitlesAndSampleRows) {
    struct Case {
        const char* mode;
        std::string templateJson;
        std::vector<std::string> expected;
    };
    // Each mode is paired with the template of its own kind. The sample totals agree with the
    // rows: the token summary counts 6, 3 and 2 give "Tokens: 11".
    const Case cases[] = {
        {"kot",
         Template::defaultKotJsonForPaperSize("80mm"),
         {"Sample Dish 1", "Sample Dish 2", "Sample Dish 3", "S4"}},
        {"gtc",
         Template::defaultGtcJsonForPaperSize("58mm"),
         {"SAMPLE ITEM 1", "SAMPLE ITEM 2", "GTC #GTC-18", "Total Out  3"}},
        {"salesReturn",
         Template::defaultSalesReturnJsonForPaperSize("58mm"),
         {"Returned Item", "Damaged Item", "Exchange Item", "New Item", "RET1024"}},
        {"tokenReceipt",
         Template::defaultTokenReceiptJsonForPaperSize("58mm"),
         {"Token Item 1", "Token Item 2", "TK-204", "TOTAL  325.00"}},
        {"tokenSummary",
         Template::defaultTokenSummaryJsonForPaperSize("58mm"),
         {"Sample Item 1", "6", "Sample Item 2", "3", "Sample Item 3", "2", "Counter Summary",
          "Tokens: 11"}},
        {"stock",
         Template::defaultStockReportJsonForPaperSize("80mm"),
         {"Today", "Items: 3", "Printed 19/06/2026 10:42 PM"}},
    };
    for (const auto& c : cases) {
        const auto preview =
            DesignerPreview::_buildPreviewDocument(decoded(c.templateJson), c.mode);
        for (const auto& text : c.expected) {
            EXPECT_TRUE(hasText(preview, text)) << c.mode << ": " << text;
        }
    }
    // Two transfer rows, not three.
    const auto gtc = DesignerPreview::_buildPreviewDocument(
        decoded(Template::defaultGtcJsonForPaperSize("58mm")), "gtc");
    EXPECT_FALSE(hasText(gtc, "SAMPLE ITEM 3"));
}

TEST(DesignerPreview, SampleRowsMatchEachTableKindsColumns) {
    const char* kinds[] = {"itemsTable",    "stockTable", "returnItemsTable", "exchangeItemsTable",
                           "kotItemsTable", "gtcTable",   "tokenItemsTable",  "tokenSummaryTable"};
    // Goes with kinds by position, so a new table kind needs an entry at the same place in both
    // arrays.
    const std::size_t rowCounts[] = {3, 3, 2, 2, 3, 2, 2, 3};
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        const auto rows = DesignerPreview::_sampleRowsForTableType(kinds[i]);
        ASSERT_EQ(rows.size(), rowCounts[i]) << kinds[i];
        const auto columns = Template::tableColumnsForElement(Template::newElement(kinds[i]));
        for (const auto& row : rows) {
            // Cells have no column key and belong to columns by position, so a row needs exactly
            // as many cells as newElement gives the table columns.
            EXPECT_EQ(row.size(), columns.size()) << kinds[i];
        }
    }
    EXPECT_EQ(DesignerPreview::_sampleRowsForTableType("tokenSummaryTable")[0],
              (std::vector<std::string>{"Sample Item 1", "6"}));
    // A type that is not a table gives no rows, which is a normal answer and not an error.
    EXPECT_TRUE(DesignerPreview::_sampleRowsForTableType("text").empty());
}

}  // namespace
}  // namespace lumbrisk

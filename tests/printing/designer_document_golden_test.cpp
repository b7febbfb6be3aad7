// Design documents of every kind against golden JSON files, plus the page
// geometry each case is about, checked on the decoded document. Run the test
// program with LUMBRISK_UPDATE_GOLDEN=1 to rewrite the files after a
// deliberate change, then review the diff.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/json.h"
#include "printing/core/billing_designer_document_builder.h"
#include "printing/core/billing_designer_documents.h"
#include "printing/core/billing_print_design_template.h"
#include "printing/receipt_test_support.h"
#include "support/golden_update.h"

namespace lumbrisk {
namespace {

using namespace receipt_test;
using DesignTemplate = BillingPrintDesignTemplate;
using D = BillingDesignerDocuments;
using B = BillingDesignerDocumentBuilder;

// Passed to the builders as a finished label, spaces and stars included, so its exact text becomes
// part of the golden files.
const std::string kDesignStoreLabel = "* R A V I   S T O R E S *";

// A paid bill of `count` lines in one category: with its category and
// subtotal rows the items table holds count + 2 rows.
BillingBill billOfLines(int count) {
    // Quantities cycle 1, 2, 3 and rates climb from 10, so lines differ from their neighbours: the
    // first four come to 1 x 10, 2 x 11, 3 x 12 and 1 x 13. The names are numbered, which keeps
    // two lines from being equal, and a count of 0 gives a bill with no lines at all.
    std::vector<BillingBillItem> lines;
    for (int i = 0; i < count; ++i) {
        lines.push_back(item("Item " + std::to_string(i + 1), "Snacks", 1 + i % 3, 10 + i));
    }
    return billOf(std::move(lines));
}

// Fills each template field with the built-in default for the paper, so the cases test the default
// designs as well as the builders. A change to a default template therefore shows up both in the
// golden files and in the fixed positions that the checks below compare with.
BillingPrintProfile paperProfile(const std::string& paper) {
    BillingPrintProfile profile;
    profile.paperSize = paper;
    profile.shopName = "Ravi Stores";
    profile.address = "12 Market Road, Pune";
    profile.mobile = "98765 43210";
    profile.footerText = "Visit again";
    profile.designerReceiptTemplateJson = DesignTemplate::defaultBillJsonForPaperSize(paper);
    profile.estimateReceiptTemplateJson = DesignTemplate::defaultEstimateJsonForPaperSize(paper);
    profile.salesReturnTemplateJson = DesignTemplate::defaultSalesReturnJsonForPaperSize(paper);
    profile.kotTemplateJson = DesignTemplate::defaultKotJsonForPaperSize(paper);
    profile.gtcTemplateJson = DesignTemplate::defaultGtcJsonForPaperSize(paper);
    profile.tokenReceiptTemplateJson = DesignTemplate::defaultTokenReceiptJsonForPaperSize(paper);
    profile.tokenSummaryTemplateJson = DesignTemplate::defaultTokenSummaryJsonForPaperSize(paper);
    profile.configuredStockReportTemplateJson =
        DesignTemplate::defaultStockReportJsonForPaperSize(paper);
    return profile;
}

// Builds one bill document with fixed surroundings, so that cases differ just in the bill, the
// paper, the QR payload and the template. Without a payload no QR code is asked for, which is not
// the same input as a payload of blanks; the cases below cover both.
std::string billDocument(const BillingBill& bill, const std::string& paper,
                         const std::optional<std::string>& qr = std::nullopt,
                         std::string templateJson = {}) {
    const BillingPrintProfile profile = paperProfile(paper);
    // An empty template stands for "use the profile's own": the profile then picks the template to
    // suit the bill. A test that passes its own JSON skips that choice, but still gets the shop
    // details of the profile.
    if (templateJson.empty()) {
        templateJson = profile.designerReceiptTemplateFor(bill);
    }
    return D::_buildDesignerBillingReceiptJson(bill, profile, qr, "Table 3", kDesignStoreLabel,
                                               templateJson, "Paid Bill");
}

// A template with a bill items area and two repeat elements, the second
// also showing the tax placeholder.
std::string itemsAreaTemplate() {
    // The area spans 60 to 104, so "head" lies above it and "total", at 110, below it: the first
    // has to stay and the second has to move when rows are added. Both repeat elements start at
    // the area's top and share a row, one on the left and one on the right. {tax} stands both
    // outside and inside the rows because its value depends on where it is used.
    return R"({"pageWidth":384,"pageHeight":400,"elements":[
        {"id":"head","type":"text","x":16,"y":16,"w":350,"h":24,"text":"{shop_name} tax {tax}"},
        {"id":"area","type":"billItemsArea","x":16,"y":60,"w":350,"h":44,"rowHeight":22},
        {"id":"name","type":"text","x":16,"y":60,"w":250,"h":22,"text":"{serial}. {qty} x {item}","repeatMode":"billItems","fontSize":10},
        {"id":"amount","type":"field","x":270,"y":60,"w":96,"h":22,"text":"{line_total} t{tax}","repeatMode":"billItems","fontSize":12,"align":"right"},
        {"id":"total","type":"text","x":16,"y":110,"w":350,"h":24,"text":"TOTAL {total}"}
    ]})";
}

// Builds a return whose totals agree with its lines. Return lines have quantity 1 and rates from 5
// upwards, so 12 of them total 5 + 6 + ... + 16 = 126; each exchange line is 2 x 27.5 = 55. Either
// count may be 0, which leaves that list empty and its total at its initial value.
BillingSalesReturn salesReturnOf(int returnLines, int exchangeLines) {
    BillingSalesReturn sale;
    sale.id = "1772699829120456";
    // A fixed local time: with the current time the golden text would differ on every run.
    sale.date = Timestamp::local(2026, 3, 7, 21, 5, 9);
    sale.originalBillNumber = 42;
    // The blanks around the name reach the builder untouched, so the golden files record how it
    // deals with them.
    sale.partyName = "  Ravi Kumar ";
    for (int i = 0; i < returnLines; ++i) {
        BillingSalesReturnItem line;
        line.productName = "Returned " + std::to_string(i + 1);
        line.quantity = 1;
        line.rate = 5 + i;
        sale.items.push_back(line);
        sale.total += line.rate;
    }
    for (int i = 0; i < exchangeLines; ++i) {
        sale.exchangeItems.push_back(item("Exchange " + std::to_string(i + 1), "General", 2, 27.5));
        sale.exchangeTotal += 55;
    }
    // Money comes in just when the exchange is worth more than the return. One line of each gives
    // 55 - 5 = 50; 12 return lines against one exchange line give 0, since 126 is more than 55.
    sale.cashReceived = sale.exchangeTotal > sale.total ? sale.exchangeTotal - sale.total : 0;
    return sale;
}

// The figures are handed over as ready text, so the report prints them without formatting numbers.
// They add up within a row: 10 + 5 - 3 = 12 in the first, and the first and last figures both rise
// by one from row to row.
std::vector<BillingStockPrintRow> stockRows(int count) {
    std::vector<BillingStockPrintRow> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back({"Product " + std::to_string(i + 1), "pcs", std::to_string(10 + i), "5", "3",
                        std::to_string(12 + i)});
    }
    return rows;
}

// The print time shared by the slips and reports, fixed for the same reason as the date of the
// sales return. The case lambdas read it when a test runs, after the constants of this file are
// initialised.
const Timestamp kPrintTime = Timestamp::local(2026, 3, 7, 21, 5, 9);

// One golden case. The test calls build once, decodes the text and hands the result to check, then
// compares the undecoded text with the golden file.
struct Case {
    // Serves as the golden file's base name and as the test's name suffix, so it must be unique
    // and made of letters, digits and underscores. Renaming a case means renaming its file too.
    std::string name;
    std::function<std::string()> build;
    // What the case is about, on the decoded document.
    std::function<void(const Json&)> check;

    // GoogleTest finds this overload when it prints a parameter; without it a failure would show
    // the raw bytes of the struct.
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

// The pointer leads into the document passed in and is valid just as long as that document.
// Elements without an id read as an empty one and are passed over; if an id occurs twice, the
// first in document order wins.
const Json* elementById(const Json& document, const std::string& id) {
    for (const Json& element : document["elements"]) {
        if (element.value("id", "") == id) {
            return &element;
        }
    }
    return nullptr;
}

// Compares the whole text, not a part of it, so a search for "X" does not find "X subtotal 23.00".
// The pointers lead into the document and keep its order; no match gives an empty list.
std::vector<const Json*> elementsWithText(const Json& document, const std::string& text) {
    std::vector<const Json*> found;
    for (const Json& element : document["elements"]) {
        if (element.value("text", "") == text) {
            found.push_back(&element);
        }
    }
    return found;
}

// A missing element gives -1, which matches none of the expected positions. The comparison then
// fails with a readable value instead of reading through a null pointer.
double yOf(const Json& document, const std::string& id) {
    const Json* element = elementById(document, id);
    return element != nullptr ? (*element)["y"].get<double>() : -1;
}

// For bills whose rows fit the designed table: each other element must still be where the built-in
// bill template puts it. It reads that template again, so it suits just documents built from the
// default bill design of the same paper.
void expectNothingMoved(const Json& document, const std::string& paper) {
    const Json designed =
        DesignTemplate::decode(DesignTemplate::defaultBillJsonForPaperSize(paper));
    for (const Json& element : designed["elements"]) {
        const std::string id = element["id"];
        // The table itself is left out: the claim is about the elements around it.
        if (id != "items") {
            EXPECT_EQ(yOf(document, id), element["y"].get<double>()) << id;
        }
    }
    // The page reaches the footer's bottom and its margin, or the designed
    // height when that is more.
    double lowest = designed["pageHeight"];
    // 24 is the bottom margin. On 58 mm the footer starts at 640 and is 24 high, so the page has
    // to reach 640 + 24 + 24 = 688.
    for (const Json& element : designed["elements"]) {
        lowest = std::max(lowest, element["y"].get<double>() + element["h"].get<double>() + 24);
    }
    EXPECT_EQ(document["pageHeight"], lowest);
}

// The list is built on the first call and kept for the whole run, so the returned reference stays
// good. A new case needs a name, a build and a check, and its golden file has to be written by an
// update run before the test can pass.
const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"bill_58mm_0_rows", [] { return billDocument(billOfLines(0), "58mm"); },
         [](const Json& d) {
             // An empty table keeps its designed height: the elements below it do not move up.
             expectNothingMoved(d, "58mm");
             // Only the header of the items table is drawn.
             EXPECT_EQ(elementsWithText(d, "Item").size(), 1u);
         }},
        {"bill_58mm_10_rows", [] { return billDocument(billOfLines(8), "58mm"); },
         [](const Json& d) { expectNothingMoved(d, "58mm"); }},
        {"bill_58mm_20_rows", [] { return billDocument(billOfLines(18), "58mm"); },
         [](const Json& d) {
             // 22 x 21 - 260 = 202 below the table.
             EXPECT_EQ(yOf(d, "line_total"), 486 + 202);
             // The footer is designed at 640 and takes the same 202, and the page follows it: 842
             // + 24 high + 24 margin = 890. The party line lies above the table and stays. In the
             // case before, 10 rows and the header need 22 x 11 = 242, which fits the designed
             // 260, so nothing moves there.
             EXPECT_EQ(yOf(d, "footer"), 842);
             EXPECT_EQ(yOf(d, "party"), 164);
             EXPECT_EQ(d["pageHeight"], 890.0);
         }},
        {"bill_80mm_0_rows", [] { return billDocument(billOfLines(0), "80mm"); },
         [](const Json& d) {
             expectNothingMoved(d, "80mm");
             EXPECT_EQ(d["pageWidth"], 576.0);
         }},
        {"bill_80mm_10_rows", [] { return billDocument(billOfLines(8), "80mm"); },
         [](const Json& d) { expectNothingMoved(d, "80mm"); }},
        {"bill_80mm_20_rows", [] { return billDocument(billOfLines(18), "80mm"); },
         [](const Json& d) {
             // The expected positions are worked out from the template here instead of being
             // written as numbers, so this check follows a change to the 80 mm design.
             const Json designed =
                 DesignTemplate::decode(DesignTemplate::defaultBillJsonForPaperSize("80mm"));
             const Json* table = nullptr;
             for (const Json& e : designed["elements"]) {
                 if (e["id"] == "items") {
                     table = &e;
                 }
             }
             // A failed ASSERT leaves just this lambda. The test body goes on to the golden
             // comparison.
             ASSERT_NE(table, nullptr);
             // 21 is the header plus 20 rows: 18 bill lines, the category row and the subtotal
             // row. The growth is what they need beyond the table's designed height, and a table
             // with room to spare grows by 0.
             const double growth = std::max(
                 0.0, (*table)["rowHeight"].get<double>() * 21 - (*table)["h"].get<double>());
             // Without this the loop below would also pass on a table tall enough for all rows,
             // where it would prove nothing about moving.
             EXPECT_GT(growth, 0);
             for (const Json& e : designed["elements"]) {
                 // An element that starts exactly at the table's bottom counts as below it and has
                 // to move.
                 const bool below = e["y"].get<double>() >=
                                    (*table)["y"].get<double>() + (*table)["h"].get<double>();
                 if (e["id"] != "items") {
                     EXPECT_EQ(yOf(d, e["id"]), e["y"].get<double>() + (below ? growth : 0))
                         << e["id"];
                 }
             }
         }},
        {"bill_58mm_qr_block",
         [] {
             return billDocument(billOfLines(2), "58mm", std::string("  upi://pay?pa=ravi@upi  "));
         },
         [](const Json& d) {
             const Json& elements = d["elements"];
             // The QR code and its caption are the last two elements, in that order. The size is
             // checked first because size() - 2 would wrap around on a shorter list.
             ASSERT_GE(elements.size(), 2u);
             const Json& qr = elements[elements.size() - 2];
             const Json& caption = elements.back();
             EXPECT_EQ(qr["type"], "qrcode");
             // The payload was passed with blanks around it; the code must hold it trimmed, since
             // blanks would become part of what is scanned.
             EXPECT_EQ(qr["text"], "upi://pay?pa=ravi@upi");
             // Centred on the page: (384 - 124) / 2 = 130.
             EXPECT_EQ(qr["x"], 130.0);
             EXPECT_EQ(qr["w"], 124.0);
             // The code starts 8 below the point where the page would have ended without it, so
             // this recovers that height. The caption follows 8 below the code: 8 + 124 + 8 = 140.
             // The whole block is 166 high, which makes the page 688 + 166 = 854.
             const double p = qr["y"].get<double>() - 8;
             EXPECT_EQ(p, 688.0);  // the built-in page's own height
             EXPECT_EQ(caption["text"], "Scan to pay");
             EXPECT_EQ(caption["y"], p + 140);
             // The page ends at the block's bottom, not the caption's margin.
             EXPECT_EQ(d["pageHeight"], p + 166);
         }},
        {"bill_80mm_qr_block",
         [] { return billDocument(billOfLines(2), "80mm", std::string("upi://pay?pa=ravi@upi")); },
         [](const Json& d) {
             const Json& qr = d["elements"][d["elements"].size() - 2];
             // The code keeps its size on the wider paper and is centred again: (576 - 124) / 2 =
             // 226.
             EXPECT_EQ(qr["x"], 226.0);
             EXPECT_EQ(qr["w"], 124.0);
             EXPECT_EQ(d["pageHeight"], qr["y"].get<double>() - 8 + 166);
         }},
        {"bill_blank_qr_payload",
         [] { return billDocument(billOfLines(2), "58mm", std::string("   ")); },
         [](const Json& d) {
             // A payload of blanks counts as none: the page keeps the 688 it has without a block,
             // and no code is drawn.
             EXPECT_EQ(d["pageHeight"], 688.0);
             for (const Json& e : d["elements"]) {
                 EXPECT_NE(e["type"], "qrcode");
             }
         }},
        {"bill_items_area_serials",
         [] {
             // Three lines in two sections: "x" and "X" differ just in case and belong together. B
             // stands between A and C in the bill but has to come after both on paper. A is the
             // one line given tax figures, which the row text "20 t1" relies on.
             BillingBill bill = billOf({withTax(item("A", "X", 2, 10), "gst", 5, 0, "1", 19, 1, 0),
                                        item("B", "Y", 1, 7.5), item("C", "x", 1, 3)});
             return billDocument(bill, "58mm", std::nullopt, itemsAreaTemplate());
         },
         [](const Json& d) {
             // Rows: X, A, C, X subtotal, Y, B, Y subtotal: serials in section order.
             EXPECT_EQ(elementsWithText(d, "1. 2 x A").size(), 1u);
             EXPECT_EQ(elementsWithText(d, "2. 1 x C").size(), 1u);
             // B is second in the bill but third on paper, so serials are counted after the lines
             // have been grouped.
             EXPECT_EQ(elementsWithText(d, "3. 1 x B").size(), 1u);
             // The line's tax inside the rows, the bill's outside.
             EXPECT_EQ(elementsWithText(d, "20 t1").size(), 1u);
             // One heading for A and C together, in the spelling of the first line. It takes the
             // first slot at the area's top, 60, and A follows one row height lower at 82. The
             // subtotal joins both lines: 20 + 3 = 23.
             ASSERT_EQ(elementsWithText(d, "X").size(), 1u);
             EXPECT_EQ((*elementsWithText(d, "X")[0])["bold"], true);
             EXPECT_EQ((*elementsWithText(d, "X")[0])["y"], 60.0);
             EXPECT_EQ((*elementsWithText(d, "1. 2 x A")[0])["y"], 82.0);
             // Wrapping joins words with one blank.
             EXPECT_EQ(elementsWithText(d, "X subtotal 23.00").size(), 1u);
             // 7 rows from 60: (82 - 60) + 6 x 22 - 44 = 110 below the area.
             EXPECT_EQ(yOf(d, "total"), 220.0);
             // Row copies lose their repeat mode; other elements keep theirs.
             for (const Json& e : d["elements"]) {
                 EXPECT_NE(e.value("repeatMode", "none"), "billItems");
             }
         }},
        {"sales_return_12_lines_58mm",
         [] {
             // Twelve return lines and a header make the 13 rows in the check below. The single
             // exchange line fits its own table: the footer moves by the same 66 as the elements
             // right after the return table.
             return D::_buildDesignerSalesReturnJson(paperProfile("58mm"), salesReturnOf(12, 1),
                                                     kDesignStoreLabel);
         },
         [](const Json& d) {
             // 22 x 13 - 220 = 66 below the return table.
             EXPECT_EQ(yOf(d, "line_exchange"), 488 + 66);
             // The label lies above the return table, so the growth leaves it alone.
             EXPECT_EQ(yOf(d, "return_label"), 228);
             EXPECT_EQ(yOf(d, "footer"), 800 + 66);
         }},
        {"sales_return_without_exchange_80mm",
         [] {
             BillingSalesReturn sale = salesReturnOf(2, 0);
             return D::_buildDesignerSalesReturnJson(paperProfile("80mm"), sale, kDesignStoreLabel);
         },
         [](const Json& d) {
             // Without exchange lines the whole block has to go, headings and totals included. The
             // ids come from the builder's own list, so an id added there is checked here as well.
             for (const std::string& id : D::exchangeBlockIds()) {
                 EXPECT_EQ(elementById(d, id), nullptr) << id;
             }
             const Json designed =
                 DesignTemplate::decode(DesignTemplate::defaultSalesReturnJsonForPaperSize("80mm"));
             // Dropping the block does not shorten the page below its designed height.
             EXPECT_GE(d["pageHeight"].get<double>(), designed["pageHeight"].get<double>());
         }},
        {"kot_58mm",
         [] {
             BillingPrintProfile profile = paperProfile("58mm");
             // A footer of blanks instead of the usual text; the golden file holds what the slip
             // makes of it.
             profile.footerText = "  ";
             return D::_buildDesignerKotJson(
                 {item("  paneer tikka ", "", 2, 180), item("Lassi", "", 1.5, 60)}, profile,
                 kPrintTime, "T4", kDesignStoreLabel, "KOT");
         },
         [](const Json& d) {
             // The name was passed in lower case with blanks around it, and the slip shows it
             // trimmed and in capitals.
             EXPECT_EQ(elementsWithText(d, "PANEER TIKKA").size(), 1u);
             // A fractional quantity gets two decimals, so 1.5 prints as 1.50.
             EXPECT_EQ(elementsWithText(d, "1.50").size(), 1u);
         }},
        {"gtc_80mm",
         [] {
             BillingGtcTransfer transfer;
             transfer.id = "1772699829120999";
             transfer.date = kPrintTime;
             // The transfer names the product "Rice" while the print rows say "Rice 5kg". The
             // check looks for the latter, so it fails if the table is filled from the transfer
             // instead of the rows.
             transfer.items = {{"p1", "Rice", "kg", 12.5}, {"p2", "Dal", "kg", 3}};
             // The figures of a row are finished text: 40 - 12.5 = 27.5 is worked out before the
             // call, and "-" stands where there is no figure to show.
             return D::_buildDesignerGtcJson(
                 "G=Godown OUT=Outgoing C=After", paperProfile("80mm"),
                 {{"Rice 5kg", "kg", "40", "12.5", "27.5"}, {"Dal", "kg", "-", "3", "-"}},
                 kDesignStoreLabel, "Stock Transfer", transfer);
         },
         [](const Json& d) { EXPECT_EQ(elementsWithText(d, "RICE 5KG").size(), 1u); }},
        {"token_receipt_58mm",
         [] {
             return D::_buildDesignerTokenReceiptJson(
                 {{"Token Item 1", 2, 240}, {"Token Item 2", 1, 85}}, paperProfile("58mm"),
                 kPrintTime, std::string(" token:17 "), kDesignStoreLabel, "17");
         },
         [](const Json& d) {
             // The amount of 240 belongs to the whole line of quantity 2 and prints as it was
             // given.
             EXPECT_EQ(elementsWithText(d, "240.00").size(), 1u);
             // Found by its exact text, so the blanks around the token value must be gone.
             EXPECT_EQ(elementsWithText(d, "token:17").size(), 1u);
         }},
        {"token_summary_sorted_ignoring_case",
         [] {
             return D::_buildDesignerTokenSummaryJson(
                 paperProfile("58mm"), kPrintTime, kDesignStoreLabel,
                 {{"banana", 3}, {"cherry", 1}, {"Apple", 2}}, "All cycles", 325, 6);
         },
         [](const Json& d) {
             // Gathers the three names in document order and passes over titles, headings and
             // counts, so the comparison is about the order of the rows alone.
             std::vector<std::string> names;
             for (const Json& e : d["elements"]) {
                 const std::string text = e.value("text", "");
                 if (text == "Apple" || text == "banana" || text == "cherry") {
                     names.push_back(text);
                 }
             }
             EXPECT_EQ(names, (std::vector<std::string>{"Apple", "banana", "cherry"}));
         }},
        {"stock_report_58mm_1_row",
         [] {
             return D::_buildDesignerStockReportJson(paperProfile("58mm"),
                                                     "01/03/2026 - 07/03/2026", stockRows(1),
                                                     "STOCK REPORT", kPrintTime);
         },
         [](const Json& d) {
             // With one row this is the base layout: the footer is 32 below the print time, and
             // the page ends 36 below the footer's top, at 228 + 36 = 264.
             EXPECT_EQ(yOf(d, "printed"), 196);
             EXPECT_EQ(yOf(d, "footer"), 228);
             EXPECT_EQ(d["pageHeight"], 264.0);
             std::vector<double> rules;
             for (const Json& e : d["elements"]) {
                 // Looking just at lines without an id leaves out any line that the template
                 // names. The two found are 32 apart, the height of one row.
                 if (e["type"] == "line" && !e.contains("id")) {
                     rules.push_back(e["y"]);
                 }
             }
             EXPECT_EQ(rules, (std::vector<double>{137, 169}));
         }},
        {"stock_report_58mm_10_rows",
         [] {
             return D::_buildDesignerStockReportJson(paperProfile("58mm"), "March 2026",
                                                     stockRows(10), "STOCK REPORT", kPrintTime);
         },
         [](const Json& d) {
             // Nine rows more than the case before, at 32 each: 196 + 9 x 32 = 484. The footer and
             // the page end move by the same 288, to 516 and 552.
             EXPECT_EQ(yOf(d, "printed"), 484);
             EXPECT_EQ(yOf(d, "footer"), 516);
             EXPECT_EQ(d["pageHeight"], 552.0);
         }},
    };
    return all;
}

// Binary mode keeps line ends as they are, so the comparison is byte for byte on each platform. A
// file that cannot be opened reads as empty text, which makes the golden comparison fail.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DesignerDocumentGolden : public ::testing::TestWithParam<Case> {};

TEST_P(DesignerDocumentGolden, MatchesItsGoldenFileAndItsGeometry) {
    const Case& c = GetParam();
    const std::string document = c.build();
    const auto decoded = parseJson(document);
    // Has to stop the test here: the lines below read through the decoded value. The raw text goes
    // into the message, because text that does not parse can't be shown any other way.
    ASSERT_TRUE(decoded && decoded->is_object()) << document;

    // Every document: the page width of its template, no designer flag, and
    // no element hanging below the page.
    EXPECT_FALSE(decoded->contains("windowsDesignerEnabled"));
    const double height = (*decoded)["pageHeight"].get<double>();
    // Holds for each kind of document: if an element reached past the page height, its lower part
    // would lie outside the page.
    for (const Json& element : (*decoded)["elements"]) {
        EXPECT_LE(element["y"].get<double>() + element["h"].get<double>(), height)
            << writeJson(element);
    }
    // Runs before the golden step and does not end it. In an update run the file is therefore
    // written even if the geometry fails, so the test result matters as much as the diff.
    c.check(*decoded);

    const std::string path =
        std::string(LUMBRISK_FIXTURES_DIR) + "/printing/design/" + c.name + ".json";
    if (goldenUpdateRequested()) {
        // The stream is a temporary and closes at the end of this statement. The comparison below
        // then reads the finished file; a named stream still open could hold back part of the
        // text.
        std::ofstream(path, std::ios::binary) << document << '\n';
    }
    // The file ends in a line break which the document itself lacks, so it is added on this side
    // too.
    EXPECT_EQ(document + '\n', readFile(path)) << "golden file " << path;
}

// Uses the case name instead of a running number, so a single case can be picked with a test
// filter and keeps its name when the list is reordered.
INSTANTIATE_TEST_SUITE_P(Documents, DesignerDocumentGolden, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// The machinery on small element lists, where the rule is clearest.
TEST(DesignerLayoutOffsets, MovesOnlyWhatStartsAtOrBelowAGrownBottom) {
    // normalizeElement completes the element, so the test has to give just the fields the rule
    // depends on.
    const auto element = [](const std::string& id, double y, double h) {
        return DesignTemplate::normalizeElement(Json{{"id", id}, {"y", y}, {"h", h}});
    };
    // "other" comes last in the list although it lies above "below": the shifts follow positions,
    // not list order, while the result keeps the list order.
    const Json elements = Json::array({element("table", 100, 50), element("inside", 120, 10),
                                       element("edge", 150, 10), element("below", 300, 10),
                                       element("other", 160, 20)});
    // The callback gives the change in height of each element. The table ends at 150, so its 40
    // goes to "edge", "other" and "below". "other" ends at 180, so its -5 reaches just "below":
    // 300 + 40 - 5 = 335. No element moves by its own change, which is why "other" lands on 160 +
    // 40 = 200.
    const Json moved = B::_applyDynamicLayoutOffsets(elements, [](const Json& e) {
        return e["id"] == "table" ? 40.0 : e["id"] == "other" ? -5.0 : 0.0;
    });
    std::vector<double> ys;
    for (const Json& e : moved) {
        ys.push_back(e["y"]);
    }
    // "inside" starts within the grown span; "edge" starts at its bottom;
    // "below" also moves up by the shrinking element above it.
    EXPECT_EQ(ys, (std::vector<double>{100, 120, 190, 335, 200}));
}

TEST(DesignerMoneyFormats, DesignMoneyAlwaysHasTwoDecimalsCompactDropsThemForWholeValues) {
    // Money keeps its decimals even for a whole value, while the compact form drops them for 120
    // but shows two, not one, for 120.5. Printing 2.675 straight to two decimals would give 2.67,
    // since the double lies slightly below that value.
    EXPECT_EQ(B::_designMoney(85), "85.00");
    // Rounded as money first: 2.675 x 100 is 267.5 as a double.
    EXPECT_EQ(B::_designMoney(2.675), "2.68");
    EXPECT_EQ(B::_designCompact(120), "120");
    EXPECT_EQ(B::_designCompact(120.5), "120.50");
    EXPECT_EQ(B::_designCompact(1.0 / 3), "0.33");
}

// Lists the texts in document order, with an empty string for an element that has none. It expects
// a document that parses.
std::vector<std::string> texts(const std::string& document) {
    std::vector<std::string> out;
    const auto decoded = parseJson(document);
    for (const Json& element : (*decoded)["elements"]) {
        out.push_back(element.value("text", ""));
    }
    return out;
}

TEST(DesignerBill, AQrElementTakesThePayloadInPlaceOfTheBlock) {
    // The template brings its own QR element, so nothing may be appended: each result below has
    // exactly one text, and a caption would show up as a second one.
    const std::string withQr = R"({"pageWidth":384,"pageHeight":400,"elements":[
        {"id":"qr","type":"qrcode","x":130,"y":20,"w":124,"h":124,"text":"{qr_data}"}]})";
    const BillingBill bill = billOfLines(1);
    EXPECT_EQ(texts(billDocument(bill, "58mm", std::string(" upi://x "), withQr)),
              std::vector<std::string>{"upi://x"});
    // Without a payload the element stays in the document and its placeholder becomes empty text.
    EXPECT_EQ(texts(billDocument(bill, "58mm", std::nullopt, withQr)),
              std::vector<std::string>{""});
}

TEST(DesignerBill, ItemsAreaNeedsBothTheAreaAndItsRepeatElements) {
    const std::string areaOnly = R"({"pageWidth":384,"pageHeight":400,"elements":[
        {"id":"area","type":"billItemsArea","x":16,"y":60,"w":350,"h":44,"rowHeight":22},
        {"id":"total","type":"text","x":16,"y":110,"w":350,"h":24,"text":"{total}"}]})";
    const std::string repeatOnly = R"({"pageWidth":384,"pageHeight":400,"elements":[
        {"id":"name","type":"text","x":16,"y":60,"w":250,"h":22,"text":"{item}","repeatMode":"billItems"},
        {"id":"total","type":"text","x":16,"y":110,"w":350,"h":24,"text":"{total}"}]})";
    // Five lines make seven rows with heading and subtotal, more than the area of 44 could hold.
    // If rows were laid out from half a setup, the total would move and the page might grow.
    const BillingBill bill = billOfLines(5);
    for (const std::string& templateJson : {areaOnly, repeatOnly}) {
        const auto document = parseJson(billDocument(bill, "58mm", std::nullopt, templateJson));
        ASSERT_TRUE(document);
        // The lone area or repeat element is dropped and the total is all that is left, at its
        // designed place.
        ASSERT_EQ((*document)["elements"].size(), 1u) << templateJson;
        EXPECT_EQ((*document)["elements"][0]["y"], 110.0);
        EXPECT_EQ((*document)["pageHeight"], 400.0);
    }
}

TEST(DesignerBill, ALongReceiptTextRowTakesOneSlotPerWrappedLine) {
    // Width 100 at font size 10 holds 15 characters a line.
    const std::string narrowArea = R"({"pageWidth":384,"pageHeight":400,"elements":[
        {"id":"area","type":"billItemsArea","x":16,"y":60,"w":100,"h":22,"rowHeight":22},
        {"id":"name","type":"text","x":16,"y":60,"w":100,"h":22,"text":"{item}","repeatMode":"billItems","fontSize":10},
        {"id":"total","type":"text","x":16,"y":110,"w":350,"h":24,"text":"{total}"}]})";
    // The category has 21 characters and has to wrap at 15. "Hot Drinks And" takes 14, and "Snacks
    // subtotal" fills a line exactly, which pushes the amount onto a third line.
    const BillingBill bill = billOf({item("Tea", "Hot Drinks And Snacks", 1, 10)});
    const auto document = parseJson(billDocument(bill, "58mm", std::nullopt, narrowArea));
    ASSERT_TRUE(document);
    std::vector<std::pair<std::string, double>> placed;
    // The pairs follow document order: the total comes first because the row copies are added
    // after the elements that do not repeat. It moves from 110 to 110 + 110 = 220.
    for (const Json& element : (*document)["elements"]) {
        placed.emplace_back(element["text"], element["y"]);
    }
    // Category in two lines, the item, the subtotal in three lines: 6 slots,
    // so the area grows by (82 - 60) + 5 x 22 - 22 = 110.
    EXPECT_EQ(placed, (std::vector<std::pair<std::string, double>>{{"10", 220},
                                                                   {"Hot Drinks And", 60},
                                                                   {"Snacks", 82},
                                                                   {"TEA", 104},
                                                                   {"Hot Drinks And", 126},
                                                                   {"Snacks subtotal", 148},
                                                                   {"10.00", 170}}));
}

TEST(DesignerStockReport, DropsTheTemplateFooterAndEndsWithTheBrandLine) {
    const std::string templateJson = R"({"pageWidth":384,"pageHeight":400,"elements":[
        {"id":"title","type":"text","x":16,"y":16,"w":350,"h":24,"text":"{title} {shop_name}"},
        {"id":"foot","type":"text","x":16,"y":60,"w":350,"h":24,"text":"{footer}"}]})";
    // Calls the builder directly with its own values, so the title is the one placeholder that
    // gets a value here. The template has no table, so the two stock rows add no elements.
    const auto document =
        parseJson(B::buildStockReportJson(stockRows(2), templateJson, {{"title", "STOCK"}}));
    ASSERT_TRUE(document);
    const Json& elements = (*document)["elements"];
    // The title and the closing line: "foot" is gone, and the line in its place is a new one.
    ASSERT_EQ(elements.size(), 2u);
    // "shop_name" is not a stock report value: it stays as typed.
    EXPECT_EQ(elements[0]["text"], "STOCK {shop_name}");
    EXPECT_EQ(elements[1]["text"], "Powered by Lumbrisk");
    // The title ends at 16 + 24 = 40 and the closing line follows 8 lower. The page ends 36 below
    // that line's top: 48 + 36 = 84, the same distance as in the stock report cases above.
    EXPECT_EQ(elements[1]["y"], 48.0);
    EXPECT_EQ((*document)["pageHeight"], 84.0);
}

}  // namespace
}  // namespace lumbrisk

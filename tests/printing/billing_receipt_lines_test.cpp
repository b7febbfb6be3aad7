// The bill's line receipt: title, totals, payments, status, the payment QR
// and the tax block on both papers.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "printing/core/billing_receipt_lines.h"
#include "printing/core/receipt_layout.h"
#include "printing/receipt_test_support.h"

namespace lumbrisk {
namespace {

using namespace receipt_test;
using Lines = std::vector<PrintLine>;

const std::string kStoreLabel = "* R A V I *";

// Two at 50 make a total of 100, the figure that the totals, payments and subtotal checks below
// rely on.
BillingBill teaBill() {
    return billOf({item("Tea", "Drinks", 2, 50)});
}

// Composes a receipt in two steps: the slot label is resolved against the bill first, then the
// lines are built from the result. The checks on a blank label therefore cover the resolving step
// as well.
Lines compose(const BillingBill& bill, const BillingPrintProfile& profile,
              std::string slotLabel = "Table 3", std::string title = "Paid Bill",
              std::optional<std::string> qr = std::nullopt) {
    const std::string slot = BillingReceiptLines::_receiptSlot(slotLabel, bill);
    return BillingReceiptLines::_buildBillingReceiptLines(bill, profile, slot, kStoreLabel, title,
                                                          qr);
}

// Matches the whole text, padding included, so a column that moves by one space is not found. The
// pointer refers into the given lines: keep it only while they live. Calls on a temporary list may
// only compare the result with nullptr.
const PrintLine* find(const Lines& lines, const std::string& content) {
    const auto it = std::find_if(lines.begin(), lines.end(),
                                 [&](const PrintLine& line) { return line.content == content; });
    return it == lines.end() ? nullptr : &*it;
}

// Returns the list's size when nothing matches, so callers check the index before using it.
std::size_t indexOf(const Lines& lines, const std::string& content) {
    const auto it = std::find_if(lines.begin(), lines.end(),
                                 [&](const PrintLine& line) { return line.content == content; });
    return static_cast<std::size_t>(it - lines.begin());
}

// The 58 mm line is 32 characters wide. "PAID BILL" takes 9 and "#42 Table 3" takes 11, which
// leaves 12 spaces between them. On 80 mm the two parts are separate lines, and only the title has
// weight 1.
TEST(BillReceiptTitle, OnePairLineOn58mmTitleAndMetaLinesOn80mm) {
    const BillingBill bill = teaBill();
    const Lines narrow = compose(bill, profileFor("auto", "58mm"));
    const PrintLine* title = find(narrow, "PAID BILL            #42 Table 3");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->weight, 1);
    EXPECT_EQ(title->align, 0);

    BillingPrintProfile bare = profileFor("auto", "58mm");
    bare.showBillNumber = false;
    bare.showSlotLabel = false;
    // With neither number nor slot to show, the title stands without padding; trailing spaces
    // would make this exact match fail.
    EXPECT_NE(find(compose(bill, bare), "PAID BILL"), nullptr);

    const Lines wide = compose(bill, profileFor("auto", "80mm"));
    const std::size_t at = indexOf(wide, "PAID BILL");
    // The check covers the title and the line after it, since both are read by index below.
    ASSERT_LT(at + 1, wide.size());
    EXPECT_EQ(wide[at].align, 1);
    EXPECT_EQ(wide[at].weight, 1);
    EXPECT_EQ(wide[at + 1].content, "#42 Table 3");
    EXPECT_EQ(wide[at + 1].weight, 0);

    // A blank slot label prints the slot number.
    EXPECT_NE(
        find(compose(bill, profileFor("auto", "58mm"), "  "), "PAID BILL                 #42 S3"),
        nullptr);
}

// Without a tip there is a single TOTAL line. With a tip of 10 on a bill of 100, the bill total
// and the tip come in normal weight, and the payable 110 takes over the emphasis.
TEST(BillReceiptTotals, TipAddsBillTotalTipAndABoldPayableOnBothPapers) {
    BillingBill tipped = teaBill();
    tipped.waiterTip = 10;
    tipped.cashPaid = 110;
    struct Case {
        std::string paper;
        BillingBill bill;
        std::vector<std::pair<std::string, int>> expected;  // content, weight
    };
    const std::vector<Case> cases = {
        {"58mm", teaBill(), {{"TOTAL                        100", 1}}},
        {"58mm",
         tipped,
         {{"BILL TOTAL                   100", 0},
          {"TIP                           10", 0},
          {"PAYABLE                      110", 1}}},
        {"80mm", teaBill(), {{"TOTAL: Rs 100.00", 1}}},
        {"80mm",
         tipped,
         {{"Bill Total: Rs 100.00", 0}, {"Waiter Tip: Rs 10.00", 0}, {"PAYABLE: Rs 110.00", 1}}},
    };
    for (const Case& c : cases) {
        const Lines lines = compose(c.bill, profileFor("auto", c.paper));
        for (const auto& [content, weight] : c.expected) {
            const PrintLine* line = find(lines, content);
            ASSERT_NE(line, nullptr) << c.paper << " " << content;
            EXPECT_EQ(line->weight, weight) << content;
            // On 80 mm the amounts rely on the line's alignment, while the 58 mm lines are already
            // padded to full width and keep alignment 0.
            EXPECT_EQ(line->align, c.paper == "80mm" ? 2 : 0) << content;
        }
        // The sum including the tip must appear as PAYABLE and not under the plain TOTAL label.
        EXPECT_EQ(find(lines, "TOTAL                        110"), nullptr);
    }
}

// The status line names the methods that were used, here 40 in cash and 60 by UPI. With no amounts
// paid it is a bare PAID, because the bill's status decides between PAID and CREDIT, not the
// amounts.
TEST(BillReceiptPayments, StatusAndPaymentsFollowTheBill) {
    BillingBill split = teaBill();
    split.cashPaid = 40;
    split.upiPaid = 60;
    const Lines narrow = compose(split, profileFor("auto", "58mm"));
    EXPECT_NE(find(narrow, "CASH                          40"), nullptr);
    EXPECT_NE(find(narrow, "UPI                           60"), nullptr);
    const PrintLine* status = find(narrow, "PAID CASH+UPI");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->align, 1);
    EXPECT_EQ(status->weight, 1);

    const Lines wide = compose(split, profileFor("auto", "80mm"));
    EXPECT_NE(find(wide, "Cash: Rs 40.00"), nullptr);
    EXPECT_NE(find(wide, "UPI: Rs 60.00"), nullptr);

    BillingBill unpaid = teaBill();
    unpaid.cashPaid = 0;
    EXPECT_NE(find(compose(unpaid, profileFor("auto", "58mm")), "PAID"), nullptr);
    unpaid.status = "unpaid";
    EXPECT_NE(find(compose(unpaid, profileFor("auto", "58mm")), "CREDIT"), nullptr);
}

TEST(BillReceiptEstimate, PrintsThePaymentQrWithThePayableOnEachPaper) {
    BillingBill estimate = billOf({item("Tea", "Drinks", 5, 48)});  // 240
    estimate.status = "estimate";
    estimate.waiterTip = 10;
    estimate.cashPaid = 0;
    // The list holds character pointers. Copying each into a std::string makes the comparisons
    // with "58mm" below compare text instead of addresses.
    for (const std::string paper : {"58mm", "80mm"}) {
        const Lines lines =
            compose(estimate, profileFor("auto", paper), "", "Estimate", std::string(" upi://x "));
        EXPECT_NE(find(lines, "ESTIMATE"), nullptr) << paper;
        // The link was passed with spaces around it and must arrive trimmed, because spaces would
        // become part of the QR content.
        const std::size_t at = indexOf(lines, "upi://x");
        ASSERT_LT(at + 1, lines.size()) << paper;
        EXPECT_EQ(lines[at].type, "qrcode");
        EXPECT_EQ(lines[at].size, paper == "58mm" ? 6 : 8);
        EXPECT_EQ(lines[at].align, 1);
        // The caption asks for the payable: 5 at 48 is 240, plus the tip of 10 gives 250. It has
        // to follow the code directly.
        EXPECT_EQ(lines[at + 1].content, paper == "58mm" ? "Pay Rs 250" : "Scan to pay Rs 250.00");
        EXPECT_EQ(lines[at + 1].linefeed, paper == "58mm" ? 1 : 3);
    }
    // A blank link prints no QR.
    const Lines none =
        compose(estimate, profileFor("auto", "58mm"), "", "Estimate", std::string("  "));
    EXPECT_TRUE(std::none_of(none.begin(), none.end(),
                             [](const PrintLine& line) { return line.type == "qrcode"; }));
}

// Five HSN codes are one more than the narrow paper shows. The totals must still cover all five: 5
// times 100 taxable is 500, and 5 times 5 tax is 25.
TEST(BillReceiptTaxBlock, ShowsTaxedHsnRowsUpToThePapersLimit) {
    std::vector<BillingBillItem> lines;
    for (int i = 0; i < 5; ++i) {
        // Each price of 105 is made of 100 taxable and 5 tax at 5 percent. The codes run from 100
        // to 104, so each row starts with the "10" that the count below looks for.
        lines.push_back(withTax(item("Item " + std::to_string(i), "General", 1, 105), "gst", 5, 0,
                                "10" + std::to_string(i), 100, 5, 0));
    }
    const BillingBill taxed = billOf(lines);
    const std::string separator = ReceiptLayout::_separatorLine(32);
    const Lines narrow =
        BillingReceiptLines::_billingReceiptTaxLines(taxed, true, 32, separator, true);
    ASSERT_FALSE(narrow.empty());
    EXPECT_EQ(narrow[0].content, "TAX SUMMARY");
    EXPECT_EQ(narrow[1].content, "HSN      Taxable     Tax    Cess");
    int hsnRows = 0;
    for (const PrintLine& line : narrow) {
        // rfind with position 0 tests only the start of the line, so amounts such as 100 further
        // along do not count as rows.
        hsnRows += line.content.rfind("10", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(hsnRows, 4);
    EXPECT_NE(find(narrow, "TAXABLE                      500"), nullptr);
    const PrintLine* total = find(narrow, "TOTAL TAX                     25");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->weight, 1);

    const Lines wide =
        BillingReceiptLines::_billingReceiptTaxLines(taxed, false, 42, separator, true);
    EXPECT_EQ(wide[0].content, "Tax Summary");
    EXPECT_EQ(wide[0].align, 1);
    EXPECT_EQ(wide[1].content, "HSN            Taxable      Tax     Cess");
    EXPECT_NE(find(wide, "Total Tax                            Rs 25"), nullptr);

    // The block is left out altogether, heading included, when no item is taxed or when the last
    // argument turns it off.
    EXPECT_TRUE(
        BillingReceiptLines::_billingReceiptTaxLines(teaBill(), true, 32, separator, true).empty());
    EXPECT_TRUE(
        BillingReceiptLines::_billingReceiptTaxLines(taxed, true, 32, separator, false).empty());
}

// The column header needs 42 characters, more than the 32 of the narrow paper, so its absence
// there shows that the stacked layout was used. The classic style adds a heading and a subtotal
// for each category.
TEST(BillReceiptItems, CompactTableOn80mmStackedOn58mmCategoryRowsInClassic) {
    const BillingBill bill = teaBill();
    const Lines wide = compose(bill, profileFor("auto", "80mm"));
    EXPECT_NE(find(wide, "Item                 Qty  Rate Disc    Net"), nullptr);

    const Lines narrow = compose(bill, profileFor("auto", "58mm"));
    EXPECT_EQ(find(narrow, "Item                 Qty  Rate Disc    Net"), nullptr);

    BillingPrintProfile classic = profileFor("auto", "58mm");
    classic.templateStyle = "classic";
    const Lines sections = compose(bill, classic);
    const PrintLine* category = find(sections, "Drinks");
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category->weight, 1);
    EXPECT_NE(find(sections, "Drinks subtotal           100.00"), nullptr);
}

}  // namespace
}  // namespace lumbrisk

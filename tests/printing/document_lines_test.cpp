// The line forms of the working slips, token slips and report tables where a
// rule is easy to get wrong: wrapping, watermarks, report pairs, return ids,
// KOT names and the exchange difference.

#include <gtest/gtest.h>

#include <stdexcept>

#include "printing/core/billing_document_lines.h"
#include "printing/core/billing_report_lines.h"
#include "printing/core/thermal_report_layout.h"
#include "printing/core/token_print_lines.h"
#include "printing/receipt_test_support.h"

namespace lumbrisk {
namespace {

using namespace receipt_test;

// The audit line holds 28 characters. Words are collected until the next one would not fit, and a
// word longer than a line is cut into pieces of 28.
TEST(TokenPrintLines, AuditWrapFillsWordsWithOneSpaceAndCutsLongWords) {
    // Exactly one full line, and below it one character more: the two sides of the limit.
    const std::string w28(28, 'a');
    const std::string w29 = std::string(28, 'b') + "c";
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // Empty and blank text still give one empty line, so a caller gets at least one line in those
    // cases. "Kingfisher Strong Premium" has 25 characters, and " Beer" would make 30, so the
    // break comes before it.
    const std::vector<Case> cases = {
        {"", {""}},
        {"   ", {""}},
        {"Beer x2  Rs 49.60", {"Beer x2 Rs 49.60"}},
        {w28, {w28}},
        {w29, {std::string(28, 'b'), "c"}},
        {w29 + " next", {std::string(28, 'b'), "c", "next"}},
        // A long word after a started line: its short last piece takes
        // later words.
        {"ab " + w29 + " d", {"ab", std::string(28, 'b'), "c d"}},
        {"Kingfisher Strong Premium Beer x2", {"Kingfisher Strong Premium", "Beer x2"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TokenPrintLines::_wrapAuditLine(c.text), c.lines) << c.text;
    }
}

TEST(TokenPrintLines, WatermarkLettersRunDownBothEdges) {
    // The mark is trimmed and put in capitals. The text is padded to 28, and a letter and a blank
    // on each side bring the line to 32.
    EXPECT_EQ(TokenPrintLines::_applySideWatermark("TOTAL", " duplicate ", 0),
              "D TOTAL                        D");
    // The last argument is the row, and it picks the letter: row 1 takes the second one. After the
    // nine letters of the word it starts over, so row 9 is back at D.
    EXPECT_EQ(TokenPrintLines::_applySideWatermark("x", "DUPLICATE", 1).front(), 'U');
    EXPECT_EQ(TokenPrintLines::_applySideWatermark("x", "DUPLICATE", 9).front(), 'D');
    // Text longer than 28 is cut, not wrapped, so the right edge stays in its column. A mark of
    // one letter repeats on each row.
    EXPECT_EQ(TokenPrintLines::_applySideWatermark(std::string(40, 'y'), "M", 3),
              "M " + std::string(28, 'y') + " M");
    // A blank mark has no letter to pick from and is refused.
    EXPECT_THROW(TokenPrintLines::_applySideWatermark("x", "  ", 0), std::invalid_argument);
}

TEST(TokenPrintLines, BadgeAndSummaryTitle) {
    // The badge is a single line, in capitals with a blank between the letters.
    const std::vector<PrintLine> badge = TokenPrintLines::_statusBadgeLines("saved");
    ASSERT_EQ(badge.size(), 1u);
    EXPECT_EQ(badge[0].content, "S A V E D");
    // A blank name leaves the plain title, without a dangling dash.
    EXPECT_EQ(TokenPrintLines::_summaryTitle("  "), "CYCLE SUMMARY");
    EXPECT_EQ(TokenPrintLines::_summaryTitle("Ravi Bar"), "RAVI BAR - CYCLE SUMMARY");
}

TEST(ThermalReportLayout, PairsWrapAndRightAlignNumbersThatDoNotFit) {
    // The label with its colon takes 14 characters and the value 21, together far more than 24.
    // The value therefore gets a line of its own.
    const auto lines = ThermalReportLayout::build(
        {"Metric", "Value"}, "", {{std::string("Expected cash"), 123456789012345678.0}}, "Day", 24);
    // 24 characters: the label and the value do not fit on one line.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1].text, std::string(24, '='));  // a blank subtitle prints nothing
    EXPECT_EQ(lines[2].text, "Expected cash:");
    EXPECT_TRUE(lines[2].bold);
    // The digits end in 680 because a double of this size cannot hold 678. The text has 21
    // characters, so three blanks push it to the right edge.
    EXPECT_EQ(lines[3].text, "   123456789012345680.00");
    EXPECT_TRUE(lines[3].bold);
    // The closing text has 25 characters, one too many for this width, so its last word wraps.
    EXPECT_EQ(lines[5].text, "1 metrics | End of");
    EXPECT_EQ(lines[6].text, "report");
    // "network" is not the word "net".
    const auto plain = ThermalReportLayout::build(
        {"metric", "VALUE"}, "", {{std::string("Network fee"), std::int64_t{3}}}, "", 32);
    EXPECT_FALSE(plain[1].bold);
    // Here the pair fits: 12 characters of label, 19 blanks and the digit make 32. An integer
    // prints without decimals, unlike the double above. The column names are matched without
    // regard to case.
    EXPECT_EQ(plain[1].text, "Network fee:" + std::string(19, ' ') + "3");
}

TEST(ThermalReportLayout, RefusesBadWidthsAndSingleColumns) {
    // One below and one above the allowed widths; 24, used in the test above, is still accepted.
    EXPECT_THROW(ThermalReportLayout::build({"a", "b"}, "", {}, "", 23), std::invalid_argument);
    EXPECT_THROW(ThermalReportLayout::build({"a", "b"}, "", {}, "", 49), std::invalid_argument);
    // Caught by hand because the message matters here. FAIL reports the case where nothing is
    // thrown.
    try {
        ThermalReportLayout::build({"Metric"}, "", {}, "", 32);
        FAIL();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Report needs columns");
    }
}

TEST(BillingDocumentLines, ReturnIdsAndExchangeDifference) {
    BillingSalesReturn r;
    // A long id is cut to its first eight characters, while a shorter one is kept whole and put in
    // capitals.
    r.id = "1772699829120456";
    EXPECT_EQ(BillingDocumentLines::_salesReturnId(r), "17726998");
    r.id = "ab1c2";
    EXPECT_EQ(BillingDocumentLines::_salesReturnId(r), "AB1C2");

    // Goods for 40 come back and goods for 30 go out, so 40 - 30 = 10 is paid back in cash. Both
    // receipts below must show this difference, not the 40.
    r.originalBillNumber = 7;
    r.items = {BillingSalesReturnItem{}};
    r.items[0].productName = "Tea";
    r.items[0].quantity = 1;
    r.items[0].rate = 40;
    r.total = 40;
    r.exchangeItems = {item("Coffee", "Tea", 1, 30)};
    r.exchangeTotal = 30;
    r.cashRefund = 10;
    r.refundMode = "cash";
    BillingPrintProfile profile = profileFor("auto", "58mm");
    profile.templateStyle = "classic";
    const std::vector<std::string> narrow =
        contents(BillingDocumentLines::_salesReturnReceiptLines(r, profile, "* S *"));
    // On 58 mm the amount stands at the right edge of 32 characters, without decimals.
    EXPECT_NE(std::find(narrow.begin(), narrow.end(), "RETURNED                      10"),
              narrow.end());
    // The classic style prints no table header.
    for (const std::string& line : narrow) {
        EXPECT_EQ(line.find("Qty   Rate"), std::string::npos) << line;
    }
    // The same return on wide paper, where the refund gets a full label and two decimals.
    profile.paperSize = "80mm";
    const std::vector<std::string> wide =
        contents(BillingDocumentLines::_salesReturnReceiptLines(r, profile, "* S *"));
    EXPECT_NE(std::find(wide.begin(), wide.end(), "Amount Returned: Rs 10.00"), wide.end());
    EXPECT_EQ(std::count_if(wide.begin(), wide.end(),
                            [](const std::string& l) { return l.find("17") == 0; }),
              0);
}

// An older copy of a credit adjustment may carry a cash refund: the whole
// return was set against the due and nothing went back as money.
TEST(BillingDocumentLines, ACreditAdjustmentPrintsNoRefundItDidNotPay) {
    BillingSalesReturn r;
    r.id = "r1";
    r.items = {BillingSalesReturnItem{}};
    r.items[0].productName = "Tea";
    r.items[0].quantity = 1;
    r.items[0].rate = 700;
    r.subtotal = 700;
    r.total = 700;
    // The mode decides what is printed. The two refund amounts below are set on purpose against
    // it, so a receipt that went by the amounts would fail.
    r.refundMode = "credit_adjustment";
    r.cashRefund = 300;
    r.upiRefund = 50;
    BillingPrintProfile profile = profileFor("auto", "80mm");
    const std::vector<std::string> wide =
        contents(BillingDocumentLines::_salesReturnReceiptLines(r, profile, "* S *"));
    // The adjustment is the full 700, not 700 - 300 - 50 = 350.
    EXPECT_NE(std::find(wide.begin(), wide.end(), "Credit adjustment: Rs 700.00"), wide.end());
    EXPECT_NE(std::find(wide.begin(), wide.end(), "CREDIT ADJUSTED"), wide.end());
    for (const std::string& line : wide) {
        EXPECT_EQ(line.find("Cash Refund"), std::string::npos) << line;
        EXPECT_EQ(line.find("UPI Refund"), std::string::npos) << line;
    }
}

TEST(BillingDocumentLines, KotNamesWrapOnlyWithLargeItems) {
    // The name has 37 characters, more than a 58 mm line takes in large type.
    const BillingDocumentLines::KotTicket ticket{
        "Kitchen", {item("Paneer butter masala with extra gravy", "Food", 1, 100)}};
    BillingPrintProfile profile = profileFor("auto", "58mm");
    profile.kotLargeItems = true;
    // The two tickets differ just in the flag, so the one extra line can come from nothing but the
    // wrapped name.
    const auto large = BillingDocumentLines::_kotTicketLines(ticket, profile, "* S *",
                                                             Timestamp::local(2026, 3, 5), "T1", 1);
    profile.kotLargeItems = false;
    const auto small = BillingDocumentLines::_kotTicketLines(ticket, profile, "* S *",
                                                             Timestamp::local(2026, 3, 5), "T1", 1);
    EXPECT_EQ(large.size(), small.size() + 1);
    EXPECT_EQ(large[1].width, 0);  // the title stays plain size on 58 mm
}

}  // namespace
}  // namespace lumbrisk

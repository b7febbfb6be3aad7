/*
 * Pins the printed text of receipts by calling the static functions of ReceiptLayout, here named
 * L, and comparing the result with exact strings, widths or PrintLine values. Most tests run a
 * table of cases, with SCOPED_TRACE or a streamed message naming the case that failed. The first
 * tests cover line width and the fitting, wrapping and column functions; the later ones cover bill
 * tables, item lines, labels, header and footer, whose expected text shows the same cuts and
 * wraps. Profiles, items and expected lines are built by the helpers in receipt_test. No state is
 * shared between tests, so they can run in any order.
 */
#include "printing/core/receipt_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "printing/receipt_test_support.h"

namespace lumbrisk {
namespace {

using L = ReceiptLayout;
using namespace receipt_test;

// Padding for expected strings. n must not be negative: the cast would turn it into a huge length
// and the string constructor would throw.
std::string blanks(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

// The recommended mode ignores the configured width and takes 32 or 48 from the paper. In the
// other modes tested, zero or a negative width counts as unset and gives 32 or 42, while a
// positive one is held between 24 and 64: 10 becomes 24, 100 becomes 64 and 40 stays. The paper
// name is matched by case, so "80MM" falls back to the 32 of the narrow paper.
TEST(ReceiptLayoutTest, LineWidthFollowsPaperModeAndClamp) {
    struct Case {
        const char* mode;
        const char* paper;
        std::int64_t configured;
        int expected;
    };
    const Case cases[] = {
        {"recommended", "58mm", 50, 32}, {"recommended", "80mm", 20, 48},
        {"auto", "80mm", 0, 42},         {"auto", "58mm", 0, 32},
        {"auto", "80mm", -3, 42},        {"auto", "58mm", 10, 24},
        {"thermalRaw", "80mm", 100, 64}, {"windowsGraphics", "80mm", 40, 40},
        {"auto", "80MM", 0, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.paper + " " + std::to_string(c.configured));
        const BillingPrintProfile profile = profileFor(c.mode, c.paper, c.configured);
        EXPECT_EQ(L::_billingLineWidth(&profile), c.expected);
    }
    // Without a profile the width is that of 58 mm paper.
    EXPECT_EQ(L::_billingLineWidth(nullptr), 32);
    EXPECT_EQ(L::_separatorLine(5), "-----");
    EXPECT_EQ(L::_separatorLine(0), "");
}

// Runs of white space collapse to one blank and the ends are trimmed before the length is
// measured. Text that is still too long is cut to width - 1, but at least one character stays:
// "abc" at width 1 gives "a". Nothing is trimmed after the cut, so the accented case keeps the
// blank that falls on its fifth and last place.
TEST(ReceiptLayoutTest, FitReceiptTextLeavesTheLastColumnBlank) {
    struct Case {
        std::string text;
        int width;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Fresh   Milk 1L", 8, "Fresh M"},  // 13 characters after collapsing
        {"abcdefgh", 8, "abcdefgh"},        // exactly the width stays whole
        {"  a \t  b  ", 10, "a b"},
        {"abc", 1, "a"},
        {"abc", 0, ""},
        {"abc", -2, ""},
        // Code points, not bytes: five Devanagari code points at width 4.
        {"\u0928\u092E\u0938\u094D\u0924", 4, "\u0928\u092E\u0938"},
        {"caf\u00E9 au lait", 6, "caf\u00E9 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(L::_fitReceiptText(c.text, c.width), c.expected);
    }
}

// Both parts are trimmed, then the gap is filled so that the value ends at the width: for TOTAL
// and 1234 on 32 that is 32 - 5 - 4 = 23 blanks. In the long label case the label may use 20 - 5 -
// 1 = 14, is cut to 13, and two blanks remain before the value. The case of width 6 comes out 7
// long, because the label keeps one character and the blank is added to a value already cut to 5.
TEST(ReceiptLayoutTest, TwoColumnLine) {
    struct Case {
        std::string label, value;
        int width;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"TOTAL", "1234", 32, "TOTAL" + blanks(23) + "1234"},
        {"  TOTAL ", " 1234 ", 10, "TOTAL 1234"},
        // The label gets width - value - 1 and is cut one short of that.
        {"A very long label text", "99.00", 20, "A very long l  99.00"},
        // A value wider than the line is cut; one blank still separates them.
        {"X", "1234567890", 6, "X 12345"},
        {"", "5", 4, "   5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label + "|" + c.value);
        EXPECT_EQ(L::_twoColumnReceiptLine(c.label, c.value, c.width), c.expected);
    }
}

// Words are packed greedily: "one two" is exactly 7 and fits, and "three" starts a new line. A
// word longer than the width stays whole on its own line, so callers that need a hard limit must
// still fit each line. Text of white space alone gives no lines, not one empty line.
TEST(ReceiptLayoutTest, CompactProfileLinesNeverSplitWords) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(L::_compactProfileLines("one two three", 7), (Lines{"one two", "three"}));
    EXPECT_EQ(L::_compactProfileLines("supercalifragilistic word", 5),
              (Lines{"supercalifragilistic", "word"}));
    EXPECT_EQ(L::_compactProfileLines("  a\n\tb  ", 3), (Lines{"a b"}));
    EXPECT_EQ(L::_compactProfileLines(" \t ", 5), Lines{});
}

TEST(ReceiptLayoutTest, WrappedTextLinesKeepTheLinefeedForTheLastLine) {
    // The arguments after the text are the line limit, width, align, linefeed and weight. textLine
    // takes weight before linefeed, so the 3 and 1 here appear as 1 and 3 in the expected last
    // line. "gamma delta" is exactly 11 long and stays whole.
    const auto lines = L::_wrappedReceiptTextLines("alpha beta gamma delta", 2, 11, 1, 3, 1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], textLine("alpha beta", 1, 1, 1));
    EXPECT_EQ(lines[1], textLine("gamma delta", 1, 1, 3));

    // The limit drops the rest of the text without a mark, and the requested linefeed goes to the
    // last line that is kept, here the only one.
    const auto cut = L::_wrappedReceiptTextLines("alpha beta gamma delta", 1, 11, 0, 2);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0], textLine("alpha beta", 0, 0, 2));

    // A word longer than the line is cut only by the fitting.
    EXPECT_EQ(contents(L::_wrappedReceiptTextLines("abcdefghijkl xy", 3, 8)),
              (std::vector<std::string>{"abcdefg", "xy"}));
    // Blank text and a line limit of zero both give an empty list, so no blank paper is fed for
    // them.
    EXPECT_TRUE(L::_wrappedReceiptTextLines("   ", 2, 8).empty());
    EXPECT_TRUE(L::_wrappedReceiptTextLines("text", 0, 8).empty());
}

// A column uses its full width, unlike _fitReceiptText, which cuts to one less. Text that is too
// long loses its front when right aligned, so "123456" at 4 keeps the low digits "3456", and loses
// its end when left aligned. Short text is padded to the width, and a width of 0 gives an empty
// cell.
TEST(ReceiptLayoutTest, TableCellsAndRows) {
    struct Case {
        std::string text;
        int width;
        bool right;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"123456", 4, true, "3456"}, {"Tomato", 4, false, "Toma"},  {"ab", 4, true, "  ab"},
        {"ab", 4, false, "ab  "},    {" a  b ", 5, false, "a b  "}, {"ab", 0, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(L::_fitReceiptColumn(c.text, c.width, c.right), c.expected);
    }
    // Only indexes present in both lists print.
    EXPECT_EQ(L::_receiptTableLine({"1", "Tea", "2"}, {2, 5}, {0}), " 1 Tea  ");

    // The arguments are the row limit, the right-aligned columns, the cells, the widths and the
    // index of the column that wraps. At width 8 the name needs four rows, one word each, because
    // "Fresh Milk" is already 10 long. Only the first row carries the other cells; the next rows
    // leave them blank so the columns stay aligned. Each row is 2 + 8 + 4 plus two gaps, 16 in
    // all.
    const std::vector<std::string> rows =
        L::_receiptTableWrappedRows(2, {0, 2}, {"1", "Fresh Milk Toned 500ml", "2"}, {2, 8, 4}, 1);
    EXPECT_EQ(rows, (std::vector<std::string>{" 1 Fresh       2", "   Milk         "}));
    // The same four-row name under a limit of three, which shows that the limit and not the text
    // sets the count.
    const std::vector<std::string> three =
        L::_receiptTableWrappedRows(3, {0, 2}, {"1", "Fresh Milk Toned 500ml", "2"}, {2, 8, 4}, 1);
    EXPECT_EQ(three.size(), 3u);
    // A word wider than its column is cut by the column fitting.
    EXPECT_EQ(L::_receiptTableWrappedRows(3, {}, {"Pomegranates"}, {6}, 0),
              (std::vector<std::string>{"Pomegr"}));
}

// The item column takes what the fixed columns and the single blanks between columns leave over.
// On 58 mm with a serial that is 32 - (2 + 4 + 6 + 7) - 4 = 9, and without the serial its 2
// characters and one blank go to the item, giving 12. At 24 only 1 would be left, so the item
// column is held at 6 and the row grows to 29.
TEST(ReceiptLayoutTest, BillTableWidths) {
    struct Case {
        const char* mode;
        const char* paper;
        std::int64_t lineWidth;
        bool serial;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"recommended", "58mm", 0, true, {2, 9, 4, 6, 7}},
        {"recommended", "58mm", 0, false, {12, 4, 6, 7}},
        {"auto", "80mm", 0, true, {3, 14, 5, 7, 9}},
        {"auto", "80mm", 0, false, {18, 5, 7, 9}},
        {"recommended", "80mm", 0, true, {3, 20, 5, 7, 9}},
        {"recommended", "80mm", 0, false, {24, 5, 7, 9}},
        {"auto", "58mm", 24, true, {2, 6, 4, 6, 7}},  // the row is then 29 long
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.paper);
        BillingPrintProfile profile = profileFor(c.mode, c.paper, c.lineWidth);
        profile.showItemSerial = c.serial;
        EXPECT_EQ(L::_billTableWidthsForProfile(L::_billingLineWidth(&profile), profile),
                  c.expected);
    }
    // Joins header, widths and alignment for the narrow case: the columns add up to 25 and four
    // blanks make 29. Length is counted in code points, as the layout itself counts it.
    BillingPrintProfile profile = profileFor("auto", "58mm", 24);
    profile.showItemSerial = true;
    const auto widths = L::_billTableWidthsForProfile(24, profile);
    EXPECT_EQ(codePointLength(L::_receiptTableLine(L::_billTableHeaderValues(profile), widths,
                                                   L::_billTableRightAligned(profile))),
              29u);

    // Hiding a column removes it from the headers and also shifts the right-aligned indexes, so
    // Total moves from 4 to 3. Headers, widths and alignment have to follow the same switches, or
    // a column would get its neighbour's width or side.
    profile.showItemRate = false;
    EXPECT_EQ(L::_billTableHeaderValues(profile),
              (std::vector<std::string>{"#", "Item", "Qty", "Total"}));
    EXPECT_EQ(L::_billTableRightAligned(profile), (std::set<int>{0, 2, 3}));
    profile.showItemSerial = false;
    profile.showItemTotal = false;
    EXPECT_EQ(L::_billTableHeaderValues(profile), (std::vector<std::string>{"Item", "Qty"}));
    // With serial, rate and total hidden the item column gets 32 - 4 - 1 = 27.
    EXPECT_EQ(L::_billTableWidthsForProfile(32, profile), (std::vector<int>{27, 4}));
}

// The item index counts from zero and the printed serial from one, so index 0 prints "1" and index
// 4 prints "5". The name is trimmed and set in capitals by default. The rate prints as "12.50" but
// the amount 2 * 12.5 as "25", since whole numbers lose their decimals.
TEST(ReceiptLayoutTest, BillItemValuesAndClassicLines) {
    BillingPrintProfile profile = profileFor("auto", "58mm");
    profile.showItemSerial = true;
    BillingBillItem line = item("  masala chai special blend ", "Tea", 2, 12.5);
    EXPECT_EQ(L::_billItemTableValues(line, 0, profile),
              (std::vector<std::string>{"1", "MASALA CHAI SPECIAL BLEND", "2", "12.50", "25"}));
    // An allocated gross amount, when present, replaces quantity times rate in the last cell:
    // 24.99 instead of 25.
    line.allocatedGrossAmount = 24.99;
    EXPECT_EQ(L::_billItemTableValues(line, 4, profile).back(), "24.99");
    EXPECT_EQ(L::_billItemTableValues(line, 4, profile).front(), "5");

    profile.uppercaseItemNames = false;
    EXPECT_EQ(L::_printItemName("  Tea  ", profile), "Tea");

    profile.uppercaseItemNames = true;
    // Clearing the allocated amount brings back the computed 25 for the classic lines below.
    line.allocatedGrossAmount.reset();
    // The serial is part of the text that wraps: "7. MASALA CHAI SPECIAL" is 22 long, and adding
    // BLEND would make 28 on a line of 24. The figures follow as a separate line with align 2; at
    // 23 characters it just fits.
    const auto lines = L::_classicBillItemLines(line, 6, profile, 24);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], textLine("7. MASALA CHAI SPECIAL", 0, 1));
    EXPECT_EQ(lines[1], textLine("BLEND", 0, 1));
    // Parts joined with two blanks come out with one after the fitting.
    EXPECT_EQ(lines[2], textLine("Qty 2 Rate 12.50 Amt 25", 2));
    // Too long for the line: cut one short of the width.
    EXPECT_EQ(L::_classicBillItemLines(line, 6, profile, 16)[2], textLine("Qty 2 Rate 12.5", 2));

    // Without serial and rate, the name has no number before it and the figures line closes up
    // with no gap where the rate stood.
    profile.showItemSerial = false;
    profile.showItemRate = false;
    profile.paperSize = "80mm";
    const auto wide = L::_classicBillItemLines(line, 0, profile, 42);
    EXPECT_EQ(contents(wide),
              (std::vector<std::string>{"MASALA CHAI SPECIAL BLEND", "Qty 2 Amt 25"}));
}

// An item of the General category with its tax fields left at their defaults gives no line at all,
// even in the detailed style. With a tax code and rate, the category, HSN code and tax label are
// trimmed and joined by bars. The tax amounts in this case are zero, so the label comes from
// category and rate alone. The joined text stays on one line and is cut, not wrapped: at width 12
// only 11 characters remain.
TEST(ReceiptLayoutTest, DetailedLineOnlyInTheDetailedStyle) {
    BillingPrintProfile profile = profileFor("auto", "80mm");
    profile.templateStyle = "detailed";
    const BillingBillItem plain = item("Rice", " General ", 1, 50);
    EXPECT_TRUE(L::_detailedBillItemLines(plain, profile, 42).empty());

    const BillingBillItem snack =
        withTax(item("Chips", " Snacks ", 1, 20), "gst", 5, 0, " 2106 ", 0, 0, 0);
    EXPECT_EQ(L::_detailedBillItemLines(snack, profile, 42),
              (std::vector<PrintLine>{textLine("Snacks | HSN 2106 | GST 5%")}));
    EXPECT_EQ(contents(L::_detailedBillItemLines(snack, profile, 12)),
              (std::vector<std::string>{"Snacks | HS"}));

    for (const char* style : {"compact", "classic", "custom"}) {
        profile.templateStyle = style;
        EXPECT_TRUE(L::_detailedBillItemLines(snack, profile, 42).empty()) << style;
    }
    // The recommended mode always uses the compact style.
    profile.templateStyle = "detailed";
    profile.windowsPrintMode = "recommended";
    EXPECT_TRUE(L::_detailedBillItemLines(snack, profile, 42).empty());
}

// The category is matched by case, so "GST" prints as "No Tax", as does "none" whatever its rates.
// The cess part appears only when the cess is not zero; NaN is not equal to zero, so it is
// printed.
TEST(ReceiptLayoutTest, TaxRateLabelAndCompactNumbers) {
    EXPECT_EQ(L::_taxRateLabel("gst", 28, 12), "GST 28%+C 12%");
    EXPECT_EQ(L::_taxRateLabel("gst", 18, 0), "GST 18%");
    EXPECT_EQ(L::_taxRateLabel("vat", 12.5, 0), "VAT / State Tax 12.50%");
    EXPECT_EQ(L::_taxRateLabel("none", 18, 2), "No Tax");
    EXPECT_EQ(L::_taxRateLabel("GST", 18, 0), "No Tax");
    EXPECT_EQ(L::_taxRateLabel("gst", 5, std::nan("")), "GST 5%+C NaN%");

    struct Case {
        double value;
        const char* expected;
    };
    // Whole numbers print without decimals and others with exactly two. 0.125 is exact in binary
    // and its tie rounds up to 0.13, while 2.675 is stored slightly below that value and gives
    // 2.67. Negative zero prints as "0", and -0.004 keeps its two decimals but loses its sign.
    const Case cases[] = {{2, "2"},        {2.5, "2.50"},        {-1, "-1"},
                          {0, "0"},        {-0.0, "0"},          {0.125, "0.13"},
                          {2.675, "2.67"}, {1234567, "1234567"}, {-0.004, "0.00"}};
    for (const auto& c : cases) {
        EXPECT_EQ(L::_compactMoney(c.value), c.expected) << c.value;
        EXPECT_EQ(L::_formatBillingQuantity(c.value), c.expected) << c.value;
    }
}

// A timestamp built from a date alone is midnight, and the part below a second is not printed. In
// the store label one blank goes between all characters, so the blank between two words becomes
// three. Runs of white space collapse first, an empty label becomes STORE, and capitals work
// beyond ASCII.
TEST(ReceiptLayoutTest, DatesTimesAndStoreLabel) {
    const Timestamp t = Timestamp::local(2026, 3, 5, 14, 7, 9, 120);
    EXPECT_EQ(L::_formatReceiptDate(t), "05/03/2026");
    EXPECT_EQ(L::_formatReceiptTime(t), "14:07:09");
    EXPECT_EQ(L::_formatReceiptTime(Timestamp::local(2026, 12, 31)), "00:00:00");
    EXPECT_EQ(L::_formatReceiptDate(Timestamp::local(2026, 12, 31, 23, 59, 59)), "31/12/2026");

    EXPECT_EQ(L::_formatStoreLabel("Main road"), "* M A I N   R O A D *");
    EXPECT_EQ(L::_formatStoreLabel("  shop\t 7 "), "* S H O P   7 *");
    EXPECT_EQ(L::_formatStoreLabel(""), "* S T O R E *");
    EXPECT_EQ(L::_formatStoreLabel(" \n "), "* S T O R E *");
    EXPECT_EQ(L::_formatStoreLabel("caf\u00E9"), "* C A F \u00C9 *");
}

// The estimate, printed and saved states win over the amounts paid. For "paid", each amount must
// reach 0.005 on its own: 0.004 in cash and 0.004 in UPI name no method, although their sum would
// pass. Other states, "Paid" with a capital among them, print as CREDIT even when cash is
// recorded.
TEST(ReceiptLayoutTest, PaymentStatus) {
    struct Case {
        const char* status;
        double cash, upi;
        const char* expected;
    };
    const Case cases[] = {
        {"estimate", 5, 5, "ESTIMATE"},  {"printed", 0, 0, "PRINTED"},
        {"saved", 0, 0, "SAVED"},        {"paid", 10, 5, "PAID CASH+UPI"},
        {"paid", 0, 5, "PAID UPI"},      {"paid", 10, 0, "PAID CASH"},
        {"paid", 0, 0, "PAID"},          {"paid", 0.004, 0.004, "PAID"},
        {"paid", 0.005, 0, "PAID CASH"}, {"unpaid", 10, 0, "CREDIT"},
        {"Paid", 10, 0, "CREDIT"},
    };
    for (const auto& c : cases) {
        BillingBill bill;
        bill.status = c.status;
        bill.cashPaid = c.cash;
        bill.upiPaid = c.upi;
        EXPECT_EQ(L::_paymentStatusForPrint(bill), c.expected)
            << c.status << " " << c.cash << " " << c.upi;
    }
}

TEST(ReceiptLayoutTest, SalesReturnStatus) {
    struct Case {
        bool exchange;
        double returnTotal, exchangeTotal;
        double cashReceived, upiReceived;
        const char* refundMode;
        double cashRefund, upiRefund;
        const char* expected;
    };
    const Case cases[] = {
        {true, 100, 100, 0, 0, "cash", 0, 0, "EVEN EXCHANGE"},
        {true, 100, 100.004, 0, 0, "cash", 0, 0, "EVEN EXCHANGE"},
        {true, 100, 150, 20, 30, "none", 0, 0, "EXCHANGE CASH+UPI"},
        {true, 100, 150, 0, 50, "none", 0, 0, "EXCHANGE UPI"},
        {true, 100, 150, 50, 0, "none", 0, 0, "EXCHANGE CASH"},
        {true, 100, 150, 0, 0, "none", 0, 0, "EXCHANGE"},
        // Money going back after an exchange reads like a return.
        {true, 150, 100, 0, 0, "cash", 50, 0, "REFUND CASH"},
        {true, 150, 100, 0, 0, "credit_adjustment", 0, 0, "CREDIT ADJUSTED"},
        {false, 100, 0, 0, 0, "credit_adjustment", 0, 0, "CREDIT ADJUSTED"},
        {false, 100, 0, 0, 0, "split", 60, 40, "REFUND CASH+UPI"},
        {false, 100, 0, 0, 0, "upi", 0, 100, "REFUND UPI"},
        {false, 100, 0, 0, 0, "cash", 100, 0, "REFUND CASH"},
        {false, 100, 0, 0, 0, "none", 0, 0, "REFUND"},
        {false, 100, 0, 0, 0, "cash", 0.004, 0, "REFUND"},
    };
    for (const auto& c : cases) {
        BillingSalesReturn r;
        r.total = c.returnTotal;
        if (c.exchange) {
            // One item at the full exchange total keeps the item list in step with exchangeTotal,
            // and its presence marks the return as an exchange.
            r.exchangeItems.push_back(item("Swap", "General", 1, c.exchangeTotal));
        }
        r.exchangeTotal = c.exchangeTotal;
        r.cashReceived = c.cashReceived;
        r.upiReceived = c.upiReceived;
        r.refundMode = c.refundMode;
        r.cashRefund = c.cashRefund;
        r.upiRefund = c.upiRefund;
        EXPECT_EQ(L::_salesReturnStatusForPrint(r), c.expected) << c.expected;
    }
}

// Uses the recommended mode, so the line is 32 wide on 58 mm and 48 on 80 mm, as the expected
// separators rely on.
BillingPrintProfile business(std::string paper, std::string shop, std::string address,
                             std::string mobile, bool uid) {
    BillingPrintProfile profile = profileFor("recommended", std::move(paper));
    profile.shopName = std::move(shop);
    profile.address = std::move(address);
    profile.mobile = std::move(mobile);
    profile.showStoreUid = uid;
    return profile;
}

// Covers which header parts appear and in what order: separator and shop name, address, mobile,
// store label, closing separator. The final flag asks for a large shop name, and leaving it out
// acts like false.
TEST(ReceiptLayoutTest, HeaderBlock) {
    const std::string sep32(32, '-');
    const std::string label = "* M A I N *";

    // A mobile number alone: the leading separator belongs to the shop name.
    EXPECT_EQ(
        L::_buildBillingHeaderLines(business("58mm", "", "", " 98450 12345 ", false), label, true),
        (std::vector<PrintLine>{textLine("Mob: 98450 12345", 1, 1), textLine(sep32, 1)}));

    // 16 characters on 32 print at double size; 17 do not.
    const auto large = L::_buildBillingHeaderLines(
        business("58mm", " Sharma Sweets 16", "", "", false), label, true);
    ASSERT_EQ(large.size(), 3u);
    EXPECT_EQ(large[0], textLine(sep32, 1));
    // textLine leaves width, height and zoom at their defaults, so the three fields that make the
    // double size are set by hand. Doubled, 16 characters take exactly 32 places, while 17 would
    // need 34.
    PrintLine doubled = textLine("SHARMA SWEETS 16", 1, 2);
    doubled.width = 1;
    doubled.height = 1;
    doubled.fontZoom = 2;
    EXPECT_EQ(large[1], doubled);
    EXPECT_EQ(large[2], textLine(sep32, 1));
    const auto notLarge = L::_buildBillingHeaderLines(
        business("58mm", "Sharma Sweets 17x", "", "", false), label, true);
    EXPECT_EQ(notLarge[1], textLine("SHARMA SWEETS 17X", 1, 2));
    // Four characters would easily fit doubled, so only the flag keeps this name at normal size.
    const auto notAsked =
        L::_buildBillingHeaderLines(business("58mm", "Tiny", "", "", false), label, false);
    EXPECT_EQ(notAsked[1], textLine("TINY", 1, 2));

    // The address wraps two short of the line on 58 mm and keeps two lines.
    const std::string address =
        "Shop 12, Ground Floor, Lakshmi Complex, Old Market Road, Near Bus Stand, Mysuru";
    // Both lines fill the 30 places exactly, and the words after the second line are dropped. With
    // no shop name there is no leading separator, yet the closing one stays.
    const auto narrow = L::_buildBillingHeaderLines(business("58mm", "", address, "", true), label);
    EXPECT_EQ(narrow, (std::vector<PrintLine>{
                          textLine("Shop 12, Ground Floor, Lakshmi", 1, 1),
                          textLine("Complex, Old Market Road, Near", 1, 1),
                          textLine("UID: * M A I N *", 1),
                          textLine(sep32, 1),
                      }));
    // The first line stops at 43 characters because "Market" would bring it to 50. Two lines now
    // hold the whole address, and the store label gets a longer prefix than on narrow paper.
    const auto wide = L::_buildBillingHeaderLines(business("80mm", "", address, "", true), label);
    const std::string sep48(48, '-');
    EXPECT_EQ(wide, (std::vector<PrintLine>{
                        textLine("Shop 12, Ground Floor, Lakshmi Complex, Old", 1, 1),
                        textLine("Market Road, Near Bus Stand, Mysuru", 1, 1),
                        textLine("Lumbrisk UID: * M A I N *", 1),
                        textLine(sep48, 1),
                    }));

    // No business details: the store label alone, bold when asked large.
    EXPECT_EQ(L::_buildBillingHeaderLines(business("58mm", " ", "", "", true), label, true),
              (std::vector<PrintLine>{textLine(label, 1, 1)}));
    // Without the flag the lone label has weight 0. A blank shop name counts as missing, and with
    // the label switched off as well the header is empty, without separators.
    EXPECT_EQ(L::_buildBillingHeaderLines(business("58mm", "", "", "", true), label),
              (std::vector<PrintLine>{textLine(label, 1, 0)}));
    EXPECT_TRUE(L::_buildBillingHeaderLines(business("58mm", "", "", "", false), label).empty());
}

// The profile's footer text, when not blank, replaces the text passed in; two blanks count as no
// text. The powered-by line follows in each case here. It is 34 long, so on 32 its last word
// wraps.
TEST(ReceiptLayoutTest, FooterBlock) {
    BillingPrintProfile profile = profileFor("recommended", "58mm");
    profile.footerText = "  ";
    EXPECT_EQ(L::_billingFooterLines("Thank you", true, 1, profile, 32),
              (std::vector<PrintLine>{
                  textLine("Thank you", 1),
                  textLine("Powered by Lumbrisk | Android +", 1),
                  textLine("PC", 1),
              }));
    profile.footerText = " Visit again soon, we deliver within five kilometres of the shop ";
    // The width comes from the argument and not from the profile, which is still for 58 mm paper.
    // The linefeed of 2 goes to the last footer line only; the powered-by line keeps 1.
    EXPECT_EQ(L::_billingFooterLines("Thank you for your business", false, 2, profile, 42),
              (std::vector<PrintLine>{
                  textLine("Visit again soon, we deliver within five", 1),
                  textLine("kilometres of the shop", 1, 0, 2),
                  textLine("Powered by Lumbrisk | Android + PC", 1),
              }));
    profile.footerText = "";
    EXPECT_EQ(contents(L::_billingFooterLines("", false, 2, profile, 42)),
              (std::vector<std::string>{"Powered by Lumbrisk | Android + PC"}));
}

}  // namespace
}  // namespace lumbrisk

/*
 * Checks how a shop's own receipt template is turned into print lines. The text is split into
 * lines, item blocks are repeated for the items under their category rows, tokens in braces are
 * replaced by bill or item values, and leading tags set alignment and weight before the line is
 * cut to the paper width. Most tests go through the local build helper with sampleBill and
 * shopProfile; others call the single steps directly to pin down tags, token order and the limit
 * on expansion.
 */
#include "printing/core/custom_receipt_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "printing/core/receipt_layout.h"
#include "printing/receipt_test_support.h"

namespace lumbrisk {
namespace {

using namespace receipt_test;
using T = CustomReceiptTemplate;
using TextLines = std::vector<std::string>;

// The samosa line is 3 x 15 = 45 less 10%, so 40.50 net. Its stored tax is contained in that
// price: 38.57 + 1.93 = 40.50. The tea line has no stored tax, which lets the tests tell stored
// figures from computed ones.
BillingBill sampleBill() {
    return billOf({
        item("Masala Tea", "Tea", 2, 12.5),
        withTax(withDiscount(item("Samosa", "Snacks", 3, 15), "percent", 10), "gst", 5, 0, "2106",
                38.57, 1.93, 0),
    });
}

// The spaces around the shop name are deliberate, since the receipt must show it trimmed. An empty
// template selects the default one.
BillingPrintProfile shopProfile(std::string customTemplate = "") {
    BillingPrintProfile profile = profileFor("auto", "58mm");
    profile.templateStyle = "custom";
    profile.shopName = " Sharma Sweets ";
    profile.address = "MG Road";
    profile.mobile = "98450 12345";
    profile.customReceiptTemplate = std::move(customTemplate);
    return profile;
}

// Passes a fixed slot, store label and title. The label is printed as the heading only when the
// profile has no shop name.
std::vector<PrintLine> build(const BillingBill& bill, const BillingPrintProfile& profile,
                             int width = 32) {
    return T::_buildCustomBillingReceiptLines(bill, profile, width, "S3", "* S H A R M A *",
                                              "Paid Bill");
}

TEST(CustomReceiptTemplateTest, DefaultTemplate) {
    const std::string dashes(32, '-');
    const auto lines = build(sampleBill(), shopProfile());
    // Amounts from tokens drop their zeros when whole ("Amt 25"), while category and discount rows
    // keep two decimals ("25.00"). The total is 70 - 4.50 = 65.50 with no tax added, as the price
    // includes it. The empty party leaves just "Party:", without the space after it.
    EXPECT_EQ(lines, (std::vector<PrintLine>{
                         textLine("Sharma Sweets", 1, 1),
                         textLine("MG Road", 1),
                         textLine("Mobile: 98450 12345", 1),
                         textLine(dashes),
                         textLine("PAID BILL #42 S3", 0, 1),
                         textLine("05/03/2026 14:07:09"),
                         textLine("Party:"),
                         textLine(dashes),
                         textLine("Tea", 0, 1),
                         textLine("2 x MASALA TEA"),
                         textLine("Rate 12.50  Amt 25"),
                         textLine("Tea subtotal               25.00", 0, 1),
                         textLine("Snacks", 0, 1),
                         textLine("3 x SAMOSA"),
                         textLine("Rate 15  Amt 45"),
                         textLine("Item discount (10.00%)     -4.50"),
                         textLine("Item net                   40.50"),
                         textLine("Snacks subtotal (net)      40.50", 0, 1),
                         textLine(dashes),
                         textLine("Subtotal 70"),
                         textLine("Discount 4.50"),
                         textLine("Tax 1.93"),
                         textLine("TOTAL 65.50"),
                         textLine("PAID CASH"),
                         // The footer's line break stays inside one line and
                         // counts as one character of the width.
                         textLine("Thank you\nPowered by Lumbrisk | "),
                         textLine(""),
                     }));
}

TEST(CustomReceiptTemplateTest, BlankTemplateAndBlankFields) {
    BillingPrintProfile profile = shopProfile(" \r\n\t ");
    profile.address = " ";
    profile.mobile = "";
    profile.shopName = "";
    const auto lines = build(sampleBill(), profile);
    // The default template, with the store label for the missing shop name.
    EXPECT_EQ(lines[0], textLine("* S H A R M A *", 1, 1));
    // A blank value does not remove its line, so the receipt keeps its shape and later lines keep
    // their places.
    EXPECT_EQ(lines[1], textLine("", 1));
    EXPECT_EQ(lines[2], textLine("Mobile:", 1));
}

TEST(CustomReceiptTemplateTest, ItemsBlocks) {
    const BillingBill bill = billOf({item("Tea", "Tea", 1, 10), item("Bun", "Tea", 2, 5)});
    struct Case {
        const char* name;
        std::string text;
        TextLines expected;
    };
    // Headings and subtotals come from the category rows, not from the template, so they surround
    // the items in each repeated block. Lines may end in LF, CRLF or a lone CR, and spaces around
    // a block marker are ignored.
    const std::vector<Case> cases = {
        {"no items block prints no items", "Head\nTOTAL {total}", {"Head", "TOTAL 20"}},
        {"unclosed block repeats at the end",
         "Head\n {{items}} \n- {item} {qty}",
         {"Head", "Tea", "- TEA 1", "- BUN 2", "Tea subtotal               20.00"}},
        {"empty block repeats the default lines",
         "{{items}}\r\n{{/items}}\rEnd",
         {"Tea", "1. TEA", "   1 x 10 = 10", "2. BUN", "   2 x 5 = 10",
          "Tea subtotal               20.00", "End"}},
        {"unclosed empty block prints nothing", "Head\n{{items}}", {"Head"}},
        {"{items} before a block: default lines, rest of line dropped",
         "A\nx {items} y\nB",
         {"A", "Tea", "1. TEA", "   1 x 10 = 10", "2. BUN", "   2 x 5 = 10",
          "Tea subtotal               20.00", "B"}},
        {"{items} after a block prints literally",
         "{{items}}\n{item}\n{{/items}}\nsee {items} {total}",
         {"Tea", "TEA", "BUN", "Tea subtotal               20.00", "see {items} 20"}},
        {"a second block repeats again",
         "{{items}}\n{item}\n{{/items}}\n{{items}}\n#{serial}\n{{/items}}",
         {"Tea", "TEA", "BUN", "Tea subtotal               20.00", "Tea", "#1", "#2",
          "Tea subtotal               20.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(contents(build(bill, shopProfile(c.text))), c.expected);
    }
}

TEST(CustomReceiptTemplateTest, LineTags) {
    struct Case {
        std::string line;
        PrintLine expected;
    };
    // Tags count only at the start of a line and only in capitals. The last alignment wins, but a
    // heavier weight is not lowered by a later [B]. Leading spaces are kept and trailing ones
    // dropped, and a tab becomes two spaces. The cut to the width comes after the tags are
    // removed, so "[C]" uses up none of the 32 characters.
    const std::vector<Case> cases = {
        {"[B][C]Total", textLine("Total", 1, 1)},
        {"[C][B]Total", textLine("Total", 1, 1)},
        {"[BB]Big", textLine("Big", 0, 2)},
        {"[BB][B]Big", textLine("Big", 0, 2)},
        {"[C][R]x", textLine("x", 2)},
        {"[R][C][L]x", textLine("x", 0)},
        {"Total [B]", textLine("Total [B]")},
        {"[c]lower", textLine("[c]lower")},
        {"  indent  \t ", textLine("  indent")},
        {"a\tb", textLine("a  b")},
        {"[C]" + std::string(40, 'x'), textLine(std::string(32, 'x'), 1)},
        {"[C]", textLine("", 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(T::_customTemplateTextLine(c.line, 32), c.expected);
    }
    EXPECT_EQ(T::_customTemplateTextLine("text", 0).content, "");
}

TEST(CustomReceiptTemplateTest, ItemTokensOverrideBillTokensInsideTheBlock) {
    const BillingBill bill = sampleBill();
    const std::string text =
        "tax {tax} cess {cess} taxable {taxable} disc {item_discount}\n"
        "{{items}}\n"
        "{item}: tax {tax} taxable {taxable} disc {item_discount} net {line_net} "
        "{hsn}/{category}/{tax_rate}\n"
        "{{/items}}";
    // Width 64 is just enough for the samosa line, which is exactly that long; a narrower one
    // would cut the rate at its end.
    const TextLines lines = contents(build(bill, shopProfile(text), 64));
    // The bill's figures come from its tax summary (the tea line, without a
    // stored snapshot, is taxed afresh with its share of the discount).
    EXPECT_EQ(lines[0], "tax 1.93 cess 0 taxable 61.96 disc 4.50");
    // Inside the block the same token names mean the line's own stored values, so tea shows 0
    // although the bill summary counts it. Index 1 is the heading and index 3 the subtotal.
    EXPECT_EQ(lines[2], "MASALA TEA: tax 0 taxable 0 disc 0 net 25 /Tea/0");
    EXPECT_EQ(lines[5], "SAMOSA: tax 1.93 taxable 38.57 disc 4.50 net 40.50 2106/Snacks/5");
}

TEST(CustomReceiptTemplateTest, BillTokens) {
    BillingBill bill = sampleBill();
    bill.partyName = "  Ravi  ";
    bill.waiterTip = 5;
    bill.cashPaid = 40;
    bill.upiPaid = 30.5;
    const CustomTokens tokens =
        T::_customBillTokens(bill, shopProfile(), "S3", "* S H A R M A *", "Duplicate Bill");
    TextLines keys;
    for (const auto& [key, value] : tokens) {
        keys.push_back(key);
    }
    // The order is part of the contract, because replacement goes through the tokens in this order
    // and it decides which values are expanded again.
    EXPECT_EQ(
        keys,
        (TextLines{"store",          "shop_name",     "address", "mobile",  "title",    "bill_no",
                   "slot",           "date",          "time",    "party",   "subtotal", "discount",
                   "item_discount",  "bill_discount", "taxable", "tax",     "cess",     "total_tax",
                   "total",          "bill_total",    "tip",     "payable", "cash",     "upi",
                   "payment_status", "footer"}));
    auto value = [&](const std::string& key) {
        for (const auto& [k, v] : tokens) {
            if (k == key)
                return v;
        }
        return std::string("?");
    };
    EXPECT_EQ(value("title"), "DUPLICATE BILL");
    EXPECT_EQ(value("party"), "Ravi");
    // The tip is added to what is due: 65.50 + 5 = 70.50, which matches 40 in cash plus 30.50 by
    // UPI.
    EXPECT_EQ(value("payable"), "70.50");
    EXPECT_EQ(value("tip"), "5");
    EXPECT_EQ(value("payment_status"), "PAID CASH+UPI");
    EXPECT_EQ(value("item_discount"), "4.50");
    EXPECT_EQ(value("bill_discount"), "0");
    EXPECT_EQ(value("footer"), "Thank you\nPowered by Lumbrisk | Android + PC");

    const CustomTokens items = T::_customBillItemTokens(bill.items[1], 6, shopProfile());
    // The index counts from 0 and the printed serial from 1, so index 6 gives "7".
    EXPECT_EQ(items.front(), (std::pair<std::string, std::string>{"serial", "7"}));
    EXPECT_EQ(items.size(), 14u);
}

TEST(CustomReceiptTemplateTest, ReplacementIsSequential) {
    const CustomTokens tokens = {{"a", "{b}"}, {"b", "B"}, {"c", "{a}"}};
    // A value that names a later key is replaced again; an earlier key is not.
    EXPECT_EQ(T::_applyCustomBillTokens("{a} {c} {x} {", tokens), "B {a} {x} {");
    // Extra keys take the bill key's place; new ones follow.
    EXPECT_EQ(T::_applyCustomBillTokens("{d}{b}", tokens, {{"d", "{a}"}, {"b", "2"}}), "{a}2");
    EXPECT_EQ(T::_applyCustomBillTokens("{a}", tokens, {{"b", "2"}}), "2");

    BillingBill bill = sampleBill();
    bill.partyName = "{total}";
    // The key total comes after party and is still expanded inside the party name; store comes
    // before it, so its braces print as they are.
    EXPECT_EQ(contents(build(bill, shopProfile("Party {party}"))), (TextLines{"Party 65.50"}));
    bill.partyName = "{store}";
    EXPECT_EQ(contents(build(bill, shopProfile("Party {party}"))), (TextLines{"Party {store}"}));
}

TEST(CustomReceiptTemplateTest, SelfMultiplyingValuesStayBounded) {
    // Each value names a later token many times over: without a bound the
    // expansion would grow as 200 x 200 per level.
    std::string unit, hsn;
    for (int i = 0; i < 200; ++i) {
        unit += "{hsn}";
        hsn += "{tax_rate}";
    }
    // The name expands to 200 {hsn} tokens and each of those to 200 {tax_rate} tokens: 40,000
    // tokens of 10 bytes, or 400,000 bytes, from one short name.
    BillingBillItem line = item("{unit}", "Misc", 1, 10);
    line.unit = unit;
    line.hsnCode = hsn;
    BillingPrintProfile profile = shopProfile("{{items}}\n{item}\n{{/items}}");
    // Capitals would turn the name into {UNIT}, which is not how the key is spelled, and the chain
    // would not start.
    profile.uppercaseItemNames = false;
    const auto lines = build(billOf({line}), profile);
    ASSERT_FALSE(lines.empty());
    for (const auto& printed : lines) {
        EXPECT_LE(codePointLength(printed.content), 32u);
    }
    // The untaxed line has rate 0, so the chain ends in a row of zeros, cut to the paper width.
    // Index 0 is the category heading.
    EXPECT_EQ(lines[1].content, std::string(32, '0'));
    const std::string expanded =
        T::_applyCustomBillTokens("{item}", {}, T::_customBillItemTokens(line, 0, profile));
    // Calls the replacement directly, because the printed line is cut to 32 characters and would
    // hide how long the expanded text had become.
    EXPECT_LE(expanded.size(), T::kMaxExpandedBytes);
}

}  // namespace
}  // namespace lumbrisk

/*
 * Pins down how purchases, purchase returns and supplier payments are read from stored JSON, what
 * amounts they derive, and how they are written back. Rows are parsed and read with fromJson, then
 * checked field by field or written with toJson and compared as text, so key order and number
 * format count. Many cases are older or damaged rows, where a missing or unreadable value has to
 * fall back in a definite way. Tests that depend on the current time or on new ids create a fixed
 * clock before they read.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "store/records/billing_purchase.h"
#include "store_test_support.h"

namespace lumbrisk {
namespace {

// The part that purchase lines and return lines have in common, up to and including the closing
// brace. Callers put the opening brace and the line's own id key in front of it.
constexpr const char* kDefaultLine =
    R"("productId":"","productName":"","unit":"pcs","quantity":0.0,"rate":0.0,"hsnCode":"",)"
    R"("taxCategory":"none","taxRate":0.0,"cessRate":0.0,"taxIncluded":true,)"
    R"("taxableValue":0.0,"taxAmount":0.0,"cessAmount":0.0})";

// The clock has to exist before the first read, because a missing date is filled with the current
// time and must come out as the text in `now`. Ids are newly made as well and are spliced into the
// expected text.
TEST(BillingPurchaseRecords, DefaultsFromAnEmptyObject) {
    FixedLocalClock clock;
    const std::string now = "2026-01-02T03:04:05.000";

    const auto purchase = BillingPurchase::fromJson(Json::object());
    EXPECT_TRUE(clock.isNewId(purchase.id));
    EXPECT_EQ(writeJson(purchase.toJson()),
              R"({"id":")" + purchase.id + R"(","date":")" + now +
                  R"(","supplierId":"","supplierName":"","stockLocation":"godown","items":[],)"
                  R"("invoiceNumber":"","invoiceDate":null,"dueDate":null,"paymentMode":"cash",)"
                  R"("paidAmount":0.0,"note":""})");

    EXPECT_EQ(writeJson(BillingPurchaseItem::fromJson(Json::object()).toJson()),
              std::string(R"({"lineId":"",)") + kDefaultLine);
    EXPECT_EQ(writeJson(BillingPurchaseReturnItem::fromJson(Json::object()).toJson()),
              std::string(R"({"purchaseLineId":"",)") + kDefaultLine);

    const auto ret = BillingPurchaseReturn::fromJson(Json::object());
    EXPECT_TRUE(clock.isNewId(ret.id));
    EXPECT_EQ(writeJson(ret.toJson()),
              R"({"id":")" + ret.id + R"(","date":")" + now +
                  R"(","originalPurchaseId":"","originalInvoiceNumber":"","supplierId":"",)"
                  R"("supplierName":"","stockLocation":"godown","items":[],"refundMode":"cash",)"
                  R"("cashRefund":0.0,"upiRefund":0.0,"note":""})");

    const auto payment = BillingSupplierPayment::fromJson(Json::object());
    EXPECT_TRUE(clock.isNewId(payment.id));
    EXPECT_EQ(writeJson(payment.toJson()),
              R"({"id":")" + payment.id + R"(","date":")" + now +
                  R"(","supplierId":"","supplierName":"","amount":0.0,"paymentMode":"cash",)"
                  R"("note":"","invoiceAllocations":{}})");

    // The struct defaults are the values an empty row reads as.
    BillingPurchaseItem line;
    EXPECT_EQ(BillingPurchaseItem::fromJson(Json::object()), line);
    BillingPurchaseReturnItem returnLine;
    EXPECT_EQ(BillingPurchaseReturnItem::fromJson(Json::object()), returnLine);
}

// The fixtures are complete rows in the written form, so a renamed, reordered or dropped key shows
// up here as a change.
TEST(BillingPurchaseRecords, GoldenFilesRoundTripUnchanged) {
    expectStableRoundTrip<BillingPurchase>(fixture("purchase.json"));
    expectStableRoundTrip<BillingPurchaseReturn>(fixture("purchase_return.json"));
    expectStableRoundTrip<BillingSupplierPayment>(fixture("supplier_payment.json"));
}

TEST(BillingPurchaseRecords, DerivedAmountsOfTheGoldenPurchase) {
    const auto purchase = BillingPurchase::fromJson(parsed(fixture("purchase.json")));
    ASSERT_EQ(purchase.items.size(), 2u);
    // 10 × 95.5 + 47.75 tax on a tax-excluded rate; 2.5 × 42 tax-included.
    EXPECT_DOUBLE_EQ(purchase.items[0].total(), 1002.75);
    EXPECT_DOUBLE_EQ(purchase.items[1].total(), 105.0);
    EXPECT_DOUBLE_EQ(purchase.total(), 1107.75);
    // The purchase has 500 paid, which leaves 1107.75 - 500 = 607.75 due.
    EXPECT_DOUBLE_EQ(purchase.dueAmount(), 607.75);
    EXPECT_DOUBLE_EQ(purchase.inputTaxAmount(), 47.75);
    // Inventory cost leaves out the 47.75 of tax charged on top of the first line, but takes the
    // second line at its full 105 because its rate already includes tax.
    EXPECT_DOUBLE_EQ(purchase.inventoryCost(), 955.0 + 105.0);
    EXPECT_EQ(purchase.invoiceNumber, " INV-7 ");  // never trimmed
    EXPECT_FALSE(purchase.dueDate.has_value());

    const auto ret = BillingPurchaseReturn::fromJson(parsed(fixture("purchase_return.json")));
    // The return follows the same arithmetic: 191.0 of goods plus 9.55 of tax makes 200.55.
    EXPECT_DOUBLE_EQ(ret.total(), 200.55);
    EXPECT_DOUBLE_EQ(ret.inputTaxAmount(), 9.55);
    EXPECT_DOUBLE_EQ(ret.inventoryCost(), 191.0);
}

// Every case has the total 2 × 50 + 9 + 1 = 110. When paidAmount is missing or unreadable, cash
// and upi count as fully paid and credit as unpaid. A readable amount wins over the mode, so "40"
// on credit leaves 70 due. Modes are matched exactly, and an unknown one such as "card" or
// "Credit" becomes cash and is therefore paid in full.
TEST(BillingPurchaseRecords, PaidAmountOfOlderRowsFollowsThePaymentMode) {
    const std::string lines =
        R"("items":[{"quantity":2,"rate":50,"taxIncluded":false,"taxAmount":9,"cessAmount":1}])";
    struct Case {
        std::string stored;
        std::string mode;
        double paid;
        double due;
    };
    const Case cases[] = {
        {R"("paymentMode":"cash")", "cash", 110, 0},
        {R"("paymentMode":"upi")", "upi", 110, 0},
        {R"("paymentMode":"credit")", "credit", 0, 110},
        {R"("paymentMode":"card")", "cash", 110, 0},
        {R"("paymentMode":"Credit")", "cash", 110, 0},
        {R"("paymentMode":"credit","paidAmount":"40")", "credit", 40, 70},
        {R"("paymentMode":"credit","paidAmount":"n/a")", "credit", 0, 110},
        {R"("paymentMode":"upi","paidAmount":"n/a")", "upi", 110, 0},
        // Overpaid: kept as stored, with nothing due rather than a negative due.
        {R"("paymentMode":"cash","paidAmount":150)", "cash", 150, 0},
    };
    for (const auto& c : cases) {
        const auto p = BillingPurchase::fromJson(parsed("{" + lines + "," + c.stored + "}"));
        EXPECT_EQ(p.paymentMode, c.mode) << c.stored;
        EXPECT_DOUBLE_EQ(p.paidAmount, c.paid) << c.stored;
        EXPECT_DOUBLE_EQ(p.dueAmount(), c.due) << c.stored;
        // Negative zero compares equal to 0, so the check above would accept it; the sign bit is
        // the only thing that tells them apart.
        EXPECT_FALSE(std::signbit(p.dueAmount())) << c.stored;
    }
}

// Elements that are not objects are skipped before positions are counted. The line with the empty
// id stands at index 2 of the stored array but is the second line read, so it becomes
// "legacy:P7:1". The line that has its own id still takes up position 0.
TEST(BillingPurchaseRecords, LinesWithoutIdsGetLegacyIdsByPositionAmongReadLines) {
    const auto p = BillingPurchase::fromJson(
        parsed(R"({"id":"P7","items":[{"lineId":"keep"},5,{"lineId":""},null,{"lineId":null},)"
               R"("text",{}]})"));
    ASSERT_EQ(p.items.size(), 4u);
    EXPECT_EQ(p.items[0].lineId, "keep");
    EXPECT_EQ(p.items[1].lineId, "legacy:P7:1");
    EXPECT_EQ(p.items[2].lineId, "legacy:P7:2");
    EXPECT_EQ(p.items[3].lineId, "legacy:P7:3");

    // A legacy id is written out, so the next read keeps it unchanged.
    const auto again = BillingPurchase::fromJson(parsed(writeJson(p.toJson())));
    EXPECT_EQ(again, p);

    // A purchase without a stored id takes a new one, and its legacy ids with it.
    FixedLocalClock clock;
    // The new purchase id must be settled before the lines are named, since it is part of their
    // legacy ids.
    const auto fresh = BillingPurchase::fromJson(parsed(R"({"items":[{}]})"));
    EXPECT_TRUE(clock.isNewId(fresh.id));
    EXPECT_EQ(fresh.items[0].lineId, "legacy:" + fresh.id + ":0");

    // Return lines never get a legacy id.
    const auto r = BillingPurchaseReturn::fromJson(parsed(R"({"id":"R1","items":[{}]})"));
    EXPECT_EQ(r.items[0].purchaseLineId, "");
}

// Only the boolean false switches taxIncluded off. Null, 0 and the text "false" all leave it true,
// and purchase lines and return lines have to agree on this.
TEST(BillingPurchaseRecords, LineFieldReaders) {
    struct Case {
        std::string stored;
        bool taxIncluded;
    };
    for (const auto& c :
         {Case{"{}", true}, Case{R"({"taxIncluded":null})", true},
          Case{R"({"taxIncluded":"false"})", true}, Case{R"({"taxIncluded":0})", true},
          Case{R"({"taxIncluded":false})", false}, Case{R"({"taxIncluded":true})", true}}) {
        EXPECT_EQ(BillingPurchaseItem::fromJson(parsed(c.stored)).taxIncluded, c.taxIncluded)
            << c.stored;
        EXPECT_EQ(BillingPurchaseReturnItem::fromJson(parsed(c.stored)).taxIncluded, c.taxIncluded)
            << c.stored;
    }

    // One row mixes text, numbers and values out of range. Quantity and rate keep their sign, tax
    // rates are held between 0 and 100, and the taxable value and tax amounts do not go below 0.
    // Numbers given as text are parsed, and the numeric line id 7 turns into the text "7".
    const std::string stored =
        R"({"lineId":7,"unit":"","quantity":-2,"rate":"-3.5","hsnCode":" 0902 ",)"
        R"("taxCategory":"GST","taxRate":150,"cessRate":-5,"taxableValue":-1,)"
        R"("taxAmount":-0.5,"cessAmount":"2.25"})";
    const auto line = BillingPurchaseItem::fromJson(parsed(stored));
    EXPECT_EQ(line.lineId, "7");
    EXPECT_EQ(line.unit, "");  // an empty stored unit stays empty
    EXPECT_EQ(line.quantity, -2);
    EXPECT_EQ(line.rate, -3.5);
    EXPECT_EQ(line.hsnCode, "0902");
    EXPECT_EQ(line.taxCategory, "none");
    EXPECT_EQ(line.taxRate, 100);
    EXPECT_EQ(line.cessRate, 0);
    EXPECT_EQ(line.taxableValue, 0);
    EXPECT_EQ(line.taxAmount, 0);
    // The -0.5 has to become a plain zero. A negative zero would pass the equality check above and
    // could later be written with a minus sign.
    EXPECT_FALSE(std::signbit(line.taxAmount));
    EXPECT_EQ(line.cessAmount, 2.25);

    const auto returnLine = BillingPurchaseReturnItem::fromJson(parsed(stored));
    EXPECT_EQ(returnLine.taxRate, 100);
    EXPECT_EQ(returnLine.cessRate, 0);
    EXPECT_EQ(returnLine.hsnCode, "0902");
    EXPECT_EQ(returnLine.rate, -3.5);
}

// Tax and cess are added only when the rate excludes them: 3 × 40 = 120 stays 120 with tax
// included and becomes 120 + 6 + 1.5 = 127.5 without. Inventory cost uses the taxable value once
// it is set, and quantity times rate while it is 0.
TEST(BillingPurchaseRecords, LineTotalsAndInventoryCost) {
    BillingPurchaseItem line;
    line.quantity = 3;
    line.rate = 40;
    line.taxAmount = 6;
    line.cessAmount = 1.5;
    EXPECT_DOUBLE_EQ(line.total(), 120);  // tax-included rate: nothing added
    line.taxIncluded = false;
    EXPECT_DOUBLE_EQ(line.total(), 127.5);
    EXPECT_DOUBLE_EQ(line.inventoryCost(), 120);  // no taxable value: quantity × rate
    line.taxableValue = 85.5;
    EXPECT_DOUBLE_EQ(line.inventoryCost(), 85.5);

    // Return lines compute the same way: 40 + 2 = 42 in total, with an inventory cost of 40
    // because the tax is left out.
    BillingPurchaseReturnItem back;
    back.quantity = 1;
    back.rate = 40;
    back.taxIncluded = false;
    back.taxAmount = 2;
    EXPECT_DOUBLE_EQ(back.total(), 42);
    EXPECT_DOUBLE_EQ(back.inventoryCost(), 40);
}

TEST(BillingPurchaseRecords, CopyWithReplacesOnlyTheGivenSnapshotValues) {
    const auto line = BillingPurchaseItem::fromJson(
        parsed(R"({"lineId":"L1","productId":"p1","productName":"Tea","unit":"box","quantity":2,)"
               R"("rate":10,"hsnCode":"09","taxCategory":"vat","taxRate":5,"cessRate":1,)"
               R"("taxIncluded":false,"taxableValue":20,"taxAmount":1,"cessAmount":0.2})"));

    EXPECT_EQ(line.copyWith({}), line);

    // A given zero counts as a value: cessAmount goes from 0.2 to 0 instead of being taken as not
    // given. Designated initialisers have to follow the order in which the members are declared.
    const auto frozen = line.copyWith({.taxCategory = "gst",
                                       .taxRate = 12,
                                       .taxableValue = 18.5,
                                       .taxAmount = 2.22,
                                       .cessAmount = 0});
    // Starting from the original line means that a field changed by accident, such as the rate or
    // the unit, makes the comparison fail.
    auto expected = line;
    expected.taxCategory = "gst";
    expected.taxRate = 12;
    expected.taxableValue = 18.5;
    expected.taxAmount = 2.22;
    expected.cessAmount = 0;
    EXPECT_EQ(frozen, expected);

    EXPECT_EQ(line.copyWith({.lineId = "L9"}).lineId, "L9");
    EXPECT_EQ(line.copyWith({.cessRate = 3}).cessRate, 3);
}

// A return without stored refund amounts is refunded in full through its mode, so cash gives 100
// and 0 and upi gives 0 and 100. Split, none and credit_adjustment say nothing about the amounts
// and leave both at 0. A stored 0 is respected, while an unreadable "x" counts as missing. Unknown
// modes, "UPI" in capitals among them, read as cash.
TEST(BillingPurchaseRecords, RefundAmountsOfOlderReturnsFollowTheRefundMode) {
    const std::string lines = R"("items":[{"quantity":2,"rate":50}])";  // total 100
    struct Case {
        std::string stored;
        std::string mode;
        double cash;
        double upi;
    };
    const Case cases[] = {
        {R"("refundMode":"cash")", "cash", 100, 0},
        {R"("refundMode":"upi")", "upi", 0, 100},
        {R"("refundMode":"split")", "split", 0, 0},
        {R"("refundMode":"none")", "none", 0, 0},
        {R"("refundMode":"credit_adjustment")", "credit_adjustment", 0, 0},
        {R"("refundMode":"credit")", "cash", 100, 0},
        {R"("refundMode":"UPI")", "cash", 100, 0},
        {R"("refundMode":null)", "cash", 100, 0},
        {R"("refundMode":"split","cashRefund":60,"upiRefund":"40")", "split", 60, 40},
        {R"("refundMode":"cash","cashRefund":0)", "cash", 0, 0},
        {R"("refundMode":"upi","upiRefund":"x")", "upi", 0, 100},
    };
    for (const auto& c : cases) {
        const auto r = BillingPurchaseReturn::fromJson(parsed("{" + lines + "," + c.stored + "}"));
        EXPECT_EQ(r.refundMode, c.mode) << c.stored;
        EXPECT_DOUBLE_EQ(r.cashRefund, c.cash) << c.stored;
        EXPECT_DOUBLE_EQ(r.upiRefund, c.upi) << c.stored;
    }
}

// Stock locations are matched exactly, without trimming or ignoring case, so " counter" and
// "Counter" both fall back to "godown". Purchases and returns share the rule.
TEST(BillingPurchaseRecords, StoredWordsAndTimes) {
    for (const auto& [stored, location] :
         std::initializer_list<std::pair<const char*, const char*>>{
             {R"({"stockLocation":"counter"})", "counter"},
             {R"({"stockLocation":"purchase"})", "purchase"},
             {R"({"stockLocation":"godown"})", "godown"},
             {R"({"stockLocation":"Counter"})", "godown"},
             {R"({"stockLocation":" counter"})", "godown"},
             {R"({"stockLocation":3})", "godown"}}) {
        EXPECT_EQ(BillingPurchase::fromJson(parsed(stored)).stockLocation, location) << stored;
        EXPECT_EQ(BillingPurchaseReturn::fromJson(parsed(stored)).stockLocation, location)
            << stored;
    }

    FixedLocalClock clock;
    // A required date that cannot be read takes the clock's time, while an optional one such as
    // dueDate becomes empty. A date without a time of day reads as midnight.
    const auto p = BillingPurchase::fromJson(
        parsed(R"({"date":"yesterday","invoiceDate":"2026-03-04","dueDate":"soon"})"));
    EXPECT_EQ(p.date.toText(), "2026-01-02T03:04:05.000");
    ASSERT_TRUE(p.invoiceDate.has_value());
    EXPECT_EQ(p.invoiceDate->toText(), "2026-03-04T00:00:00.000");
    EXPECT_FALSE(p.dueDate.has_value());

    // A time read with a zone stays that instant and is written back in UTC.
    const auto utc = BillingPurchase::fromJson(parsed(R"({"date":"2026-03-05T08:37:09.120Z"})"));
    EXPECT_EQ(writeJson(utc.toJson()["date"]), R"("2026-03-05T08:37:09.120Z")");

    // Supplier payments accept fewer modes than purchases: "credit" is valid on a purchase but
    // reads as cash here.
    EXPECT_EQ(BillingSupplierPayment::fromJson(parsed(R"({"paymentMode":"credit"})")).paymentMode,
              "cash");
    EXPECT_EQ(BillingSupplierPayment::fromJson(parsed(R"({"paymentMode":"upi"})")).paymentMode,
              "upi");
}

// Only a JSON object is accepted as allocations. An array of pairs, a number, null or a text gives
// an empty list and does not stop the payment from being read.
TEST(BillingPurchaseRecords, InvoiceAllocations) {
    for (const char* stored :
         {R"({"invoiceAllocations":[["P1",5]]})", R"({"invoiceAllocations":12})",
          R"({"invoiceAllocations":null})", R"({"invoiceAllocations":"P1"})"}) {
        EXPECT_TRUE(BillingSupplierPayment::fromJson(parsed(stored)).invoiceAllocations.empty())
            << stored;
    }

    // Invoices keep their stored order, not a sorted one. Amounts that cannot be read as numbers,
    // here "lots" and true, become 0 but keep their entry.
    const auto payment = BillingSupplierPayment::fromJson(
        parsed(R"({"id":"S1","amount":"900","invoiceAllocations":)"
               R"({"P9":"250.5","P1":"lots","P5":true,"P3":100,"P9":80}})"));
    EXPECT_EQ(payment.amount, 900);
    // A repeated key keeps its first place and takes its last value.
    const BillingInvoiceAllocations expected = {{"P9", 80}, {"P1", 0}, {"P5", 0}, {"P3", 100}};
    EXPECT_EQ(payment.invoiceAllocations, expected);
    EXPECT_EQ(writeJson(payment.toJson()["invoiceAllocations"]),
              R"({"P9":80.0,"P1":0.0,"P5":0.0,"P3":100.0})");

    // In the row above, the later 80 replaces "250.5", so it takes a separate read to show that an
    // amount given as text is parsed.
    const auto numeric =
        BillingSupplierPayment::fromJson(parsed(R"({"invoiceAllocations":{"P9":"250.5"}})"));
    EXPECT_EQ(numeric.invoiceAllocations, (BillingInvoiceAllocations{{"P9", 250.5}}));

    // Built in code with a repeated id, the written object holds it once.
    BillingSupplierPayment built;
    // The list itself may hold an id twice, because the repeats are merged only on writing. P2
    // keeps its first place and its last amount, 30, and the amounts are not added up.
    built.invoiceAllocations = {{"P2", 10}, {"P1", 20}, {"P2", 30}};
    EXPECT_EQ(writeJson(built.toJson()["invoiceAllocations"]), R"({"P2":30.0,"P1":20.0})");
}

}  // namespace
}  // namespace lumbrisk

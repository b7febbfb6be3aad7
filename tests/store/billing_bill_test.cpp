/*
 * Checks how billing records are read from JSON, how their amounts are derived and how they are
 * written back. Tests mostly parse a short row through readBill or readLine and look at single
 * fields; others compare the whole written text, so key order and number form count too. Reading
 * fills gaps, clamps and replaces unusable values, while the discount, received and due
 * calculations are also run on records built in code. Where an expected text holds a defaulted
 * time, a FixedLocalClock is created before the record is read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "store/records/billing_bill.h"
#include "store_test_support.h"

namespace lumbrisk {
namespace {

BillingBill readBill(const std::string& text) {
    return BillingBill::fromJson(parsed(text));
}
BillingBillItem readLine(const std::string& text) {
    return BillingBillItem::fromJson(parsed(text));
}

// The time that a missing createdAt, updatedAt or swap log time is expected to take while a
// FixedLocalClock is in scope.
constexpr const char* kNow = "2026-01-02T03:04:05.000";

// Compared as text, so 0.0 marks a floating-point field and 0 an integer one. The line discount
// and allocated amount keys are absent because unset values are not written. The history shows one
// manual step of 1 although the quantity is 0.0, since a history never stands for less than one
// unit.
constexpr const char* kEmptyLine =
    R"({"productId":"","stockSourceProductId":"","stockDeductionPerUnit":null,)"
    R"("stockDeductions":[],"productName":"","category":"General","unit":"pcs","quantity":0.0,)"
    R"("rate":0.0,"kotEnabled":false,"kotType":"Kitchen","kotPrintedQuantity":0,)"
    R"("tokenEnabled":false,"tokenPrintedQuantity":0,)"
    R"("quantityChanges":[{"amount":1,"source":"manual"}],"hsnCode":"","taxCategory":"none",)"
    R"("taxRate":0.0,"cessRate":0.0,"taxIncluded":true,"taxableValue":0.0,"taxAmount":0.0,)"
    R"("cessAmount":0.0})";

TEST(BillingBillRecords, DefaultsFromAnEmptyObject) {
    // Must exist before the first read, because the defaulted id and times are taken while
    // reading.
    FixedLocalClock clock;
    const auto bill = BillingBill::fromJson(Json::object());
    EXPECT_TRUE(clock.isNewId(bill.id));
    // The id is generated, so it is spliced into the expected text; everything else is fixed.
    EXPECT_EQ(writeJson(bill.toJson()),
              R"({"id":")" + bill.id + R"(","billNumber":0,"slotNumber":0,"createdAt":")" + kNow +
                  R"(","items":[],"subtotal":0.0,"discountType":"amount","discountValue":0.0,)"
                  R"("discountAmount":0.0,"total":0.0,"waiterTip":0.0,"status":"saved",)"
                  R"("cashPaid":0.0,"upiPaid":0.0,"paidAt":null,"partyId":null,"partyName":null,)"
                  R"("staffShiftId":"","staffName":"","paymentSwapLogs":[]})");

    EXPECT_EQ(writeJson(BillingBillItem::fromJson(Json::object()).toJson()), kEmptyLine);
    // A line built in code with no history is written with its manual step.
    EXPECT_EQ(writeJson(BillingBillItem{}.toJson()), kEmptyLine);

    // The std::string around kNow is needed here: a literal and a const char* are both pointers
    // and cannot be joined with +. The bill text above gets its std::string from bill.id.
    EXPECT_EQ(writeJson(BillingDraft::fromJson(Json::object()).toJson()),
              R"({"slotNumber":0,"updatedAt":")" + std::string(kNow) +
                  R"(","items":[],"discountType":"amount","discountValue":0.0,"waiterTip":0.0,)"
                  R"("estimatePrinted":false})");
    EXPECT_EQ(writeJson(BillingPaymentSwapLog::fromJson(Json::object()).toJson()),
              R"({"time":")" + std::string(kNow) +
                  R"(","oldStatus":"saved","oldCashPaid":0.0,"oldUpiPaid":0.0,)"
                  R"("newStatus":"saved","newCashPaid":0.0,"newUpiPaid":0.0})");
    // A missing unit cost stays null rather than 0.0, which keeps an unknown cost apart from a
    // cost of zero.
    EXPECT_EQ(writeJson(BillingFrozenStockDeduction::fromJson(Json::object()).toJson()),
              R"({"sourceProductId":"","sourceName":"","stockQuantityPerSaleUnit":0.0,)"
              R"("ingredientQuantityPerSaleUnit":0.0,"ingredientUnit":"",)"
              R"("unitCostPerStockUnitAtSale":null})");
    EXPECT_EQ(writeJson(BillingQuantityChange::fromJson(Json::object()).toJson()),
              R"({"amount":0,"source":"manual"})");
}

TEST(BillingBillRecords, WriteReadWriteIsStable) {
    expectStableRoundTrip<BillingBill>(fixture("bill.json"));
    expectStableRoundTrip<BillingDraft>(fixture("draft.json"));
    const auto bill = readBill(fixture("bill.json"));
    // All six fractional digits survive, so times are kept to the microsecond.
    EXPECT_EQ(bill.createdAt.toText(), "2026-03-05T14:07:09.120456");
    EXPECT_FALSE(bill.paidAt.has_value());
    // An assertion that stops the test, because the lines below index into the list.
    ASSERT_EQ(bill.items.size(), 2u);
    EXPECT_FALSE(bill.items[0].stockDeductions[1].unitCostPerStockUnitAtSale.has_value());
    // A stored empty deduction list stays empty despite the loose source.
    EXPECT_TRUE(bill.items[1].stockDeductions.empty());
    const auto draft = BillingDraft::fromJson(parsed(fixture("draft.json")));
    // The UTC mark of a stored time is kept and not turned into local time.
    EXPECT_TRUE(draft.updatedAt.isUtc());
    EXPECT_EQ(draft.discountValue, -5.0);  // not clamped
}

TEST(BillingBillRecords, BillRowOfAnOlderVersion) {
    FixedLocalClock clock;
    const auto bill = readBill(fixture("bill_legacy_row.json"));
    // Compares the complete rewritten row; the checks after it repeat the derived fields so that a
    // failure points at the field concerned.
    EXPECT_EQ(writeJson(bill.toJson()), fixture("bill_legacy_row.expected.json"));
    EXPECT_EQ(bill.subtotal, 130.0);
    EXPECT_EQ(bill.cashPaid, 130.0);
    EXPECT_EQ(bill.paidAt, bill.createdAt);
}

// Covers the order in which amounts are filled in: the subtotal first, then the discount from it,
// then the total from both. A stored amount takes the place of its calculation.
TEST(BillingBillRecords, AmountFallbacks) {
    struct Case {
        const char* row;
        double subtotal;
        double discountAmount;
        double total;
    };
    // The lines add up to 2 * 50 + 25 = 125. The second would give 1 * 30, but its allocated gross
    // of 25 is used instead.
    const char* lines = R"("items":[{"quantity":2,"rate":50},{"quantity":1,"rate":30,)"
                        R"("allocatedGrossAmount":25}])";
    // A discount is held between 0 and the subtotal: 150 percent of 200 is 300 and becomes 200.
    // The type is matched exactly, so "Percent" with 30 is treated as an amount and leaves 170,
    // where a real percentage would take 60 and leave 140. A missing type also means an amount,
    // and a negative value gives no discount.
    for (const auto& c : std::vector<Case>{
             {R"({"discountType":"percent","discountValue":150,"subtotal":200})", 200, 200, 0},
             {R"({"discountType":"percent","discountValue":12.5,"subtotal":200})", 200, 25, 175},
             {R"({"discountType":"amount","discountValue":50,"subtotal":200})", 200, 50, 150},
             {R"({"discountType":"amount","discountValue":300,"subtotal":200})", 200, 200, 0},
             {R"({"discountType":"Percent","discountValue":30,"subtotal":200})", 200, 30, 170},
             {R"({"discountValue":-5,"subtotal":200})", 200, 0, 200},
             {R"({"discountValue":5,"subtotal":0})", 0, 0, 0},
             // Stored amounts are taken as they are, unclamped.
             {R"({"discountValue":5,"subtotal":200,"discountAmount":250,"total":999})", 200, 250,
              999},
             {R"({"subtotal":"abc","discountAmount":"x","total":null})", 0, 0, 0},
             // No range to clamp into: the fallback total of such a row is 0.
             {R"({"subtotal":-10})", -10, 0, 0},
             {R"({"subtotal":-10,"discountAmount":-20})", -10, -20, 0},
         }) {
        // The comparisons below are exact, without tolerance, so a change in rounding or in the
        // order of operations can show up here. The row is printed to tell the cases apart.
        const auto bill = readBill(c.row);
        EXPECT_EQ(bill.subtotal, c.subtotal) << c.row;
        EXPECT_EQ(bill.discountAmount, c.discountAmount) << c.row;
        EXPECT_EQ(bill.total, c.total) << c.row;
    }
    // The subtotal of a row without one comes from the lines, unrounded,
    // using a line's allocated gross where set.
    const auto fromLines = readBill(std::string("{") + lines + R"(,"discountValue":10})");
    EXPECT_EQ(fromLines.subtotal, 125.0);
    EXPECT_EQ(fromLines.discountAmount, 10.0);
    EXPECT_EQ(fromLines.total, 115.0);
    const auto thirds = readBill(R"({"items":[{"quantity":3,"rate":0.1}],"discountType":"percent",)"
                                 R"("discountValue":10})");
    // 3 * 0.1 is 0.30000000000000004 in binary, so the expected value repeats the calculation
    // instead of spelling out 0.3.
    EXPECT_EQ(thirds.subtotal, 3 * 0.1);
    // Divides by 100 before multiplying, because another order may differ in the last bit and fail
    // the exact comparison.
    EXPECT_EQ(thirds.discountAmount, 10.0 / 100 * (3 * 0.1));  // not rounded
}

// JSON has no infinity or not-a-number. Here 1e200 * 1e200 would be 1e400, above the double limit
// of about 1.8e308, so the result has to stop at the largest double. Two such products of opposite
// sign would add up to not-a-number if left infinite; they must cancel to 0.
TEST(BillingBillRecords, HugeStoredAmountsStayWritable) {
    // Products and sums beyond the double range must not turn into values
    // that cannot be written back.
    const auto bill = readBill(
        R"({"id":"b1","items":[{"quantity":1e200,"rate":1e200},{"quantity":1e200,"rate":1e200}],)"
        R"("status":"paid","waiterTip":1.7e308})");
    EXPECT_EQ(bill.subtotal, std::numeric_limits<double>::max());
    EXPECT_EQ(bill.total, std::numeric_limits<double>::max());
    // The legacy cash rule adds the tip to the total, so this is a second overflow: the largest
    // double plus 1.7e308 must stay at the limit as well.
    EXPECT_EQ(bill.cashPaid, std::numeric_limits<double>::max());
    // Declared outside the macro because the assignment happens in a block of its own and the text
    // is needed afterwards.
    std::string written;
    ASSERT_NO_THROW(written = writeJson(bill.toJson()));
    expectStableRoundTrip<BillingBill>(written);
    // Opposite overflowing lines never make a not-a-number.
    EXPECT_EQ(readBill(R"({"items":[{"quantity":1e200,"rate":1e200},)"
                       R"({"quantity":-1e200,"rate":1e200}]})")
                  .subtotal,
              0.0);
}

TEST(BillingBillRecords, StatusPaymentAndPaidTime) {
    FixedLocalClock clock;
    const auto saved = readBill(R"({"createdAt":"2026-03-05T10:00:00"})");
    EXPECT_EQ(saved.status, "saved");
    EXPECT_FALSE(saved.paidAt.has_value());
    // A stored status is kept as stored; only "paid" exactly triggers the
    // legacy cash rule and the paid time fallback.
    const auto odd = readBill(R"({"status":"Paid","total":90})");
    EXPECT_EQ(odd.status, "Paid");
    EXPECT_EQ(odd.cashPaid, 0.0);
    EXPECT_FALSE(odd.paidAt.has_value());
    // Null counts as missing and gives the default, whereas an empty text is a stored value and
    // stays.
    EXPECT_EQ(readBill(R"({"status":null})").status, "saved");
    EXPECT_EQ(readBill(R"({"status":""})").status, "");

    // Negative payments and tips read as 0, so this paid row holds no payment at all. The legacy
    // rule then sets cash to total plus tip, 90 + 0. The unreadable paid time falls back to
    // createdAt.
    const auto legacyPaid =
        readBill(R"({"status":"paid","total":90,"waiterTip":-5,"cashPaid":-1,"upiPaid":0,)"
                 R"("createdAt":"2026-03-05T10:00:00","paidAt":"yesterday"})");
    EXPECT_EQ(legacyPaid.waiterTip, 0.0);
    EXPECT_EQ(legacyPaid.cashPaid, 90.0);
    EXPECT_EQ(legacyPaid.paidAt, legacyPaid.createdAt);
    // The customer paid the tip too: 90 + 10 = 100.
    const auto tipped = readBill(R"({"status":"paid","total":90,"waiterTip":10})");
    EXPECT_EQ(tipped.cashPaid, 100.0);
    // A UPI payment is enough to keep the legacy rule from adding cash; otherwise the bill would
    // count as paid twice.
    const auto upi =
        readBill(R"({"status":"paid","total":90,"upiPaid":90,"paidAt":"2026-03-05T11:30:00.5"})");
    EXPECT_EQ(upi.cashPaid, 0.0);
    EXPECT_EQ(upi.paidAt->toText(), "2026-03-05T11:30:00.500");
    // A numeric party id is read as text, and an empty party name stays a set value instead of
    // becoming null.
    const auto credit = readBill(R"({"status":"unpaid","partyId":7,"partyName":""})");
    EXPECT_EQ(credit.partyId, "7");
    EXPECT_EQ(credit.partyName, "");
}

TEST(BillingBillRecords, CopyWithChangesOnlyThePaymentSide) {
    const auto bill = readBill(fixture("bill.json"));
    BillingPaymentSwapLog log;
    log.newStatus = "paid";
    // Designated initialisers must follow the order in which the members are declared. Both
    // partyId and clearParty are given on purpose, to show that clearing wins.
    const auto paid = bill.copyWith({.status = "paid",
                                     .cashPaid = 146.0,
                                     .upiPaid = 5.0,
                                     .paidAt = Timestamp(1000, false),
                                     .partyId = "ignored",
                                     .clearParty = true,
                                     .paymentSwapLogs = std::vector{log}});
    EXPECT_EQ(paid.status, "paid");
    EXPECT_EQ(paid.cashPaid, 146.0);
    EXPECT_EQ(paid.upiPaid, 5.0);
    // A field that is not named in the change keeps the value of the source bill.
    EXPECT_EQ(paid.waiterTip, bill.waiterTip);
    EXPECT_EQ(paid.paidAt, Timestamp(1000, false));
    EXPECT_FALSE(paid.partyId.has_value());
    EXPECT_FALSE(paid.partyName.has_value());
    EXPECT_EQ(paid.paymentSwapLogs, std::vector{log});
    EXPECT_EQ(paid.items, bill.items);
    EXPECT_EQ(paid.id, bill.id);

    // Starts from the copy whose party was cleared, to show that clearing lasts for one call: a
    // new id can be set again. The name stays empty because the id alone does not bring one. As
    // with the party, clearPaidAt beats the paidAt given with it.
    const auto credit = paid.copyWith({.status = "unpaid",
                                       .paidAt = Timestamp(2000, false),
                                       .clearPaidAt = true,
                                       .partyId = "b2"});
    EXPECT_FALSE(credit.paidAt.has_value());
    EXPECT_EQ(credit.partyId, "b2");
    EXPECT_FALSE(credit.partyName.has_value());
    // An empty set of changes must give an equal bill.
    EXPECT_EQ(bill.copyWith({}), bill);
}

TEST(BillingBillItemRecord, LineDiscountKeysAndDerivedAmounts) {
    // A discount of zero is not written, and its type goes with it. That is why "percent" comes
    // back as the default "amount" after one round trip.
    const auto plain = readLine(R"({"quantity":2,"rate":10,"lineDiscountType":"percent",)"
                                R"("lineDiscountValue":0})");
    const auto written = writeJson(plain.toJson());
    // Searching for the common prefix rules out both the type key and the value key.
    EXPECT_EQ(written.find("lineDiscount"), std::string::npos);
    const auto back = readLine(written);
    EXPECT_EQ(back.lineDiscountType, "amount");
    EXPECT_EQ(back.lineDiscountValue, 0.0);
    EXPECT_EQ(readLine(R"({"lineDiscountValue":-3})").lineDiscountValue, 0.0);
    EXPECT_EQ(readLine(R"({"lineDiscountValue":"2.5"})").lineDiscountValue, 2.5);

    BillingBillItem line;
    line.quantity = 3;
    line.rate = 12.5;
    line.lineDiscountType = "percent";
    line.lineDiscountValue = 10;
    // The gross is 3 * 12.5 = 37.5, and 10 percent of it is 3.75.
    EXPECT_EQ(line.lineDiscountAmount(), 3.75);
    EXPECT_EQ(line.netTotal(), 33.75);
    line.lineDiscountType = "amount";
    line.lineDiscountValue = 100;  // never above the gross
    EXPECT_EQ(line.lineDiscountAmount(), 37.5);
    EXPECT_EQ(line.netTotal(), 0.0);
    // The allocated amounts, when set, replace gross and discount.
    line.allocatedGrossAmount = 40.0;
    line.allocatedDiscountAmount = 4.446;
    // 40 - 4.446 = 35.554, rounded to two decimals. The gross of 37.5 and the line discount of 100
    // play no part.
    EXPECT_EQ(line.netTotal(), 35.55);
    // Checks the position of the optional keys between rate and kotEnabled, and that 4.446 is
    // written unrounded although netTotal rounds.
    EXPECT_NE(writeJson(line.toJson())
                  .find(R"("rate":12.5,"lineDiscountType":"amount","lineDiscountValue":100.0,)"
                        R"("allocatedDiscountAmount":4.446,"allocatedGrossAmount":40.0,)"
                        R"("kotEnabled":false,)"),
              std::string::npos);
    // Negative allocated amounts read as not set.
    const auto unset = readLine(R"({"allocatedDiscountAmount":-1,"allocatedGrossAmount":"x"})");
    EXPECT_FALSE(unset.allocatedDiscountAmount.has_value());
    // Text that is not a number also reads as not set. Reading it as 0 would replace the real
    // gross with nothing.
    EXPECT_FALSE(unset.allocatedGrossAmount.has_value());
}

TEST(BillingBillRecords, ItemAndBillDiscountParts) {
    BillingBill bill;
    BillingBillItem a;
    a.quantity = 1;
    a.rate = 0.35;
    a.lineDiscountType = "percent";
    a.lineDiscountValue = 50;  // 0.175 -> 0.18 (the product by 100 is 17.5)
    // Copies the quantity of 1 as well, so the line needs just a new rate and discount.
    BillingBillItem b = a;
    b.rate = 100;
    b.lineDiscountType = "amount";
    b.lineDiscountValue = 0.1;
    bill.items = {a, b, b};
    EXPECT_EQ(a.lineDiscountAmount(), 0.18);
    // Adding doubles leaves a tail, so the sum is rounded again after the single line discounts
    // were rounded.
    EXPECT_EQ(bill.itemDiscountAmount(), 0.38);  // 0.18 + 0.1 + 0.1 = 0.38000000000000006
    bill.discountAmount = 5.38;
    // The bill's discountAmount includes the line discounts; the bill's own part is the rest, 5.38
    // - 0.38.
    EXPECT_EQ(bill.billDiscountAmount(), 5.0);
    bill.discountAmount = 0.2;  // below the line discounts
    EXPECT_EQ(bill.billDiscountAmount(), 0.0);
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign needs a check of its own.
    EXPECT_FALSE(std::signbit(bill.billDiscountAmount()));
}

TEST(BillingBillRecords, ReceivedAndDueAmounts) {
    struct Case {
        double total;
        double cash;
        double upi;
        double received;
        double due;
    };
    // Received is cash plus UPI, at least 0, and due is what remains of the total, also at least
    // 0. With -50 and 30 the sum is -20; due is counted from the received 0 and gives 100, not
    // 120.
    for (const auto& c : std::vector<Case>{
             {100, 40, 0, 40, 60},          // credit bill, part paid
             {100, 80, 40, 120, 0},         // overpaid
             {100, -50, 30, 0, 100},        // cash correction larger than UPI
             {0.3, 0.1, 0.2, 0.3, 0},       // 0.30000000000000004 reads back as 0.3
             {100, 99.99, 0, 99.99, 0.01},  // 0.010000000000005116 becomes 0.01
             {2.675, 0, 0, 0, 2.67},        // nearest decimal to the binary value: 2.67
             {10, 2.675, 0, 2.67, 7.33},    // r2 would give 2.68 here
             {1.125, 1.125, 0, 1.13, 0},    // an exact tie goes away from zero
             {1.115, 0, 0, 0, 1.11},        // 1.11499999... in binary
             {0.004, 0, 0, 0, 0},           // rounds to 0.00
             {-5, 0, 0, 0, 0},
         }) {
        // Built in code, so the rules applied while reading cannot alter the payments under test.
        BillingBill bill;
        bill.total = c.total;
        bill.cashPaid = c.cash;
        bill.upiPaid = c.upi;
        EXPECT_EQ(billingBillReceivedAmount(bill), c.received) << c.total << " " << c.cash;
        EXPECT_EQ(billingBillDueAmount(bill), c.due) << c.total << " " << c.cash;
    }
}

// A history is kept when its steps add up to the whole quantity, which is rounded and at least 1.
// Otherwise it is replaced by one manual step of that size: 1 + 1 does not match 3 and becomes a
// single 3. In the mixed case, 3 and -1 match 2, so both stay.
TEST(BillingBillItemRecord, QuantityChangeHistories) {
    struct Case {
        const char* line;
        const char* changes;
    };
    // In the overflow case, wrapping 64-bit arithmetic would turn the two largest values into -2,
    // and adding 3 would give exactly the target of 1. The sum must be recognised as overflowing,
    // not compared after wrapping.
    for (const auto& c : std::vector<Case>{
             {R"({"quantity":3,"quantityChanges":[{"amount":1,"source":"quick"},)"
              R"({"amount":2,"source":"step"}]})",
              R"([{"amount":1,"source":"quick"},{"amount":2,"source":"step"}])"},
             {R"({"quantity":3,"quantityChanges":[{"amount":1},{"amount":1}]})",
              R"([{"amount":3,"source":"manual"}])"},
             {R"({"quantity":0.4})", R"([{"amount":1,"source":"manual"}])"},
             {R"({"quantity":-4})", R"([{"amount":1,"source":"manual"}])"},
             {R"({"quantity":2.5,"quantityChanges":[{"amount":3}]})",
              R"([{"amount":3,"source":"manual"}])"},
             // Zero steps are dropped, an empty source becomes "manual",
             // non-objects are skipped.
             {R"({"quantity":2,"quantityChanges":[{"amount":0,"source":"x"},5,)"
              R"({"amount":3,"source":""},{"amount":"-1","source":"step"}]})",
              R"([{"amount":3,"source":"manual"},{"amount":-1,"source":"step"}])"},
             // Only zero steps left: restarts as one manual change.
             {R"({"quantity":1,"quantityChanges":[{"amount":0}]})",
              R"([{"amount":1,"source":"manual"}])"},
             // Sums that overflow never pass for the target.
             {R"({"quantity":1,"quantityChanges":[{"amount":9223372036854775807},)"
              R"({"amount":9223372036854775807},{"amount":3}]})",
              R"([{"amount":1,"source":"manual"}])"},
         }) {
        EXPECT_EQ(writeJson(readLine(c.line).toJson()["quantityChanges"]), c.changes) << c.line;
    }
    // The writer normalises held changes against the held quantity too.
    BillingBillItem line;
    line.quantity = 2;
    // After cleaning, 1 + 1 matches the quantity of 2, so the steps survive without the zero one.
    line.quantityChanges = {{1, "quick"}, {0, "step"}, {1, ""}};
    EXPECT_EQ(writeJson(line.toJson()["quantityChanges"]),
              R"([{"amount":1,"source":"quick"},{"amount":1,"source":"manual"}])");
    // The same steps now add up to 2 against 5, so the writer replaces them.
    line.quantity = 5;
    EXPECT_EQ(writeJson(line.toJson()["quantityChanges"]), R"([{"amount":5,"source":"manual"}])");
}

// The upper limit is the rounded quantity, 3 for 2.5 and 2 for 2.4. A negative quantity gives a
// limit of 0 here, unlike the change history, which starts at 1. Text has to be a whole number:
// "2" is read, "2.0" gives 0, and so does a boolean.
TEST(BillingBillItemRecord, PrintedQuantitiesAreClampedToTheWholeQuantity) {
    struct Case {
        const char* line;
        std::int64_t kot;
        std::int64_t token;
    };
    for (const auto& c : std::vector<Case>{
             {R"({"quantity":5,"kotPrintedQuantity":7,"tokenPrintedQuantity":-2})", 5, 0},
             {R"({"quantity":2.5,"kotPrintedQuantity":9,"tokenPrintedQuantity":"2"})", 3, 2},
             {R"({"quantity":2.4,"kotPrintedQuantity":2.9,"tokenPrintedQuantity":"2.0"})", 2, 0},
             {R"({"quantity":-3,"kotPrintedQuantity":1,"tokenPrintedQuantity":1})", 0, 0},
             {R"({"quantity":1e300,"kotPrintedQuantity":1e300,"tokenPrintedQuantity":true})",
              INT64_MAX, 0},
         }) {
        const auto line = readLine(c.line);
        EXPECT_EQ(line.kotPrintedQuantity, c.kot) << c.line;
        EXPECT_EQ(line.tokenPrintedQuantity, c.token) << c.line;
    }
}

TEST(BillingBillItemRecord, FrozenStockDeductions) {
    // Without a stockDeductions list, one deduction is built from the line's own source id, amount
    // per unit and unit.
    const auto legacy =
        readLine(R"({"stockSourceProductId":" b7 ","stockDeductionPerUnit":30,"unit":"ml"})");
    ASSERT_EQ(legacy.stockDeductions.size(), 1u);
    const auto& d = legacy.stockDeductions[0];
    EXPECT_EQ(d.sourceProductId, " b7 ");  // as stored
    EXPECT_EQ(d.sourceName, "");
    EXPECT_EQ(d.stockQuantityPerSaleUnit, 30.0);
    EXPECT_EQ(d.ingredientQuantityPerSaleUnit, 0.0);
    EXPECT_EQ(d.ingredientUnit, "ml");
    EXPECT_FALSE(d.unitCostPerStockUnitAtSale.has_value());
    // An amount of 0 still creates a deduction; a negative or missing one does not. The unit comes
    // from the line, whose default is "pcs".
    EXPECT_EQ(readLine(R"({"stockSourceProductId":"b7","stockDeductionPerUnit":0})")
                  .stockDeductions.at(0)
                  .ingredientUnit,
              "pcs");

    // A blank source id counts as none, although a usable one keeps its spaces. In the last two
    // rows a list is present, so the loose source is ignored even when no entry in that list can
    // be read.
    for (const char* row : {R"({"stockSourceProductId":"  ","stockDeductionPerUnit":30})",
                            R"({"stockSourceProductId":"b7","stockDeductionPerUnit":-1})",
                            R"({"stockSourceProductId":"b7"})",
                            R"({"stockSourceProductId":"b7","stockDeductionPerUnit":30,)"
                            R"("stockDeductions":[]})",
                            R"({"stockSourceProductId":"b7","stockDeductionPerUnit":30,)"
                            R"("stockDeductions":[1,"x",null]})"}) {
        EXPECT_TRUE(readLine(row).stockDeductions.empty()) << row;
    }
    const auto stored = readLine(
        R"({"stockDeductions":[{"sourceProductId":"m","unitCostPerStockUnitAtSale":"abc"}]})");
    // An unreadable cost becomes 0.0, whereas a missing one stays unset.
    EXPECT_EQ(stored.stockDeductions.at(0).unitCostPerStockUnitAtSale, 0.0);
}

TEST(BillingBillItemRecord, FieldReadersAndClamps) {
    const auto line =
        readLine(R"({"quantity":-2,"rate":"-3.5","taxRate":101,"cessRate":-1,"taxIncluded":0,)"
                 R"("taxableValue":-4,"taxAmount":"7.5","cessAmount":-0.01,"category":" ",)"
                 R"("kotType":"","hsnCode":" 21 ","taxCategory":"vat","kotEnabled":1,"unit":""})");
    EXPECT_EQ(line.quantity, -2.0);  // not clamped on a bill line
    EXPECT_EQ(line.rate, -3.5);
    // Tax rates are held between 0 and 100, while the tax amounts below merely lose their negative
    // values.
    EXPECT_EQ(line.taxRate, 100.0);
    EXPECT_EQ(line.cessRate, 0.0);
    // Numbers are not accepted as booleans: 0 leaves the default of true here, and 1 leaves
    // kotEnabled at its default of false.
    EXPECT_TRUE(line.taxIncluded);
    EXPECT_EQ(line.taxableValue, 0.0);
    EXPECT_EQ(line.taxAmount, 7.5);
    EXPECT_EQ(line.cessAmount, 0.0);
    // A blank category or kotType takes its default, unlike the unit, where empty text is kept.
    EXPECT_EQ(line.category, "General");
    EXPECT_EQ(line.kotType, "Kitchen");
    EXPECT_EQ(line.hsnCode, "21");
    EXPECT_EQ(line.taxCategory, "vat");
    EXPECT_FALSE(line.kotEnabled);
    EXPECT_EQ(line.unit, "");  // an empty text stays empty
}

TEST(BillingDraftRecord, TipIsNeverNegative) {
    const auto draft = BillingDraft::fromJson(
        parsed(R"({"slotNumber":"4","waiterTip":-5,"estimatePrinted":"true","items":{}})"));
    // A slot number stored as text is still read.
    EXPECT_EQ(draft.slotNumber, 4);
    EXPECT_EQ(draft.waiterTip, 0.0);
    // The text "true" is not a boolean, so the default applies.
    EXPECT_FALSE(draft.estimatePrinted);
    // An object in place of the list reads as no items instead of failing.
    EXPECT_TRUE(draft.items.empty());
}

}  // namespace
}  // namespace lumbrisk

/*
 * Checks how a sales return and its lines are read from JSON, which amounts are derived or clamped
 * on the way, and what is written back. Most tests parse a short text through the two helpers and
 * compare single fields; others compare the written text or set the totals directly on the struct.
 * Amounts are compared exactly, without a tolerance, so a change in rounding or clamping fails
 * here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "store/records/billing_sales_return.h"
#include "store_test_support.h"

namespace lumbrisk {
namespace {

BillingSalesReturn readReturn(const std::string& text) {
    return BillingSalesReturn::fromJson(parsed(text));
}
BillingSalesReturnItem readReturnLine(const std::string& text) {
    return BillingSalesReturnItem::fromJson(parsed(text));
}

TEST(BillingSalesReturnRecords, DefaultsFromAnEmptyObject) {
    // Declared before the first fromJson, because the missing date is expected to come out as this
    // clock's fixed time.
    FixedLocalClock clock;
    const auto ret = BillingSalesReturn::fromJson(Json::object());
    EXPECT_TRUE(clock.isNewId(ret.id));
    // The whole text is compared, so key order, the ".0" on whole amounts and the choice between
    // null and an empty string all count: partyId is written as null, originalBillId as "". Only
    // the id is taken from the record, since it is generated.
    EXPECT_EQ(writeJson(ret.toJson()),
              R"({"id":")" + ret.id +
                  R"(","date":"2026-01-02T03:04:05.000","originalBillId":"",)"
                  R"("originalBillNumber":0,"partyId":null,"partyName":null,"items":[],)"
                  R"("subtotal":0.0,"discountAmount":0.0,"total":0.0,"refundMode":"cash",)"
                  R"("cashRefund":0.0,"upiRefund":0.0,"exchangeItems":[],"exchangeSubtotal":0.0,)"
                  R"("exchangeDiscountAmount":0.0,"exchangeTotal":0.0,"settlementMode":"cash",)"
                  R"("cashReceived":0.0,"upiReceived":0.0,"note":""})");
    // A missing stockDeductionPerUnit is written as null, while a missing originalLineIndex or
    // allocated amount leaves its key out altogether.
    EXPECT_EQ(writeJson(BillingSalesReturnItem::fromJson(Json::object()).toJson()),
              R"({"productId":"","stockSourceProductId":"","stockDeductionPerUnit":null,)"
              R"("stockDeductions":[],"productName":"","category":"General","unit":"pcs",)"
              R"("quantity":0.0,"rate":0.0,"hsnCode":"","taxCategory":"none","taxRate":0.0,)"
              R"("cessRate":0.0,"taxIncluded":true,"taxableValue":0.0,"taxAmount":0.0,)"
              R"("cessAmount":0.0})");
    // Id and date are copied over so that the comparison is about the other defaults: a member
    // default that drifts from what fromJson gives for a missing key fails here.
    BillingSalesReturn constructed;
    constructed.id = ret.id;
    constructed.date = ret.date;
    EXPECT_EQ(constructed, ret);
}

TEST(BillingSalesReturnRecords, WriteReadWriteIsStable) {
    expectStableRoundTrip<BillingSalesReturn>(fixture("sales_return.json"));
    const auto ret = readReturn(fixture("sales_return.json"));
    EXPECT_TRUE(ret.isExchange());
    // Index 0 is a real line, so "no index" has to be an empty optional and not 0.
    EXPECT_EQ(ret.items.at(0).originalLineIndex, 0);
    EXPECT_FALSE(ret.items.at(1).originalLineIndex.has_value());
    EXPECT_TRUE(ret.items.at(1).stockDeductions.empty());
    EXPECT_EQ(ret.netExchangeDifference(), 29.72);  // 120 - 90.28 = 29.719999999999999
}

TEST(BillingSalesReturnRecords, ModesAndFallbacks) {
    // Words are matched in exact case, so "UPI" falls back to "cash" just as the unknown "cheque"
    // does.
    EXPECT_EQ(readReturn(R"({"refundMode":"UPI"})").refundMode, "cash");
    EXPECT_EQ(readReturn(R"({"refundMode":"cheque"})").refundMode, "cash");
    EXPECT_EQ(readReturn(R"({"refundMode":"none"})").refundMode, "none");
    EXPECT_EQ(readReturn(R"({"refundMode":"credit_adjustment"})").refundMode, "credit_adjustment");
    // settlementMode is read from its own key; a refundMode of "split" leaves it at its default.
    EXPECT_EQ(readReturn(R"({"refundMode":"split"})").settlementMode, "cash");

    // The bare 7 is not an object and is dropped. The missing subtotal is summed from the two
    // lines left, 2 x 40 + 1 x 20 = 100, and without a discount the total is the same.
    const auto exchange =
        readReturn(R"({"exchangeItems":[{"quantity":2,"rate":40},7,{"quantity":1,"rate":20}]})");
    EXPECT_EQ(exchange.exchangeItems.size(), 2u);
    EXPECT_EQ(exchange.exchangeSubtotal, 100.0);
    EXPECT_EQ(exchange.exchangeTotal, 100.0);
    // An allocated gross amount takes the place of quantity x rate, so the subtotal is 70 and not
    // 80. The stored total of -3 is raised to 0, not derived again from the subtotal.
    const auto allocated =
        readReturn(R"({"exchangeItems":[{"quantity":2,"rate":40,"allocatedGrossAmount":70}],)"
                   R"("exchangeTotal":-3,"exchangeDiscountAmount":-1})");
    EXPECT_EQ(allocated.exchangeSubtotal, 70.0);
    EXPECT_EQ(allocated.exchangeTotal, 0.0);
    EXPECT_EQ(allocated.exchangeDiscountAmount, 0.0);

    // The rules behind the rows: a missing subtotal is summed from the items, the discount is
    // clamped to 0..subtotal, and a missing total is subtotal minus discount. A stored total is
    // kept even when it disagrees (95, not 90), but never below 0. In the row with items, 2 x 30
    // plus the allocated 50 gives 110, less 5 is 105.
    struct Case {
        const char* row;
        double subtotal;
        double discountAmount;
        double total;
    };
    for (const auto& c : std::vector<Case>{
             {R"({"subtotal":100,"discountAmount":120})", 100, 100, 0},
             {R"({"subtotal":100,"discountAmount":-3})", 100, 0, 100},
             {R"({"subtotal":100,"discountAmount":12.5})", 100, 12.5, 87.5},
             {R"({"subtotal":100,"discountAmount":10,"total":-4})", 100, 10, 0},
             {R"({"subtotal":100,"discountAmount":10,"total":95})", 100, 10, 95},
             {R"({"items":[{"quantity":2,"rate":30},{"quantity":1,"rate":80,)"
              R"("allocatedGrossAmount":50}],"discountAmount":5})",
              110, 5, 105},
             // No range to clamp into: both read as 0.
             {R"({"subtotal":-10,"discountAmount":5})", -10, 0, 0},
         }) {
        const auto ret = readReturn(c.row);
        EXPECT_EQ(ret.subtotal, c.subtotal) << c.row;
        EXPECT_EQ(ret.discountAmount, c.discountAmount) << c.row;
        EXPECT_EQ(ret.total, c.total) << c.row;
    }
    // Numbers stored as text are accepted, "2.5" as an amount and "12" as a bill number, and a
    // number stored as the note becomes text.
    const auto refunds =
        readReturn(R"({"cashRefund":-1,"upiRefund":"2.5","cashReceived":-0.5,"upiReceived":3,)"
                   R"("originalBillNumber":"12","partyId":"b1","note":5})");
    EXPECT_EQ(refunds.cashRefund, 0.0);
    EXPECT_EQ(refunds.upiRefund, 2.5);
    EXPECT_EQ(refunds.cashReceived, 0.0);
    EXPECT_EQ(refunds.upiReceived, 3.0);
    EXPECT_EQ(refunds.originalBillNumber, 12);
    EXPECT_EQ(refunds.partyId, "b1");
    EXPECT_FALSE(refunds.partyName.has_value());
    EXPECT_EQ(refunds.note, "5");
}

TEST(BillingSalesReturnRecords, HugeStoredAmountsStayWritable) {
    const auto ret = readReturn(
        R"({"id":"r1","date":"2026-03-05T10:00:00.000","items":[{"quantity":1e200,"rate":1e200}],)"
        R"("exchangeItems":[{"quantity":1e300,"rate":1e300},{"quantity":1e300,"rate":1e300}]})");
    // 1e200 x 1e200 overflows to infinity, which JSON cannot hold, so the amount stops at the
    // largest finite double. In the exchange list each line overflows by itself, and their sum
    // must stay finite as well.
    EXPECT_EQ(ret.subtotal, std::numeric_limits<double>::max());
    EXPECT_EQ(ret.exchangeTotal, std::numeric_limits<double>::max());
    std::string written;
    ASSERT_NO_THROW(written = writeJson(ret.toJson()));
    expectStableRoundTrip<BillingSalesReturn>(written);
}

TEST(BillingSalesReturnItemRecord, OriginalLineIndex) {
    struct Case {
        const char* stored;
        std::optional<std::int64_t> index;
    };
    // Only a JSON number that is not negative gives an index, and its fraction is cut off: 2.9
    // becomes 2. Cutting -0.5 would give 0, a valid index, so the sign has to be judged before the
    // fraction is dropped.
    for (const auto& c : std::vector<Case>{{"2", 2},
                                           {"2.0", 2},
                                           {"2.9", 2},
                                           {"0", 0},
                                           {"\"2\"", std::nullopt},
                                           {"-1", std::nullopt},
                                           {"-0.5", std::nullopt},
                                           {"null", std::nullopt},
                                           {"true", std::nullopt}}) {
        const auto line = readReturnLine(std::string(R"({"originalLineIndex":)") + c.stored + "}");
        EXPECT_EQ(line.originalLineIndex, c.index) << c.stored;
        const auto written = writeJson(line.toJson());
        EXPECT_EQ(written.find("originalLineIndex") != std::string::npos, c.index.has_value())
            << written;
    }
}

TEST(BillingSalesReturnItemRecord, FieldReaders) {
    const auto line = readReturnLine(
        R"({"quantity":-1,"rate":"-2","allocatedDiscountAmount":-1,"allocatedGrossAmount":4,)"
        R"("taxRate":250,"taxableValue":-3,"unit":"kg","stockSourceProductId":"b7",)"
        R"("stockDeductionPerUnit":"0.25"})");
    EXPECT_EQ(line.quantity, 0.0);
    EXPECT_EQ(line.rate, 0.0);
    // A negative allocated discount reads as absent, while a negative quantity, rate or taxable
    // value becomes 0. Its key is therefore not written again below.
    EXPECT_FALSE(line.allocatedDiscountAmount.has_value());
    EXPECT_EQ(line.allocatedGrossAmount, 4.0);
    EXPECT_EQ(line.taxRate, 100.0);
    EXPECT_EQ(line.taxableValue, 0.0);
    // A line of an older version: one deduction from its stock source.
    ASSERT_EQ(line.stockDeductions.size(), 1u);
    EXPECT_EQ(line.stockDeductions[0].sourceProductId, "b7");
    EXPECT_EQ(line.stockDeductions[0].stockQuantityPerSaleUnit, 0.25);
    // The deduction's unit is the line's own unit, and its quantity is stockDeductionPerUnit,
    // stored here as text.
    EXPECT_EQ(line.stockDeductions[0].ingredientUnit, "kg");
    const auto written = writeJson(line.toJson());
    EXPECT_EQ(written.find("allocatedDiscountAmount"), std::string::npos);
    EXPECT_NE(written.find(R"("rate":0.0,"allocatedGrossAmount":4.0,"hsnCode")"),
              std::string::npos);
}

TEST(BillingSalesReturnRecords, ExchangeAndNetDifference) {
    struct Case {
        double total;
        double exchangeTotal;
        double difference;
    };
    for (const auto& c : std::vector<Case>{
             {150, 200, 50},
             {150, 120, -30},
             {0.1, 0.3, 0.2},    // 0.19999999999999998 reads back as 0.2
             {0, 2.675, 2.67},   // nearest decimal to the binary value
             {1.125, 0, -1.13},  // an exact tie goes away from zero
             {10, 10.004, 0},
             {10.004, 10, 0},  // never a negative zero
         }) {
        // The totals are set directly, so fromJson plays no part. The result is exchangeTotal
        // minus total, rounded to two decimals: positive when the exchanged goods cost more than
        // the returned ones, as in 200 - 150 = 50.
        BillingSalesReturn ret;
        ret.total = c.total;
        ret.exchangeTotal = c.exchangeTotal;
        EXPECT_EQ(ret.netExchangeDifference(), c.difference) << c.total << " " << c.exchangeTotal;
        // -0.0 equals 0.0 in the comparison above, so the sign bit is checked apart. The row
        // 10.004 and 10 gives about -0.004, which rounds to zero from below.
        EXPECT_FALSE(std::signbit(ret.netExchangeDifference()) && c.difference == 0);
    }
    // Stored exchange amounts without exchange lines are no exchange.
    const auto plain = readReturn(R"({"exchangeTotal":50,"exchangeSubtotal":50,"total":20})");
    EXPECT_FALSE(plain.isExchange());
    // The difference uses the stored totals without regard to isExchange: 50 - 20 = 30.
    EXPECT_EQ(plain.netExchangeDifference(), 30.0);
}

}  // namespace
}  // namespace lumbrisk

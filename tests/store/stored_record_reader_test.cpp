#include "store/records/stored_record_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store_test_support.h"

namespace lumbrisk {
namespace {

// A load reads stored rows straight from a tape; everything else reads
// through Json. Both must give the same record for the same text: the
// same accepted values, the same defaults, the same derived fields.
template <typename R>
void expectSameAsJson(const std::string& payload, const FixedLocalClock& clock) {
    JsonTape tape;
    ASSERT_TRUE(tape.read(payload)) << "not in the plain form: " << payload;
    const std::optional<Json> json = parseJson(payload);
    ASSERT_TRUE(json.has_value()) << payload;
    R fromTape = readFromTape(RecordTag<R>{}, tape.root());
    R fromJson = R::fromJson(*json);
    // A row without an id gets a new one each time it is read.
    if constexpr (requires { fromTape.id; }) {
        if (jsonField(*json, "id").is_null()) {
            EXPECT_TRUE(clock.isNewId(fromTape.id)) << payload;
            EXPECT_TRUE(clock.isNewId(fromJson.id)) << payload;
            fromTape.id = fromJson.id;
        }
    }
    EXPECT_TRUE(fromTape == fromJson) << payload << "\n tape: " << writeJson(fromTape.toJson())
                                      << "\n json: " << writeJson(fromJson.toJson());
}

const std::vector<std::string> kProductRows = {
    fixture("product.json"),
    R"({})",
    // An older row: no stock mode, role, behaviour or recipe; a kitchen KOT.
    R"({"id":"p1","name":"Masala Tea","stockSourceProductId":" milk ",)"
    R"("stockDeductionQuantity":"0.2","unit":"cup","kotEnabled":true,"kotType":" KITCHEN "})",
    R"({"id":"p2","stockSourceProductId":"","stockDeductionQuantity":3,"kotEnabled":true,)"
    R"("kotType":"Bar"})",
    // Numbers as text, flags as text, nulls everywhere.
    R"({"id":"p3","name":null,"category":null,"unit":null,"barcode":null,)"
    R"("barcodeAliases":null,"salePrice":" 12.5 ","purchasePrice":null,"counterStock":"abc",)"
    R"("godownStock":"1e3","taxRate":"150","cessRate":"-4","kotEnabled":"true",)"
    R"("taxIncluded":"false","isSellable":null,"isPurchasable":null,"stockMode":null,)"
    R"("itemRole":null,"inventoryBehavior":null,"recipeComponents":null,"packUnit":"  "})",
    // Wrong kinds, unknown keys and repeated keys.
    R"({"id":17,"name":12,"category":{"b":[1,2.0],"a":null},"unit":1.0,"barcode":" 89 01 ",)"
    R"("barcodeAliases":["A 1","a1",5," ","B",null,"b"],"salePrice":true,"purchasePrice":"x",)"
    R"("recipeComponents":[{"sourceProductId":"x","quantityPerSaleUnit":"2","unit":3},5,null,)"
    R"([],{}],"itemRole":" Raw_Material ","inventoryBehavior":["recipe"],"stockMode":"LOOSE",)"
    R"("taxCategory":"GST","hsnCode":" 2106 ","isPurchasable":"yes","extra":{"kept":false},)"
    R"("name":"Second name","tokenEnabled":1})",
    // Numbers at the edges of their kinds.
    R"({"id":"p4","salePrice":18446744073709551615,"counterStock":-9223372036854775808,)"
    R"("godownStock":-0.0,"taxRate":1e308,"cessRate":5e-324,"packSize":0.1,)"
    R"("stockDeductionQuantity":1.7976931348623157e308,"stockSourceProductId":"s"})",
    // Text beyond ASCII.
    R"({"id":"p5","name":"चाय ☕","category":" मसाला ","barcode":"₹12","kotType":"  "})",
};

const std::vector<std::string> kBillRows = {
    fixture("bill.json"),
    fixture("bill_legacy_row.json"),
    R"({"createdAt":"2026-01-01T10:00:00.000"})",
    // Amounts to derive, a paid row without a split, odd numbers and times.
    R"({"id":"b1","billNumber":"12","slotNumber":12.9,"createdAt":"garbage","status":"paid",)"
    R"("items":[{"productId":"p","quantity":"2","rate":10,"lineDiscountType":"percent",)"
    R"("lineDiscountValue":"-5","kotPrintedQuantity":9,"tokenPrintedQuantity":"-1",)"
    R"("quantityChanges":[{"amount":1,"source":""},{"amount":"1"},{"amount":0}],)"
    R"("stockSourceProductId":" milk ","stockDeductionPerUnit":"0.5","taxRate":"12"},)"
    R"(5,null,{"quantity":1e2,"rate":-1,"allocatedGrossAmount":null,)"
    R"("allocatedDiscountAmount":"3","stockDeductions":[{"sourceProductId":"s",)"
    R"("unitCostPerStockUnitAtSale":null},{"unitCostPerStockUnitAtSale":"2.5"},1]}],)"
    R"("discountType":"percent","discountValue":"10","paidAt":null,"partyId":5,)"
    R"("partyName":null,"paymentSwapLogs":[{"time":"2026-01-01T11:00:00.000",)"
    R"("oldStatus":null,"newStatus":"paid","newCashPaid":"7"},{"oldCashPaid":true},"x"]})",
    R"({"id":"b2","billNumber":18446744073709551615,"slotNumber":-9223372036854775808,)"
    R"("createdAt":"2026-02-03T04:05:06.007","subtotal":"x","discountAmount":null,)"
    R"("total":null,"waiterTip":-3,"status":"unpaid","cashPaid":"1","upiPaid":2,)"
    R"("items":{"not":"a list"},"staffShiftId":1.5,"staffName":["a"],"unknown":[[[]]]})",
    R"({"id":"b3","createdAt":"2026-02-03T04:05:06.007","subtotal":-10,"status":"paid",)"
    R"("items":[{"productName":"चाय","quantity":1,"rate":5,"quantityChanges":"no"}],)"
    R"("id":"b3-again"})",
};

const std::vector<std::string> kDraftRows = {
    fixture("draft.json"),
    R"({})",
    R"({"slotNumber":"3","updatedAt":"2026-01-01T10:00:00.000","items":[{"quantity":2},7],)"
    R"("discountType":"PERCENT","discountValue":null,"waiterTip":"-1","estimatePrinted":"true"})",
};

const std::vector<std::string> kPartyRows = {
    R"({})",
    R"({"id":"s1","name":"Ravi","phone":9876543210,"type":"supplier"})",
    R"({"id":null,"name":{"x":1},"phone":null,"type":" supplier ","more":1})",
};

TEST(StoredRecordReader, ReadsEveryRowAsTheJsonReadersDo) {
    const FixedLocalClock clock;
    for (const auto& row : kProductRows) {
        expectSameAsJson<BillingProduct>(row, clock);
    }
    for (const auto& row : kBillRows) {
        expectSameAsJson<BillingBill>(row, clock);
    }
    for (const auto& row : kDraftRows) {
        expectSameAsJson<BillingDraft>(row, clock);
    }
    for (const auto& row : kPartyRows) {
        expectSameAsJson<BillingParty>(row, clock);
    }
}

// The written form of a record read back from a tape is the record itself.
TEST(StoredRecordReader, WrittenRecordsReadBackWhole) {
    const FixedLocalClock clock;
    JsonTape tape;
    BillingProduct product = BillingProduct::fromJson(parsed(kProductRows[5]));
    // The tape points into its text: the text lives as long as the reads.
    const std::string productText = writeJson(product.toJson());
    ASSERT_TRUE(tape.read(productText));
    EXPECT_EQ(readFromTape(RecordTag<BillingProduct>{}, tape.root()),
              BillingProduct::fromJson(parsed(writeJson(product.toJson()))));
    BillingBill bill = BillingBill::fromJson(parsed(kBillRows[3]));
    const std::string billText = writeJson(bill.toJson());
    ASSERT_TRUE(tape.read(billText));
    EXPECT_EQ(writeJson(readFromTape(RecordTag<BillingBill>{}, tape.root()).toJson()), billText);
}

}  // namespace
}  // namespace lumbrisk

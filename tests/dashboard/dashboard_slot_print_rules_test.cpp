#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dashboard/core/dashboard_slot_print_rules.h"
#include "dashboard_test_records.h"

namespace lumbrisk {
namespace {

using Line = SlotPrintRules::TokenQrLine;

BillingProduct withBarcode(std::string id, std::string name, std::string barcode) {
    BillingProduct product = test::product(std::move(id), std::move(name));
    product.barcode = std::move(barcode);
    return product;
}

TEST(SlotPrintRules, TokenQrTextNamesBarcodedLinesByCodeAndOthersByNameUnitAndRate) {
    // The barcode of blanks counts as none, so Masala Tea goes by name.
    const auto products = test::records<BillingProduct>(
        {withBarcode("p-1", "Soda", "8901"), withBarcode("p-2", "Masala Tea", "   ")});
    struct Case {
        const char* what;
        std::vector<Line> lines;
        std::string tokenId;
        std::optional<std::string> text;
    };
    // Fields are joined by | and commas: B carries barcode and quantity, N carries name, unit,
    // quantity and a rate with two decimals. Encoding keeps separators inside a value from
    // splitting it, as AB|12 becomes AB%7C12.
    const std::vector<Case> cases = {
        {"the worked example",
         {{"p-1", "Soda", "pcs", 2, 30}, {"p-2", "Masala Tea", "cup", 1, 12.5}},
         "260305140709045",
         "LUMBRISK-SUM1|T:260305140709045|B,8901,2|N,Masala%20Tea,cup,1,12.50"},
        {"no lines, no text", {}, "260305140709045", std::nullopt},
        {"a product no longer in the catalogue goes by name",
         {{"p-gone", "Fish & Chips", "plate", 3, 120}},
         "1",
         "LUMBRISK-SUM1|T:1|N,Fish%20%26%20Chips,plate,3,120.00"},
        {"unreserved marks stay, others and non-ASCII bytes are encoded",
         {{"", "Chai (Kadak)*!~'._-", "k\u00fclah", 1, 0.125}},
         "a b/c",
         "LUMBRISK-SUM1|T:a%20b%2Fc|N,Chai%20(Kadak)*!~'._-,k%C3%BClah,1,0.13"},
        {"a barcode is trimmed and encoded",
         {{"p-3", "Cola", "pcs", 1, 20}},
         "7",
         "LUMBRISK-SUM1|T:7|B,AB%7C12,1"},
    };
    auto catalogue = products;
    catalogue.push_back(
        std::make_shared<const BillingProduct>(withBarcode("p-3", "Cola", " AB|12 ")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SlotPrintRules::_billingTokenQrData(c.lines, c.tokenId, catalogue), c.text);
    }
}

TEST(SlotPrintRules, EstimateQrTextNeedsTheSwitchAndAValidUpiIdAndNotesTheTip) {
    BillingPrinterSettings settings = BillingPrinterSettings::defaults();
    settings.qrOnEstimate = true;
    settings.upiId = " shop@okaxis ";
    settings.payeeName = "Corner Shop";
    BillingBill estimate = test::bill("e", {test::soldLine("Tea", 2, 50)});
    estimate.billNumber = 57;
    estimate.slotNumber = 4;
    estimate.total = 100;

    struct Case {
        const char* what;
        bool on;
        std::string upiId;
        double tip;
        std::optional<std::string> text;
    };
    // The amount is total plus tip, 100 + 20 = 120.00, and a tip adds a word to the note. Spaces
    // become + here, not %20 as in the token text.
    const std::vector<Case> cases = {
        {"with a tip", true, " shop@okaxis ", 20,
         "upi://"
         "pay?pa=shop%40okaxis&pn=Corner+Shop&am=120.00&cu=INR&tn=Estimate+Bill+57+Slot+4+Tip"},
        {"without a tip", true, "shop@okaxis", 0,
         "upi://pay?pa=shop%40okaxis&pn=Corner+Shop&am=100.00&cu=INR&tn=Estimate+Bill+57+Slot+4"},
        {"switch off", false, "shop@okaxis", 0, std::nullopt},
        {"invalid UPI id", true, "s@okaxis", 0, std::nullopt},
        {"no UPI id", true, "", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Settings and bill are shared by the cases, so each one sets the three varied values
        // afresh.
        settings.qrOnEstimate = c.on;
        settings.upiId = c.upiId;
        estimate.waiterTip = c.tip;
        EXPECT_EQ(SlotPrintRules::_estimateQrData(estimate, settings), c.text);
    }
}

TEST(SlotPrintRules, UpiIdCheck) {
    struct Case {
        std::string id;
        bool valid;
    };
    // The rows probe the limits: at least two characters before the @, then a letter followed by 2
    // to 64 more characters, so cd is too short and c with 65 d's too long. Blanks around the id
    // are ignored, one inside it is not.
    for (const Case& c : std::vector<Case>{
             {"ab@cde", true},
             {"  ab@cde  ", true},
             {"a@cde", false},
             {"ab@1de", false},
             {"ab@cd", false},
             {"ab@c" + std::string(64, 'd'), true},
             {"ab@c" + std::string(65, 'd'), false},
             {"AB.c-d_e@Bank.x-y_z", true},
             {"ab cd@bank", false},
             {"ab", false},
         }) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(SlotPrintRules::_isValidUpiId(c.id), c.valid);
    }
}

}  // namespace
}  // namespace lumbrisk

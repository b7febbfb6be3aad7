/*
 * Checks that a purchase is refused with the right message, that repeated invoices and
 * resubmissions are recognised, and that the cost form keeps rate and total in step. The fixture
 * supplies parties, products and a purchase that passes validation; tests alter copies of that
 * purchase and hand them to the rules, where nullopt means accepted and a text gives the reason
 * for refusal. The fixture pins the time zone because dates are compared by local day or year. The
 * cost input tests need no fixture: they set a field's text, then call the matching change method
 * and read the other field.
 */
#include "rules/purchase_flow_rules.h"

#include <gtest/gtest.h>

#include <limits>

#include "pinned_zone.h"
#include "rules/purchase_cost_input.h"

namespace lumbrisk {
namespace {

// These texts are compared in full with what validate returns, so rewording a message in the rules
// breaks the cases here until both agree.
constexpr const char* kNoSupplier = "Select an existing supplier.";
constexpr const char* kDueBeforeInvoice = "Due date cannot be before the invoice date.";
constexpr const char* kDuplicate =
    "This supplier invoice is already recorded for this year. Open purchase history before "
    "entering it again.";
constexpr const char* kNoItems = "Add at least one purchase item.";
// Expected both for an id missing from the product list and for a listed product with
// isPurchasable off.
constexpr const char* kProductGone = "A purchase product is no longer available. Review the items.";
constexpr const char* kBadNumbers = "Enter valid purchase quantities, prices and taxes.";
constexpr const char* kBadPaid = "Paid amount must be between zero and the purchase total.";

BillingPurchaseItem purchaseItemLine(std::string productId, double quantity, double rate) {
    BillingPurchaseItem item;
    // Must run before productId is moved on the next line; after the move the string's content is
    // unspecified and the line id could lose its suffix.
    item.lineId = "l-" + productId;
    item.productId = std::move(productId);
    item.quantity = quantity;
    item.rate = rate;
    return item;
}

class PurchaseFlowRulesTest : public ::testing::Test {
protected:
    // "S" and "B" differ in kind, so the borrower case fails on the party's type and not on an
    // unknown id. "rum" keeps the default isPurchasable, which the valid case relies on; "ghost"
    // in the cases below is in neither product entry.
    PurchaseFlowRulesTest() {
        BillingParty supplier{"S", "Supplier", "", "supplier"};
        BillingParty borrower{"B", "Borrower", "", "borrower"};
        parties = {supplier, borrower};
        BillingProduct rum;
        rum.id = "rum";
        BillingProduct retired;
        retired.id = "retired";
        retired.isPurchasable = false;
        products = {rum, retired};
    }

    // Has to stay valid as it stands, since the cases change one aspect of it and credit the
    // result to that change. The payment equals the total, 10 x 100 = 1000, so the paid amount
    // cases sit right at the upper limit.
    BillingPurchase purchase() const {
        BillingPurchase p;
        p.id = "new";
        p.date = Timestamp::local(2026, 3, 1, 15);
        p.supplierId = "S";
        p.invoiceNumber = "inv-1";
        p.items = {purchaseItemLine("rum", 10, 100)};
        p.paidAmount = 1000;
        return p;
    }

    // With stored left empty there is nothing to be a duplicate of, so only the duplicate test
    // passes earlier purchases.
    std::optional<std::string> validate(const BillingPurchase& p,
                                        const std::vector<BillingPurchase>& stored = {}) const {
        return PurchaseFlowRules::validate(p, stored, parties, products);
    }

    // Initialised before the constructor body and destroyed after the other members, so dates made
    // in a test body are built and compared in one zone.
    test::PinnedZone zone{"Asia/Kolkata"};
    std::vector<BillingParty> parties;
    std::vector<BillingProduct> products;
};

TEST_F(PurchaseFlowRulesTest, InvoiceKey) {
    // The key trims the ends, turns each inner run of spaces and tabs into one space, and
    // uppercases.
    EXPECT_EQ(PurchaseFlowRules::invoiceKey("  inv  \t 42/a \n"), "INV 42/A");
    // A non-breaking space counts as blank too, so this number has an empty key.
    EXPECT_EQ(PurchaseFlowRules::invoiceKey(" \u00a0\t "), "");
    // Uppercasing can lengthen the text: one ß becomes SS, which a byte-by-byte toupper would not
    // produce.
    EXPECT_EQ(PurchaseFlowRules::invoiceKey("straße"), "STRASSE");
}

TEST_F(PurchaseFlowRulesTest, ChecksInOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Builds a fresh purchase on each call, so a change made for one case cannot leak into the
    // next.
    const auto with = [&](auto change) {
        BillingPurchase p = purchase();
        change(p);
        return p;
    };
    const struct {
        const char* name;
        BillingPurchase purchase;
        std::optional<std::string> expected;
    } cases[] = {
        {"valid", purchase(), std::nullopt},
        {"borrower", with([](auto& p) { p.supplierId = "B"; }), kNoSupplier},
        {"empty supplier", with([](auto& p) { p.supplierId = ""; }), kNoSupplier},
        {"due same day earlier time", with([](auto& p) {
             // Due nine hours before the invoice time yet accepted, because only the calendar day
             // counts.
             p.invoiceDate = Timestamp::local(2026, 3, 1, 18);
             p.dueDate = Timestamp::local(2026, 3, 1, 9);
         }),
         std::nullopt},
        {"due a day early", with([](auto& p) {
             // One minute apart but on different local days. In UTC both moments fall on 1 March
             // (18:30 and 18:29), so comparing UTC days would wrongly accept this one.
             p.invoiceDate = Timestamp::local(2026, 3, 2);
             p.dueDate = Timestamp::local(2026, 3, 1, 23, 59);
         }),
         kDueBeforeInvoice},
        {"due before purchase date",
         with([](auto& p) { p.dueDate = Timestamp::local(2026, 2, 28, 23); }), kDueBeforeInvoice},
        {"no lines", with([](auto& p) { p.items.clear(); }), kNoItems},
        {"product gone", with([](auto& p) { p.items = {purchaseItemLine("ghost", 1, 1)}; }),
         kProductGone},
        {"not purchasable", with([](auto& p) { p.items = {purchaseItemLine("retired", 1, 1)}; }),
         kProductGone},
        {"gone before bad numbers", with([](auto& p) {
             // Lines are checked one after another and the first faulty line decides the message.
             // Here the missing product comes first; the next case reverses the lines and gets the
             // number message instead.
             p.items = {purchaseItemLine("ghost", 1, 1), purchaseItemLine("rum", 0, 1)};
         }),
         kProductGone},
        {"bad numbers before gone", with([](auto& p) {
             p.items = {purchaseItemLine("rum", 0, 1), purchaseItemLine("ghost", 1, 1)};
         }),
         kBadNumbers},
        {"free goods", with([](auto& p) { p.items = {purchaseItemLine("rum", 1, 0)}; }),
         kBadNumbers},
        {"nan quantity", with([&](auto& p) { p.items = {purchaseItemLine("rum", nan, 1)}; }),
         kBadNumbers},
        {"infinite rate", with([&](auto& p) { p.items = {purchaseItemLine("rum", 1, inf)}; }),
         kBadNumbers},
        {"tax 100", with([](auto& p) {
             // 100 is the highest tax rate accepted; the next case fails at 100.5.
             p.items[0].taxRate = 100;
             p.items[0].cessRate = 0;
         }),
         std::nullopt},
        {"tax above 100", with([](auto& p) { p.items[0].taxRate = 100.5; }), kBadNumbers},
        {"negative cess", with([](auto& p) { p.items[0].cessRate = -1; }), kBadNumbers},
        {"total overflows", with([](auto& p) {
             // Each factor is finite, but the product of 1e600 exceeds the range of double. Paying
             // 0 keeps the paid amount check from being the one that refuses.
             p.items = {purchaseItemLine("rum", 1e300, 1e300)};
             p.paidAmount = 0;
         }),
         kBadNumbers},
        {"paid within tolerance", with([](auto& p) { p.paidAmount = 1000.0000005; }), std::nullopt},
        {"paid above total", with([](auto& p) { p.paidAmount = 1000.00001; }), kBadPaid},
        {"paid negative", with([](auto& p) { p.paidAmount = -0.01; }), kBadPaid},
        {"paid nan", with([&](auto& p) { p.paidAmount = nan; }), kBadPaid},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(validate(c.purchase), c.expected) << c.name;
    }
}

TEST_F(PurchaseFlowRulesTest, DuplicateInvoicePerSupplierAndYear) {
    BillingPurchase newer = purchase();
    // Becomes the key "INV - 7", the same as the stored "inv - 7".
    newer.invoiceNumber = " INV  - 7 ";
    newer.invoiceDate = Timestamp::local(2026, 3, 1);

    const auto stored = [](std::string id, std::string supplier, std::string number, Timestamp date,
                           std::optional<Timestamp> invoiceDate = std::nullopt) {
        BillingPurchase p;
        p.id = std::move(id);
        p.supplierId = std::move(supplier);
        p.invoiceNumber = std::move(number);
        p.date = date;
        p.invoiceDate = invoiceDate;
        return p;
    };
    // These dates tell a calendar year from one starting in April: December 2025 and March 2026
    // would share an April year, yet must not clash, while March and December 2026 must.
    const Timestamp lastDecember = Timestamp::local(2025, 12, 31, 23);
    const Timestamp thisDecember = Timestamp::local(2026, 12, 31, 23);

    EXPECT_EQ(validate(newer, {stored("old", "S", "inv - 7", thisDecember)}), kDuplicate);
    // By the stored invoice date rather than its entry date.
    EXPECT_EQ(validate(newer, {stored("old", "S", "inv - 7", lastDecember, thisDecember)}),
              kDuplicate);
    EXPECT_EQ(validate(newer, {stored("old", "S", "inv - 7", lastDecember)}), std::nullopt);
    EXPECT_EQ(validate(newer, {stored("old", "S", "inv - 7", thisDecember, lastDecember)}),
              std::nullopt);
    EXPECT_EQ(validate(newer, {stored("old", "T", "inv - 7", thisDecember)}), std::nullopt);
    // The stored purchase has the same id as the new one, so saving a purchase again does not
    // clash with itself.
    EXPECT_EQ(validate(newer, {stored("new", "S", "inv - 7", thisDecember)}), std::nullopt);
    // Blanks are collapsed but not removed, so "INV-7" and "INV - 7" stay different keys.
    EXPECT_EQ(validate(newer, {stored("old", "S", "inv-7", thisDecember)}), std::nullopt);

    // A blank number has no usable key, so two purchases without a number never clash.
    newer.invoiceNumber = "  ";
    EXPECT_EQ(validate(newer, {stored("old", "S", "", thisDecember)}), std::nullopt);
}

TEST_F(PurchaseFlowRulesTest, SameSubmission) {
    const BillingPurchase a = purchase();
    BillingPurchase b = a;
    // Same day, other time: still the same submission.
    b.date = Timestamp::local(2026, 3, 1, 23, 59, 59);
    EXPECT_TRUE(PurchaseFlowRules::sameSubmission(a, b));

    const auto differs = [&](auto change) {
        BillingPurchase c = a;
        change(c);
        return !PurchaseFlowRules::sameSubmission(a, c);
    };
    // Ten hours after the original but on the next local day. In UTC both fall on 1 March, so the
    // day must be taken in local time.
    EXPECT_TRUE(differs([](auto& c) { c.date = Timestamp::local(2026, 3, 2, 1); }));
    EXPECT_TRUE(differs([](auto& c) { c.paidAmount = 999; }));
    EXPECT_TRUE(differs([](auto& c) { c.note = "x"; }));
    EXPECT_TRUE(differs([](auto& c) { c.id = "other"; }));
    // Setting an invoice date where there was none counts as a change, even on the same day as the
    // purchase date.
    EXPECT_TRUE(differs([](auto& c) { c.invoiceDate = Timestamp::local(2026, 3, 1, 10); }));
    EXPECT_TRUE(differs([](auto& c) { c.items.push_back(purchaseItemLine("rum", 1, 1)); }));
    BillingPurchase two = a;
    two.items = {purchaseItemLine("a", 1, 1), purchaseItemLine("b", 1, 1)};
    BillingPurchase swapped = two;
    std::swap(swapped.items[0], swapped.items[1]);
    // Line order is part of the comparison.
    EXPECT_FALSE(PurchaseFlowRules::sameSubmission(two, swapped));
    // A value that cannot be written is never the same submission.
    BillingPurchase broken = a;
    broken.paidAmount = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(PurchaseFlowRules::sameSubmission(broken, broken));
}

TEST(PurchaseCostInputTest, RateAndTotalFollowWhateverWasTypedLast) {
    PurchaseCostInput::Field quantity("200");
    PurchaseCostInput::Field rate("");
    PurchaseCostInput input(quantity, rate);
    // An assertion that ends the test here, since the pointer is dereferenced from the next line
    // on.
    ASSERT_NE(input.total(), nullptr);
    EXPECT_EQ(input.total()->text(), "");
    input.rateChanged();
    EXPECT_EQ(input.total()->text(), "");

    input.total()->setText("30000");
    input.totalChanged();
    // 30000 / 200 = 150. From now on the total is the typed value and the rate follows it.
    EXPECT_EQ(rate.text(), "150.0");
    quantity.setText("300");
    input.quantityChanged();
    // A new quantity keeps the last typed value: the total stays 30000 and the rate becomes 30000
    // / 300 = 100.
    EXPECT_EQ(rate.text(), "100.0");
    EXPECT_EQ(input.total()->text(), "30000");

    rate.setText("120");
    input.rateChanged();
    EXPECT_EQ(input.total()->text(), "36000.00");
    quantity.setText("3");
    input.quantityChanged();
    // The rate was typed last, so now the total moves instead: 3 x 120 = 360.
    EXPECT_EQ(input.total()->text(), "360.00");
    EXPECT_EQ(rate.text(), "120");
}

TEST(PurchaseCostInputTest, TextsOfTheFollowingField) {
    PurchaseCostInput::Field quantity("3");
    PurchaseCostInput::Field rate("0.1");
    PurchaseCostInput input(quantity, rate);
    input.rateChanged();
    EXPECT_EQ(input.total()->text(), "0.30");
    rate.setText("0.125");
    quantity.setText("1");
    input.rateChanged();
    // 0.125 is exact in binary, so this is a true tie and must round up; printf-style rounding to
    // even would give 0.12.
    EXPECT_EQ(input.total()->text(), "0.13");

    quantity.setText("3");
    input.total()->setText("100");
    input.totalChanged();
    // A derived rate keeps full double precision, unlike a derived total, which is cut to two
    // decimals.
    EXPECT_EQ(rate.text(), "33.333333333333336");

    // Empty, zero, unreadable, negative and out-of-range quantities clear the rate, so no stale
    // figure remains.
    for (const char* bad : {"", "0", "x", "-2", "1e400"}) {
        quantity.setText(bad);
        input.quantityChanged();
        EXPECT_EQ(rate.text(), "") << bad;
    }
    quantity.setText("2");
    input.total()->setText("30,000");
    input.totalChanged();
    // A grouping comma makes the total unreadable. Reading only up to the comma would give 30 / 2
    // = 15.0.
    EXPECT_EQ(rate.text(), "");

    // Releases only the total field; the quantity and rate fields belong to the caller and keep
    // their text.
    input.dispose();
    EXPECT_EQ(input.total(), nullptr);
    input.rateChanged();  // harmless once released
    EXPECT_EQ(quantity.text(), "2");
}

}  // namespace
}  // namespace lumbrisk

/*
 * Checks the rules behind the party, borrower, collection, supplier payment and purchase return
 * forms, with no widgets involved. The save functions take the typed text and return a variant
 * holding either the finished record or the message to show. SupplierPaymentRules::build works
 * differently: it returns a payment even for unreadable input, and
 * PurchaseSettlementService::validate refuses it afterwards. Several tests pass what a form built
 * on to the stored rules, because the form and those rules have to agree at the rounding edges.
 */
#include "parties/core/party_forms.h"

#include <gtest/gtest.h>

#include <cmath>

#include "parties/party_records.h"
#include "rules/purchase_return_rules.h"
#include "rules/purchase_settlement_service.h"

namespace lumbrisk {
namespace {

using test::day;

// The count lives in the returned lambda, so a fresh counter() starts again at "new-1".
PartyNewId counter() {
    return [n = 0]() mutable { return "new-" + std::to_string(++n); };
}

// Returns the message, or a marker text when a record was built, so an unexpected acceptance is
// readable in the failure output.
template <typename T>
std::string refusal(const PartyFormResult<T>& result) {
    const auto* message = std::get_if<std::string>(&result);
    return message ? *message : std::string("(accepted)");
}

TEST(PartyDialogRulesTest, SaveTrimsAndKeepsTheEditedIdentity) {
    EXPECT_EQ(refusal(PartyDialogRules::save(std::nullopt, "borrower", "   ", "1", counter())),
              "Enter party name.");
    const auto added =
        PartyDialogRules::save(std::nullopt, "supplier", " Sharma ", "   ", counter());
    // The fields are id, name, phone and type. The blank phone is stored as an empty string.
    EXPECT_EQ(std::get<BillingParty>(added), (BillingParty{"new-1", "Sharma", "", "supplier"}));
    const BillingParty stored{"id-7", "Ravi", "98", "borrower"};
    // "supplier" is passed in, yet the result equals the stored borrower: an edit keeps the id and
    // the type and ignores the argument.
    const auto edited = PartyDialogRules::save(stored, "supplier", "Ravi", "98", counter());
    EXPECT_EQ(std::get<BillingParty>(edited), stored);
    EXPECT_EQ(PartyDialogRules::title(false, "supplier"), "Add Supplier");
    // A type that is neither known word gets the borrower wording.
    EXPECT_EQ(PartyDialogRules::title(true, "other"), "Edit Borrower");
    EXPECT_EQ(PartyDialogRules::phoneLabel("borrower"), "Mobile number optional");
    EXPECT_EQ(PartyDialogRules::phoneLabel("supplier"), "Phone optional");
}

TEST(BorrowerPickerRulesTest, Answers) {
    // Two borrowers share the name Ravi, so a typed "Ravi" cannot identify one of them and makes a
    // new party.
    const std::vector<BillingParty> offered{{"a", "Ravi", "98450", "borrower"},
                                            {"b", "Ravi", "", "borrower"},
                                            {"c", "Meena", "77001", "borrower"}};
    // The rows show the precedence: a typed name wins, then a phone without a name is refused even
    // with a valid selection, and the selection counts only while its id is still offered.
    const struct {
        const char* name;
        std::optional<std::string> selected;
        const char* typedName;
        const char* typedPhone;
        std::string expected;  // a party id or the message
    } cases[] = {
        {"selected", "c", "", "", "c"},
        {"typed name wins over the selection", "c", " Ravi ", "", "new-1"},
        {"phone without a name", "c", "", "98", "Enter borrower name."},
        {"nothing", std::nullopt, " ", " ", "Select or add a borrower."},
        {"selection no longer offered", "gone", "", "", "Select or add a borrower."},
    };
    for (const auto& c : cases) {
        const auto result =
            BorrowerPickerRules::save(offered, c.selected, c.typedName, c.typedPhone, counter());
        const auto* party = std::get_if<BillingParty>(&result);
        EXPECT_EQ(party ? party->id : std::get<std::string>(result), c.expected) << c.name;
    }
    const auto typed = std::get<BillingParty>(
        BorrowerPickerRules::save(offered, std::nullopt, " Ravi ", " 1 ", counter()));
    EXPECT_EQ(typed, (BillingParty{"new-1", "Ravi", "1", "borrower"}));

    EXPECT_EQ(BorrowerPickerRules::filtered(offered, "  ").size(), 3u);
    const auto byPhone = BorrowerPickerRules::filtered(offered, "77001");
    ASSERT_FALSE(byPhone.empty());
    EXPECT_EQ(byPhone.front().id, "c");
    // A selection that the filter hides is dropped, so the user cannot save a borrower who is no
    // longer in the list.
    EXPECT_EQ(BorrowerPickerRules::keptSelection("a", byPhone), std::nullopt);
    EXPECT_EQ(BorrowerPickerRules::keptSelection("c", byPhone), "c");
}

TEST(CollectionRulesTest, LimitsAgainstAnOutstandingWithFloatNoise) {
    const double outstanding = 100.0 - 33.27;  // held a hair below 66.73
    // Guards the premise: unless the value is below 66.73, the first row would pass without
    // needing the tolerance.
    ASSERT_LT(outstanding, 66.73);
    // Rounding to two decimals puts the offered text slightly above the held outstanding, so
    // saving the prefilled amount unchanged depends on the tolerance.
    EXPECT_EQ(CollectionRules::prefill(outstanding), "66.73");
    EXPECT_EQ(CollectionRules::prefill(0), "");
    const BillingParty borrower{"B", "Ravi", "", "borrower"};
    using Answer = std::variant<double, std::string>;  // the stored amount, or the message
    // Exponents, commas and trailing letters are refused, not read in part: "2oo" must not become
    // 2. An outstanding of 0.004 counts as nothing to collect. That check comes before the upper
    // limit, since 5 against 0 gets the "no outstanding" text.
    const struct {
        double outstanding;
        const char* amount;
        Answer expected;
    } cases[] = {
        {outstanding, "66.73", 66.73},
        {outstanding, " 10 ", 10.0},
        {outstanding, "10.125", 10.125},
        {outstanding, "66.74", "Amount cannot be more than outstanding Rs 66.73."},
        {outstanding, "", "Enter collected amount."},
        {outstanding, "0", "Enter collected amount."},
        {outstanding, "-5", "Enter collected amount."},
        {outstanding, "ten", "Enter collected amount."},
        {outstanding, "inf", "Enter collected amount."},
        {outstanding, "2oo", "Enter collected amount."},
        {outstanding, "1e1", "Enter collected amount."},
        {outstanding, "1,0", "Enter collected amount."},
        {outstanding, "1000000000", "Enter collected amount."},
        {0.004, "0.004", "No outstanding amount to collect."},
        {0, "5", "No outstanding amount to collect."},
    };
    for (const auto& c : cases) {
        const auto result =
            CollectionRules::save(borrower, c.outstanding, day(5), c.amount, "upi", "  ", "id");
        if (const auto* stored = std::get_if<BillingCollection>(&result)) {
            // The comparison is exact: for "66.73" the typed amount is stored, not cut to the
            // slightly lower outstanding, and 10.125 is not rounded. Wrapping both sides in Answer
            // keeps an amount from matching a message.
            EXPECT_EQ(Answer(stored->amount), c.expected) << c.amount;
            EXPECT_EQ(stored->paymentMode, "upi");
            EXPECT_EQ(stored->note, "");
            EXPECT_EQ(stored->borrowerName, "Ravi");
            EXPECT_EQ(stored->date, day(5));
        } else {
            EXPECT_EQ(Answer(std::get<std::string>(result)), c.expected) << c.amount;
        }
    }
    const auto typed = std::get<BillingCollection>(
        CollectionRules::save(borrower, outstanding, day(5), "10.125", "cash", " x ", "id"));
    EXPECT_EQ(typed.amount, 10.125);
    EXPECT_EQ(typed.note, "x");
}

TEST(SupplierPaymentRulesTest, AllocationsKeepOrderAndRefuseUnreadableAmounts) {
    BillingInvoiceAllocations allocations;
    SupplierPaymentRules::setAllocation(allocations, "b", "300");
    SupplierPaymentRules::setAllocation(allocations, "a", "250");
    // Setting "b" again replaces its amount in place, so the order stays b, a.
    SupplierPaymentRules::setAllocation(allocations, "b", " 200 ");
    EXPECT_EQ(allocations, (BillingInvoiceAllocations{{"b", 200}, {"a", 250}}));
    // 500 - (200 + 250) = 50. With b raised to 300 the result is -50, shown as a negative figure
    // and not held at zero.
    EXPECT_EQ(SupplierPaymentRules::allocationSubtitle("500", allocations), "Unallocated Rs 50.00");
    SupplierPaymentRules::setAllocation(allocations, "b", "300");
    EXPECT_EQ(SupplierPaymentRules::allocationSubtitle("500", allocations),
              "Unallocated Rs -50.00");
    SupplierPaymentRules::setAllocation(allocations, "a", "1000000000");
    // An unreadable entry is stored as NaN instead of being dropped or read as zero, so it stays
    // detectable. It turns the subtitle into a warning here and makes validate refuse the payment
    // below.
    EXPECT_TRUE(std::isnan(allocations[1].second));
    SupplierPaymentRules::setAllocation(allocations, "a", "12,5");
    EXPECT_TRUE(std::isnan(allocations[1].second));
    EXPECT_EQ(SupplierPaymentRules::allocationSubtitle("500", allocations),
              "Check allocation amounts");

    const std::vector<BillingPurchase> purchases{test::purchase("a", day(1), 400, 0),
                                                 test::purchase("b", day(2), 400, 0)};
    const BillingParty supplier{"S", "Sharma", "", "supplier"};
    const auto payment =
        SupplierPaymentRules::build("pay-1", day(3), supplier, "500", "upi", " n ", allocations);
    EXPECT_EQ(PurchaseSettlementService::validate(payment, purchases, {}, {}),
              "Enter valid invoice allocations.");
    // A blank removes the entry altogether. That leaves 300 for b, within both its purchase of 400
    // and the payment of 500.
    SupplierPaymentRules::setAllocation(allocations, "a", "  ");
    EXPECT_EQ(allocations, (BillingInvoiceAllocations{{"b", 300}}));
    const auto fixedPayment =
        SupplierPaymentRules::build("pay-1", day(3), supplier, "500", "upi", " n ", allocations);
    EXPECT_EQ(PurchaseSettlementService::validate(fixedPayment, purchases, {}, {}), std::nullopt);
    EXPECT_EQ(fixedPayment.note, "n");
    // Text that cannot be read becomes 0, an amount that validate then refuses.
    EXPECT_EQ(SupplierPaymentRules::build("p", day(3), supplier, "abc", "cash", "", {}).amount, 0);
    // Text that is no plain amount is refused, never read as a figure.
    for (const char* typed : {"2oo", "1e2", "1,000", "1000000000", "100000000000000000000"}) {
        const auto unreadable =
            SupplierPaymentRules::build("p", day(3), supplier, typed, "cash", "", {});
        EXPECT_EQ(PurchaseSettlementService::validate(unreadable, purchases, {}, {}),
                  "Enter a valid payment amount.")
            << typed;
    }
}

TEST(SupplierPaymentRulesTest, PrefilledPayableIsAccepted) {
    // 0.5 x 20.01 = 10.005 falls between two hundredths. The form offers "10.01", slightly more
    // than the exact value, and the stored rule has to accept it both as the payment and as the
    // allocation to the invoice.
    BillingPurchase half = test::purchase("h", day(1), 0, 0, "7");
    half.items[0].quantity = 0.5;
    half.items[0].rate = 20.01;
    const std::vector<BillingPurchase> purchases{half};
    const double payable = PurchaseSettlementService::payable("S", purchases, {}, {});
    const std::string prefill = SupplierPaymentRules::prefill(payable);
    EXPECT_EQ(prefill, "10.01");
    const auto open = SupplierPaymentRules::openInvoices(purchases, {}, {});
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(SupplierPaymentRules::invoiceLabel(open[0].purchase), "Invoice 7");
    BillingInvoiceAllocations allocations;
    SupplierPaymentRules::setAllocation(allocations, "h", prefill);
    const auto payment = SupplierPaymentRules::build("pay", day(2), {"S", "Sharma", "", "supplier"},
                                                     prefill, "cash", "", allocations);
    EXPECT_EQ(PurchaseSettlementService::validate(payment, purchases, {}, {}), std::nullopt);
}

TEST(SupplierPaymentRulesTest, OpenInvoicesAndEarlierUnallocated) {
    // Only c stays open. Purchase a is covered by its 300 allocation, b lacks 0.0000005 and counts
    // as settled, and c still owes 100 - 40 = 60.
    std::vector<BillingPurchase> purchases{test::purchase("a", day(1), 100, 0),
                                           test::purchase("b", day(2), 100, 99.9999995),
                                           test::purchase("c", day(3), 100, 0)};
    std::vector<BillingSupplierPayment> payments{
        test::supplierPayment("x", day(4), 500, {{"a", 300}}),
        test::supplierPayment("y", day(4), 100, {{"c", 40}})};
    BillingSupplierPayment other = test::supplierPayment("z", day(4), 900);
    other.supplierId = "T";
    payments.push_back(other);
    // (500 - 300) + (100 - 40) = 260. The 300 counts in full although purchase a is only 100, and
    // the 900 belongs to another supplier.
    EXPECT_EQ(SupplierPaymentRules::earlierUnallocated("S", payments), 260);
    const auto open = SupplierPaymentRules::openInvoices(purchases, payments, {});
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].purchase.id, "c");
    EXPECT_EQ(open[0].due, 60);
    // Without an invoice number the label falls back to the purchase date.
    purchases[2].invoiceNumber.clear();
    EXPECT_EQ(SupplierPaymentRules::invoiceLabel(purchases[2]), "Purchase 03 Mar 2026");
}

// The first line is 3 x 100 = 300 plus 54 tax and 10 cess, so 364; the second is 10 x 5 = 50 with
// no tax set. The total of 414 and the shares of it return in the tests below.
BillingPurchase taxedPurchase() {
    BillingPurchase p = test::purchase("p", day(1), 0, 0, "12");
    BillingPurchaseItem line = test::purchaseLine("L1", 3, 100, "kg");
    line.taxIncluded = false;
    line.taxableValue = 300;
    line.taxAmount = 54;
    line.cessAmount = 10;
    BillingPurchaseItem loose = test::purchaseLine("L2", 10, 5);
    p.items = {line, loose};
    return p;
}

TEST(PurchaseReturnFormRulesTest, ReturnLinesAreProRata) {
    const BillingPurchase p = taxedPurchase();
    // One of three units takes a third of the amounts: 300 / 3 = 100, 54 / 3 = 18, and 10 / 3
    // rounded to 3.33. Together they make 121.33.
    const BillingPurchaseReturnItem one = PurchaseReturnFormRules::returnLine(p.items[0], 1);
    EXPECT_EQ(one.taxableValue, 100);
    EXPECT_EQ(one.taxAmount, 18);
    EXPECT_EQ(one.cessAmount, 3.33);
    EXPECT_EQ(one.rate, 100);
    EXPECT_EQ(one.purchaseLineId, "L1");
    EXPECT_DOUBLE_EQ(one.total(), 121.33);
    BillingPurchaseItem empty = p.items[0];
    // A share of a zero quantity would divide by zero; the tax has to come out as 0 instead.
    empty.quantity = 0;
    EXPECT_EQ(PurchaseReturnFormRules::returnLine(empty, 1).taxAmount, 0);

    // Quantities match the purchase lines by position: 121.33 for one of the first and 2 x 5 = 10
    // for the second make 131.33, which goes to the cash refund because the mode is "cash".
    const auto saved = PurchaseReturnFormRules::save({"S", "Sharma", "", "supplier"}, &p, {},
                                                     {"1", "2"}, "cash", " n ", day(2), counter());
    const auto& r = std::get<BillingPurchaseReturn>(saved);
    EXPECT_EQ(r.items.size(), 2u);
    EXPECT_EQ(r.cashRefund, 131.33);
    EXPECT_EQ(r.upiRefund, 0);
    EXPECT_EQ(r.originalInvoiceNumber, "12");
    EXPECT_EQ(r.note, "n");
    EXPECT_EQ(PurchaseReturnRules::validate(r, std::vector<BillingPurchase>{p}, {}), std::nullopt);
    const auto adjusted = std::get<BillingPurchaseReturn>(
        PurchaseReturnFormRules::save({"S", "Sharma", "", "supplier"}, &p, {}, {"1", ""},
                                      "credit_adjustment", "", day(2), counter()));
    // A credit adjustment pays no money back, so neither refund field is filled. The blank second
    // quantity leaves that line out without an error.
    EXPECT_EQ(adjusted.cashRefund + adjusted.upiRefund, 0);
}

// What the screen lets through, the stored rule takes.
TEST(PurchaseReturnFormRulesTest, ToleranceAtTheLimit) {
    const BillingPurchase p = test::purchase("p", day(1), 0, 0);
    BillingPurchase ten = p;
    ten.items = {test::purchaseLine("L", 10, 5, "box")};
    BillingPurchaseReturn earlier;
    earlier.supplierId = "S";
    earlier.originalPurchaseId = "p";
    // Four of the ten are already returned, which leaves 6.
    earlier.items = {PurchaseReturnFormRules::returnLine(ten.items[0], 4)};
    const std::vector<BillingPurchaseReturn> returns{earlier};
    EXPECT_EQ(PurchaseReturnFormRules::returnable(ten, ten.items[0], returns), 6);
    EXPECT_EQ(PurchaseReturnFormRules::lineLimitText(ten.items[0], 6), "Max 6 box | Rs 5.00");
    // The tolerance lies between the second and third rows: 0.00000005 over the limit passes,
    // 0.0000002 does not. Unreadable, blank and negative quantities count as no entry, so with a
    // single line they lead to the "at least one item" text.
    const struct {
        const char* quantity;
        const char* expected;
    } cases[] = {
        {"6", nullptr},
        {"6.00000005", nullptr},
        {"6.0000002", "Item L can return only 6 box."},
        {"6.00005", "Item L can return only 6 box."},
        {"7", "Item L can return only 6 box."},
        {"abc", "Enter quantity for at least one item."},
        {"  ", "Enter quantity for at least one item."},
        {"-1", "Enter quantity for at least one item."},
    };
    const BillingParty supplier{"S", "Sharma", "", "supplier"};
    for (const auto& c : cases) {
        const auto result = PurchaseReturnFormRules::save(
            supplier, &ten, returns, {c.quantity}, "credit_adjustment", "", day(2), counter());
        if (c.expected) {
            EXPECT_EQ(refusal(result), c.expected) << c.quantity;
            continue;
        }
        const auto* built = std::get_if<BillingPurchaseReturn>(&result);
        ASSERT_NE(built, nullptr) << c.quantity;
        // Gets the same earlier return as the form did, so 4 + 6.00000005 against 10 has to be
        // within the stored rule's tolerance too.
        EXPECT_EQ(PurchaseReturnRules::validate(*built, std::vector<BillingPurchase>{ten}, returns),
                  std::nullopt)
            << c.quantity;
    }
    EXPECT_EQ(refusal(PurchaseReturnFormRules::save(supplier, nullptr, returns, {"1"}, "cash", "",
                                                    day(2), counter())),
              "Select a purchase bill.");
}

TEST(PurchaseReturnFormRulesTest, SelectionFillAndTotals) {
    const BillingPurchase p = taxedPurchase();
    // Whole quantities are written without decimals and others with two; zero gives an empty
    // field, the same as no entry.
    EXPECT_EQ(PurchaseReturnFormRules::fillText(2.5), "2.50");
    EXPECT_EQ(PurchaseReturnFormRules::fillText(3), "3");
    EXPECT_EQ(PurchaseReturnFormRules::fillText(0), "");
    // Entries above the limit count only to the limit in the shown total.
    EXPECT_EQ(PurchaseReturnFormRules::selectedTotal(p, {}, {"5", "x"}), 364);
    // The 364 is the first line in full: "5" is cut to its 3 units and "x" adds nothing. The
    // returnable quantity adds up both lines, 3 + 10 = 13, whatever their units.
    EXPECT_EQ(PurchaseReturnFormRules::summaryLine(p, {}, 364),
              "Godown Stock | Returnable qty 13 | Total Rs 364.00");
    EXPECT_EQ(PurchaseReturnFormRules::purchaseChoiceLabel(p), "01 Mar 2026 | Inv 12 | Rs 414");

    BillingPurchaseReturn all;
    all.supplierId = "S";
    all.originalPurchaseId = "p";
    // Returns both lines completely, so nothing of purchase p is left to return.
    all.items = {PurchaseReturnFormRules::returnLine(p.items[0], 3),
                 PurchaseReturnFormRules::returnLine(p.items[1], 10)};
    const std::vector<BillingPurchase> purchases{p, test::purchase("q", day(2), 50, 0)};
    // Skips p, which is used up, and picks q at index 1. When p is the sole purchase, index 0 is
    // chosen even though nothing is returnable; an empty list gives no choice.
    EXPECT_EQ(PurchaseReturnFormRules::initialPurchase(purchases, {all}), 1u);
    EXPECT_EQ(PurchaseReturnFormRules::initialPurchase({p}, {all}), 0u);
    EXPECT_EQ(PurchaseReturnFormRules::initialPurchase({}, {}), std::nullopt);
}

}  // namespace
}  // namespace lumbrisk

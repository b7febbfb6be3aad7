/*
 * Runs the dashboard's sales return and exchange flows against scripted dialogs and checks the
 * records, stock, dues and messages they leave behind. Each test seeds a store snapshot, opens the
 * dashboard, sets the dialog answers, and drives a flow coroutine with run(). The scripted port
 * records every question it is asked, so a test can also prove that a question was not asked.
 * Results are read either from stored() or from the dashboard's live snapshot. The order matters:
 * seed, then open, then build the flows object, which takes the dashboard and the scripted port by
 * reference.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "dashboard/controller/dashboard_sales_adjustments.h"
#include "rules/billing_day_close_service.h"
#include "rules/billing_sales_return_calculator.h"

#include "dashboard/dashboard_controller_support.h"

namespace lumbrisk::testing {
namespace {

// The return and exchange dialogs, scripted. The return dialog returns the
// scripted quantities per bill line through the real calculator.
class ScriptedSalesUi final : public SalesAdjustmentUiPort {
public:
    // Plays the cashier in the return dialog: records the request, runs the one-shot hook if there
    // is one, then prices the scripted quantities. The totals come from the calculator built on
    // the request's bill and earlier returns, so amounts follow from what the flow passed in, not
    // from numbers typed into the test.
    QCoro::Task<std::optional<SalesReturnDraft>> selectReturnItems(
        SalesReturnRequest request) override {
        // Recorded before the hook runs, so the count of requests includes this dialog while the
        // hook is still working.
        returnRequests.push_back(request);
        if (whileReturnOpen) {
            // The hook is emptied before it is called. A hook that starts another flow would
            // otherwise run itself again if that flow reached this dialog.
            auto hook = std::exchange(whileReturnOpen, {});
            hook();
        }
        std::optional<SalesReturnDraft> draft;
        // With no scripted quantities the draft stays empty, which stands for a dialog closed
        // without a choice.
        if (!returnQuantities.empty()) {
            const BillingSalesReturnCalculator calculator(request.bill, request.earlierReturns);
            SalesReturnDraft d;
            for (const auto& [index, quantity] : returnQuantities) {
                d.items.push_back(calculator.item(index, quantity));
            }
            d.subtotal = calculator.subtotalForItems(d.items);
            d.discountAmount = calculator.discountForItems(d.items);
            d.total = d.subtotal - d.discountAmount;
            d.note = returnNote;
            draft = d;
        }
        co_return draft;
    }
    QCoro::Task<std::optional<ExchangeSelectionDraft>> selectExchangeItems(
        SalesExchangeRequest request) override {
        exchangeProducts = request.products.size();
        // Copied rather than moved out, so the same scripted answer serves later calls until a
        // test changes it.
        std::optional<ExchangeSelectionDraft> copy = exchange;
        co_return copy;
    }
    QCoro::Task<std::optional<std::string>> pickRefundMode(double amount,
                                                           bool allowCredit) override {
        // The second value tells whether credit adjustment was offered, which the tests compare
        // along with the amount.
        refundAsks.emplace_back(amount, allowCredit);
        std::optional<std::string> copy = refundMode;
        co_return copy;
    }
    QCoro::Task<std::optional<std::string>> pickExchangeReceiveMode(double amount) override {
        receiveAsks.push_back(amount);
        std::optional<std::string> copy = receiveMode;
        co_return copy;
    }
    QCoro::Task<std::optional<PaymentSplit>> splitPayment(UpiSplitRequest request) override {
        splitRequests.push_back(request);
        std::optional<PaymentSplit> copy = split;
        co_return copy;
    }

    // Pairs of a line's position in the bill's items, from 0, and the quantity to give back. On
    // bill #5, {1, 10} returns all ten loose rice units.
    std::vector<std::pair<std::size_t, double>> returnQuantities;
    std::string returnNote;
    std::optional<ExchangeSelectionDraft> exchange;
    std::optional<std::string> refundMode;
    std::optional<std::string> receiveMode;
    std::optional<PaymentSplit> split;
    // Runs once, while the return dialog is open, to change the store behind the flow's back.
    std::function<void()> whileReturnOpen;

    // From here on, what the flows asked for. The lists grow through a whole test, so a test that
    // loops over cases clears those whose size it checks.
    std::vector<SalesReturnRequest> returnRequests;
    std::size_t exchangeProducts = 0;
    std::vector<std::pair<double, bool>> refundAsks;
    std::vector<double> receiveAsks;
    std::vector<UpiSplitRequest> splitRequests;
};

// The godown stock is the same for every product; the tests tell products apart by counter stock,
// and that is where they look for returned goods.
BillingProduct stocked(std::string id, std::string name, double counter, double price) {
    BillingProduct p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.salePrice = price;
    p.counterStock = counter;
    p.godownStock = 7;
    return p;
}

// Builds a line without frozen stock deductions; a caller that needs them adds them to the result.
BillingBillItem line(std::string productId, std::string name, double quantity, double rate) {
    BillingBillItem l;
    l.productId = std::move(productId);
    l.productName = std::move(name);
    l.quantity = quantity;
    l.rate = rate;
    return l;
}

class DashboardSalesAdjustmentsTest : public DashboardControllerTest {
protected:
    // Shirt (counter 5), Rice (counter 10), Service (not stocked); bill #5
    // paid: 3 shirts at 50, 10 loose rice units at 3 drawing 0.03 rice
    // each, a service; bill #6 on credit: 1 shirt.
    void SetUp() override {
        // The base fixture is set up first, since seed() and open() below come from it.
        DashboardControllerTest::SetUp();
        BillingStoreSnapshot initial;
        BillingProduct service = stocked("p-service", "Service", 0, 20);
        service.inventoryBehavior = BillingInventoryBehavior::nonStock;
        initial.products = {shared(stocked("p-shirt", "Shirt", 5, 50)),
                            shared(stocked("p-rice", "Rice", 10, 100)), shared(service)};
        BillingBill paid;
        paid.id = "bill-5";
        paid.billNumber = 5;
        paid.createdAt = Timestamp::local(2026, 3, 10, 9, 0);
        paid.status = "paid";
        // No product with this id is seeded. The stock link is the frozen deduction on the line
        // itself, so a return has to find p-rice through it.
        BillingBillItem rice = line("p-loose-rice", "Loose rice", 10, 3);
        BillingFrozenStockDeduction d;
        d.sourceProductId = "p-rice";
        d.stockQuantityPerSaleUnit = 0.03;
        rice.stockDeductions = {d};
        paid.items = {line("p-shirt", "Shirt", 3, 50), rice, line("p-service", "Service", 1, 20)};
        // 3 x 50 + 10 x 3 + 1 x 20 = 200, all paid in cash, so the bill has nothing due.
        paid.subtotal = paid.total = paid.cashPaid = 200;
        BillingBill credit;
        credit.id = "bill-6";
        credit.billNumber = 6;
        credit.createdAt = Timestamp::local(2026, 3, 10, 9, 30);
        credit.status = "unpaid";
        credit.partyId = "party-1";
        credit.partyName = "Ravi";
        credit.items = {line("p-shirt", "Shirt", 1, 50)};
        credit.subtotal = credit.total = 50;
        // The later bill comes first, 9:30 before 9:00.
        initial.bills = {shared(credit), shared(paid)};
        seed(initial);
        open();
        flows = new DashboardSalesAdjustments(*dashboard, salesUi);
    }
    // Returns a copy of the bill from the live snapshot, so a flow starts from its current state.
    // An unknown id marks the test as failed but does not stop it; the caller then goes on with an
    // empty bill.
    BillingBill bill(const std::string& id) {
        for (const auto& b : dashboard->storeSnapshot().bills) {
            if (b->id == id) {
                return *b;
            }
        }
        ADD_FAILURE() << id;
        return {};
    }
    // Takes the snapshot as an argument so that a test can look at the stored state rather than
    // the live one.
    double counter(const BillingStoreSnapshot& s, const std::string& id) {
        for (const auto& p : s.products) {
            if (p->id == id) {
                return p->counterStock;
            }
        }
        ADD_FAILURE() << id;
        return 0;
    }
    // One shirt whose rate is the wanted total, with no discount, so the difference to settle
    // depends on this number alone.
    ExchangeSelectionDraft exchangeOf(double total) {
        ExchangeSelectionDraft draft;
        draft.items = {line("p-shirt", "Shirt", 1, total)};
        draft.subtotal = draft.total = total;
        draft.note = "size M";
        return draft;
    }

    ScriptedSalesUi salesUi;
    DashboardSalesAdjustments* flows = nullptr;  // the dashboard's child
};

TEST_F(DashboardSalesAdjustmentsTest, ACreditBillReturnWithinTheDueAsksNoRefund) {
    salesUi.returnQuantities = {{0, 1}};
    salesUi.refundMode = "cash";  // never asked: nothing goes back as money
    run(flows->_openSalesReturn(bill("bill-6")));

    // The bill owes 50 and the shirt is worth 50, so the due takes the whole return and no money
    // is left to ask about.
    EXPECT_TRUE(salesUi.refundAsks.empty());
    EXPECT_EQ(ui.snacks.back(), "Sales return saved for Bill #6.");
    const BillingStoreSnapshot after = stored();
    ASSERT_EQ(after.salesReturns.size(), 1u);
    const BillingSalesReturn& r = *after.salesReturns[0];
    EXPECT_EQ(r.originalBillId, "bill-6");
    EXPECT_EQ(r.originalBillNumber, 6);
    EXPECT_EQ(r.partyName, "Ravi");
    EXPECT_EQ(r.refundMode, "credit_adjustment");
    EXPECT_EQ(r.cashRefund + r.upiRefund, 0);
    EXPECT_EQ(r.settlementMode, "none");
    EXPECT_DOUBLE_EQ(r.total, 50);
    EXPECT_DOUBLE_EQ(counter(after, "p-shirt"), 6);
    // The fallback of -1 separates a party that is missing from the index from one that owes
    // exactly 0; only the latter passes.
    EXPECT_EQ(dashboard->index().borrowerOutstandingByParty().valueOr("party-1", -1), 0);
    EXPECT_FALSE(flows->isRunningSalesAdjustment());
}

// Returns on credit bills, a borrower per case, each bill 10 shirts at 50:
// what the bill still owes is settled first and only the rest goes back as
// money, so what was billed is always what is still owed, paid or given
// back as goods, less what was refunded.
class CreditBillReturnsTest : public DashboardControllerTest {
protected:
    ScriptedSalesUi salesUi;
};

TEST_F(CreditBillReturnsTest, TheDueIsSettledFirstAndOnlyTheRestIsRefunded) {
    // One return on the case's bill and what it should lead to. The settled, cash and UPI amounts
    // add up to shirts x 50.
    struct Step {
        double shirts;
        std::string mode;  // the cashier's choice for what is refunded
        std::optional<PaymentSplit> split;
        double asked;  // the refund asked for; 0: no question
        double settled, cash, upi;
    };
    struct Case {
        const char* name;
        double paidAtBilling, collectedBefore;
        std::vector<Step> steps;
    };
    // Each bill is 500, so the due is 500 less what was paid and collected. With 450 paid, 50 is
    // due: two shirts are worth 100, of which 50 settles the due and 50 is refunded. In the last
    // case 200 is due: the first return settles 150, the second settles the last 50 and refunds
    // 100, and the third refunds its full 200.
    const Case cases[] = {
        {"cash chosen, within the due", 0, 0, {{2, "cash", {}, 0, 100, 0, 0}}},
        {"UPI chosen, within the due", 100, 0, {{2, "upi", {}, 0, 100, 0, 0}}},
        {"over the due, the rest in cash", 450, 0, {{2, "cash", {}, 50, 50, 50, 0}}},
        {"over the due, the rest by UPI", 450, 0, {{2, "upi", {}, 50, 50, 0, 50}}},
        {"over the due, the rest split",
         400,
         0,
         {{4, "split", PaymentSplit{40, 60}, 100, 100, 40, 60}}},
        {"collections paid the bill already", 0, 500, {{2, "cash", {}, 100, 0, 100, 0}}},
        {"collections paid part of it", 0, 450, {{2, "upi", {}, 50, 50, 0, 50}}},
        {"returns in a row",
         300,
         0,
         {{3, "cash", {}, 0, 150, 0, 0},
          {3, "upi", {}, 100, 50, 0, 100},
          {4, "cash", {}, 200, 0, 200, 0}}},
    };

    BillingStoreSnapshot initial;
    BillingProduct shirt = stocked("p-shirt", "Shirt", 100, 50);
    initial.products = {shared(shirt)};
    std::vector<BillingBill> bills;
    // Ties a case to its bill, party and collection ids. The second loop counts the same way, so
    // both must walk the cases in the same order.
    std::int64_t number = 0;
    for (const Case& c : cases) {
        ++number;
        BillingBill credit;
        credit.id = "bill-" + std::to_string(number);
        credit.billNumber = number;
        credit.createdAt = Timestamp::local(2026, 3, 10, 9, 0);
        credit.status = "unpaid";
        credit.partyId = "party-" + std::to_string(number);
        credit.partyName = c.name;
        credit.items = {line("p-shirt", "Shirt", 10, 50)};
        credit.subtotal = credit.total = 500;
        credit.cashPaid = c.paidAtBilling;
        initial.bills.insert(initial.bills.begin(), shared(credit));
        if (c.collectedBefore > 0) {
            BillingCollection collection;
            collection.id = "collection-" + std::to_string(number);
            // Dated the day before the bills, and the day close figures expected for 10 March
            // leave collections out.
            collection.date = Timestamp::local(2026, 3, 9, 9, 0);
            collection.borrowerId = *credit.partyId;
            collection.amount = c.collectedBefore;
            initial.collections.push_back(shared(collection));
        }
    }
    seed(initial);
    open();
    auto* flows = new DashboardSalesAdjustments(*dashboard, salesUi);

    double cashRefunded = 0, upiRefunded = 0, settledInAll = 0, paidInAll = 0;
    number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++number;
        const std::string billId = "bill-" + std::to_string(number);
        const std::string partyId = "party-" + std::to_string(number);
        double goodsBack = 0, refunded = 0;
        for (const Step& step : c.steps) {
            salesUi.returnQuantities = {{0, step.shirts}};
            salesUi.refundMode = step.mode;
            salesUi.split = step.split;
            // Cleared for each step, so the size checked below speaks of this return alone.
            salesUi.refundAsks.clear();
            // Looked up again for each step, since an earlier return in the same case has already
            // changed the store.
            BillingBill saved;
            for (const auto& b : dashboard->storeSnapshot().bills) {
                if (b->id == billId) {
                    saved = *b;
                }
            }
            run(flows->_openSalesReturn(saved));

            if (step.asked > 0) {
                ASSERT_EQ(salesUi.refundAsks.size(), 1u);
                // Credit adjustment is not offered for what is left over.
                EXPECT_EQ(salesUi.refundAsks[0], (std::pair<double, bool>{step.asked, false}));
            } else {
                EXPECT_TRUE(salesUi.refundAsks.empty());
            }
            // The newest return stands first; the bill id check after it confirms that this step
            // really saved one.
            const BillingSalesReturn& r = *dashboard->storeSnapshot().salesReturns[0];
            ASSERT_EQ(r.originalBillId, billId);
            EXPECT_DOUBLE_EQ(r.total, step.shirts * 50);
            EXPECT_DOUBLE_EQ(r.cashRefund, step.cash);
            EXPECT_DOUBLE_EQ(r.upiRefund, step.upi);
            EXPECT_DOUBLE_EQ(billingSalesReturnSettlement(r).dueSettled, step.settled);
            // The chosen mode is kept only when money goes back. In the first case the script says
            // cash, yet the full 100 settles the due and the record reads credit_adjustment.
            EXPECT_EQ(r.refundMode, step.cash + step.upi > 0 ? step.mode : "credit_adjustment");

            goodsBack += r.total;
            refunded += r.cashRefund + r.upiRefund;
            cashRefunded += r.cashRefund;
            upiRefunded += r.upiRefund;
            settledInAll += step.settled;
            const double owed =
                dashboard->index().borrowerOutstandingByParty().valueOr(partyId, -1);
            EXPECT_GE(owed, 0);
            // The balance must hold after every step, not just at the end. In the last case after
            // two returns: 500 - 300 = 200 on the left, and 0 owed + 300 paid - 100 refunded = 200
            // on the right.
            EXPECT_NEAR(500 - goodsBack, owed + c.paidAtBilling + c.collectedBefore - refunded,
                        1e-9);
        }
        paidInAll += c.paidAtBilling;
    }

    // The day's close: refunds come out of the day's cash and UPI, what
    // settled dues comes off the credit sales, which never go below 0.
    const BillingStoreSnapshot after = stored();
    const BillingDayCloseSummary day = BillingDayCloseService::buildSummary(
        {after.bills, after.collections, after.expenses, after.purchaseReturns, after.purchases,
         after.salesReturns, after.supplierPayments},
        Timestamp::local(2026, 3, 10), 0);
    // With the table above: 1700 paid at billing less 390 refunded in cash leaves 1310. UPI is
    // -260, as no bill was paid that way, and credit sales are 4000 - 1700 - 650 = 1650. A new
    // case changes these sums by itself, since they are gathered in the loop.
    EXPECT_NEAR(day.cashSales, paidInAll - cashRefunded, 1e-9);
    EXPECT_NEAR(day.upiSales, -upiRefunded, 1e-9);
    EXPECT_NEAR(day.creditSales, 500 * std::size(cases) - paidInAll - settledInAll, 1e-9);
}

TEST_F(DashboardSalesAdjustmentsTest, APaidBillReturnPutsAFrozenLooseDeductionBackOnItsSource) {
    salesUi.returnQuantities = {{1, 10}};
    salesUi.refundMode = "split";
    // Adds up to the 30 that ten units at 3 are worth.
    salesUi.split = PaymentSplit{10, 20};
    run(flows->_openSalesReturn(bill("bill-5")));

    ASSERT_EQ(salesUi.returnRequests.size(), 1u);
    EXPECT_EQ(salesUi.returnRequests[0].returnableLines, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(salesUi.returnRequests[0].title, "");
    EXPECT_EQ(salesUi.refundAsks[0], (std::pair<double, bool>{30, false}));
    ASSERT_EQ(salesUi.splitRequests.size(), 1u);
    EXPECT_EQ(salesUi.splitRequests[0].title, "Split refund");
    EXPECT_EQ(salesUi.splitRequests[0].hint,
              "Enter cash refund, if any. The remaining amount is counted as UPI/online refund.");
    const BillingStoreSnapshot after = stored();
    ASSERT_EQ(after.salesReturns.size(), 1u);
    EXPECT_EQ(after.salesReturns[0]->refundMode, "split");
    EXPECT_DOUBLE_EQ(after.salesReturns[0]->cashRefund, 10);
    EXPECT_DOUBLE_EQ(after.salesReturns[0]->upiRefund, 20);
    // Ten units at 0.03 rice each put 0.3 back on the counter, giving 10.3. The shirt line was not
    // returned, so its stock must not move.
    EXPECT_DOUBLE_EQ(counter(after, "p-rice"), 10 + 0.03 * 10);
    EXPECT_DOUBLE_EQ(counter(after, "p-shirt"), 5);
}

TEST_F(DashboardSalesAdjustmentsTest, AReturnGoesInFrontOfTheStoredReturns) {
    salesUi.returnQuantities = {{0, 1}};
    salesUi.refundMode = "cash";
    run(flows->_openSalesReturn(bill("bill-5")));
    // Held by value, so the list from before the second return is still there to compare with once
    // the dashboard's own list has moved on.
    const RecordList<BillingSalesReturn> first = dashboard->storeSnapshot().salesReturns;
    ASSERT_EQ(first.size(), 1u);

    salesUi.returnQuantities = {{0, 1}};
    run(flows->_openSalesReturn(bill("bill-6")));
    const RecordList<BillingSalesReturn>& returns = dashboard->storeSnapshot().salesReturns;
    ASSERT_EQ(returns.size(), 2u);
    EXPECT_EQ(returns[0]->originalBillId, "bill-6");
    // The store then writes the new row alone.
    EXPECT_EQ(returns.addedInFrontOf(first), std::optional<std::size_t>(1));
}

TEST_F(DashboardSalesAdjustmentsTest, ABillAlreadyReturnedOpensNoDialog) {
    salesUi.returnQuantities = {{0, 1}};
    salesUi.refundMode = "cash";
    run(flows->_openSalesReturn(bill("bill-6")));
    ASSERT_EQ(salesUi.returnRequests.size(), 1u);

    // The bill had a single shirt and it is back already. The flow must stop before the dialog, so
    // the request count stays at 1 although the script still offers a quantity.
    run(flows->_openSalesReturn(bill("bill-6")));
    EXPECT_EQ(ui.snacks.back(), "All stock items on this bill are already returned.");
    EXPECT_EQ(salesUi.returnRequests.size(), 1u);
    EXPECT_EQ(stored().salesReturns.size(), 1u);
}

TEST_F(DashboardSalesAdjustmentsTest, ExchangesSettleTheDifferenceEachWay) {
    struct Case {
        double exchangeTotal;
        // An empty mode also means that the question must not be asked: the expected number of
        // asks below is derived from it.
        std::optional<std::string> receiveMode;
        std::optional<std::string> refundMode;
        std::string settlement, refund;
        double cashReceived, upiRefund;
        std::string tail;
    };
    // Returning one shirt is worth 50.
    const Case cases[] = {
        {70, "cash", std::nullopt, "cash", "none", 20, 0, "Received extra Rs 20.00."},
        {20, std::nullopt, "upi", "upi", "upi", 0, 30, "Returned Rs 30.00."},
        {50, std::nullopt, std::nullopt, "none", "none", 0, 0, "No extra amount difference."},
    };
    // Returns pile up on bill #5 across the cases. It has three shirts and each case returns one,
    // so a fourth case would need a larger bill.
    std::size_t saved = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exchangeTotal);
        salesUi.returnQuantities = {{0, 1}};
        salesUi.returnNote = "torn";
        salesUi.exchange = exchangeOf(c.exchangeTotal);
        salesUi.receiveMode = c.receiveMode;
        salesUi.refundMode = c.refundMode;
        salesUi.receiveAsks.clear();
        salesUi.refundAsks.clear();
        run(flows->_openSalesExchange(bill("bill-5")));

        EXPECT_EQ(salesUi.returnRequests.back().title, "Exchange Bill #5");
        EXPECT_EQ(salesUi.returnRequests.back().amountLabel, "Return value");
        EXPECT_EQ(salesUi.returnRequests.back().buttonLabel, "Select return items");
        EXPECT_EQ(salesUi.receiveAsks.size(), c.receiveMode ? 1u : 0u);
        EXPECT_EQ(salesUi.refundAsks.size(), c.refundMode ? 1u : 0u);
        EXPECT_EQ(ui.snacks.back(), "Exchange saved for Bill #5. " + c.tail);
        const BillingStoreSnapshot after = stored();
        ASSERT_EQ(after.salesReturns.size(), ++saved);
        // The newest first, as the dashboard keeps them.
        const BillingSalesReturn& r = *dashboard->storeSnapshot().salesReturns[0];
        EXPECT_EQ(r.settlementMode, c.settlement);
        EXPECT_EQ(r.refundMode, c.refund);
        EXPECT_DOUBLE_EQ(r.cashReceived, c.cashReceived);
        EXPECT_DOUBLE_EQ(r.upiRefund, c.upiRefund);
        EXPECT_DOUBLE_EQ(r.exchangeTotal, c.exchangeTotal);
        EXPECT_EQ(r.note, "Return: torn | Exchange: size M");
        // One shirt back, one out: the counter stays.
        EXPECT_DOUBLE_EQ(counter(after, "p-shirt"), 5);
    }
}

TEST_F(DashboardSalesAdjustmentsTest, ExchangeRefusalsSaveNothing) {
    // Bill #6 is unpaid, so the refusal must come before any dialog opens.
    run(flows->_openSalesExchange(bill("bill-6")));
    EXPECT_EQ(ui.snacks.back(),
              "Exchange is available only for paid bills. Use Return for unpaid bills.");
    EXPECT_TRUE(salesUi.returnRequests.empty());

    salesUi.returnQuantities = {{0, 1}};
    // A draft with no items, unlike an empty optional: the dialog was confirmed with nothing
    // chosen, and that gets a message of its own.
    salesUi.exchange = ExchangeSelectionDraft{};
    run(flows->_openSalesExchange(bill("bill-5")));
    EXPECT_EQ(ui.overlays.back(), "Select at least one exchange item.");
    EXPECT_TRUE(stored().salesReturns.empty());
}

TEST_F(DashboardSalesAdjustmentsTest, AnOpenSlotChangedWhileTheDialogIsOpenSavesNothing) {
    salesUi.returnQuantities = {{0, 1}};
    salesUi.refundMode = "cash";
    // Runs inside the return dialog, while the outer flow is waiting for its draft. The added item
    // changes the open slot, and the outer flow must then refuse to save.
    salesUi.whileReturnOpen = [&] {
        run(dashboard->_addItemToSelectedSlot(billLine("Tea", 1), "manual"));
        // A second flow meanwhile does nothing.
        run(flows->_openSalesReturn(bill("bill-5")));
    };
    run(flows->_openSalesReturn(bill("bill-5")));

    // Still one request, which shows that the inner flow opened no dialog while the outer one was
    // running.
    EXPECT_EQ(salesUi.returnRequests.size(), 1u);
    EXPECT_EQ(ui.overlays.back(),
              "Store changed while saving. Reopen this screen and try again. Nothing from this "
              "action was saved.");
    const BillingStoreSnapshot after = stored();
    EXPECT_TRUE(after.salesReturns.empty());
    EXPECT_DOUBLE_EQ(counter(after, "p-shirt"), 5);
    // The running mark must be cleared after a refused save too, or later returns and exchanges
    // would be turned away like the inner one here.
    EXPECT_FALSE(flows->isRunningSalesAdjustment());
}

}  // namespace
}  // namespace lumbrisk::testing

/*
 * Drives the checkout from the open bill in a slot to a stored sale, with a scripted dialog port
 * and a fake printer. Each test adjusts the `initial` snapshot, calls openWith to seed the store
 * and build the checkout, queues the dialog answers and calls save. A paid sale asks for the
 * payment, then for the split if UPI was chosen, then for confirmation; a credit sale asks for the
 * borrower and then for confirmation. The results are read back from the store, the controller's
 * drafts, the recorded requests and the snack and overlay texts. The last tests cover tax on
 * stored bill lines and the stock alerts.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dashboard/controller/dashboard_checkout.h"
#include "dashboard/core/staff_permissions.h"

#include "dashboard/dashboard_controller_support.h"

namespace lumbrisk::testing {
namespace {

// The checkout's dialogs, scripted: each takes the next answer of its queue
// (a dialog without one fails the test) and keeps what it was asked.
class ScriptedCheckoutUi final : public CheckoutUiPort {
public:
    // The request is recorded before next() runs, here and in the other dialogs. A whileOpen hook
    // can therefore tell from the recorded requests which dialog is open.
    QCoro::Task<std::optional<PaidPaymentChoice>> choosePaidPayment(
        PaidPaymentRequest request) override {
        paidRequests.push_back(request);
        std::optional<PaidPaymentChoice> answer = next(paid, "paid payment dialog");
        co_return answer;
    }
    QCoro::Task<std::optional<PaymentSplit>> splitUpiPayment(UpiSplitRequest request) override {
        splitRequests.push_back(request);
        std::optional<PaymentSplit> answer = next(splits, "UPI split dialog");
        co_return answer;
    }
    QCoro::Task<std::optional<CreditBillSelection>> selectCreditBill(
        CreditBillRequest request) override {
        creditRequests.push_back(request);
        std::optional<CreditBillSelection> answer = next(credits, "credit bill dialog");
        co_return answer;
    }
    QCoro::Task<std::optional<BillSaveAction>> confirmSaveBill(
        SaveBillConfirmation request) override {
        confirmations.push_back(request);
        std::optional<BillSaveAction> answer = next(actions, "save confirmation");
        co_return answer;
    }
    // Needs no scripted answer: it just counts, so a test can tell how often a failed print was
    // reported to the user.
    QCoro::Task<void> showSavedPaidPrintFailure() override {
        ++printFailures;
        co_return;
    }

    std::deque<std::optional<PaidPaymentChoice>> paid;
    std::deque<std::optional<PaymentSplit>> splits;
    std::deque<std::optional<CreditBillSelection>> credits;
    std::deque<std::optional<BillSaveAction>> actions;
    std::vector<PaidPaymentRequest> paidRequests;
    std::vector<UpiSplitRequest> splitRequests;
    std::vector<CreditBillRequest> creditRequests;
    std::vector<SaveBillConfirmation> confirmations;
    int printFailures = 0;
    // Runs once while the next dialog is open, before it answers.
    std::function<void()> whileOpen;

private:
    template <typename T>
    T next(std::deque<T>& answers, const char* dialog) {
        if (whileOpen) {
            // The hook is taken out before it is called. It can then set a new hook for the
            // following dialog without destroying the function that is running, and a dialog
            // opened from inside it does not run it again.
            auto hook = std::exchange(whileOpen, {});
            hook();
        }
        if (answers.empty()) {
            ADD_FAILURE() << "No answer scripted for the " << dialog;
            // T is an optional here, so T{} reads as a cancelled dialog: the checkout ends in the
            // ordinary way and the test fails with the message above instead of hanging.
            return T{};
        }
        T answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

BillingProduct product(std::string name, double counter, double price, double minimum = 0) {
    BillingProduct p;
    // The id is built before the name is moved from; in the other order it could come out as "p-"
    // alone. Tests refer to products by these ids, such as "p-Tea".
    p.id = "p-" + name;
    p.name = std::move(name);
    p.salePrice = price;
    p.counterStock = counter;
    p.counterMinimumStock = minimum;
    return p;
}

class DashboardCheckoutTest : public DashboardControllerTest {
protected:
    // Tea (counter 5, minimum 4), Coffee (counter 2), Cake (a recipe whose
    // ingredient was deleted); slot 1 holds 2 tea at 240, slot 2 holds 2
    // coffee at 50.
    void SetUp() override {
        // The base fixture is set up first, as the steps after it build on it. Nothing is stored
        // yet: `initial` is just prepared, and tests may still change it until they call openWith.
        DashboardControllerTest::SetUp();
        BillingProduct cake = product("Cake", 0, 100);
        cake.inventoryBehavior = BillingInventoryBehavior::recipe;
        // No product has the id "p-gone", which is what makes selling a cake a blocking stock
        // issue.
        cake.recipeComponents = {BillingRecipeComponent{"p-gone", 1, "pcs"}};
        initial.products = {shared(product("Tea", 5, 240, 4)), shared(product("Coffee", 2, 50)),
                            shared(cake)};
        // The 15 is the tip already entered on the open bill of slot 1; it comes back as
        // initialTip in the payment request.
        initial.drafts = {storedDraft(1, {billLine("Tea", 2, 240)}, 0, 15),
                          storedDraft(2, {billLine("Coffee", 2, 50)})};
        initial.nextBillNumber = 7;
    }

    // The preset and the snapshot are written before the dashboard is opened, so that it starts
    // with them. The preset decides whether tips are offered.
    BillingDashboardController& openWith(std::string preset = "general") {
        settingsStore().setString("billingBusinessPreset", preset);
        seed(initial);
        BillingDashboardController& c = open();
        checkout = new DashboardCheckout(c, checkoutUi, printing());
        return c;
    }

    CheckoutPrinting printing() {
        CheckoutPrinting p;
        // The name is read at each call, so a test may set printerName after openWith and still
        // see it in the next print job.
        p.selectedPrinterName = [this] { return printerName; };
        p.printPaidBill = [this](PaidBillPrintJob job) -> QCoro::Task<bool> {
            // The job is recorded before the printer throws or answers, so failed attempts are
            // counted in `jobs` as well.
            jobs.push_back(job);
            if (printThrows) {
                throw std::runtime_error("spooler gone");
            }
            const bool printed = printResult;
            co_return printed;
        };
        return p;
    }

    void save(std::string status) { run(checkout->_saveSelectedBill(std::move(status))); }

    // Returns a reference to a record held by the snapshot, so the snapshot must outlive it;
    // callers keep it in a local. A missing id throws, which fails the test instead of reading
    // through a null pointer.
    const BillingProduct& storedProduct(const BillingStoreSnapshot& s, const std::string& id) {
        for (const auto& p : s.products) {
            if (p->id == id) {
                return *p;
            }
        }
        throw std::logic_error("no product " + id);
    }

    // Nothing of a sale reached the store and the open bill is as it was.
    void expectNothingSaved(int savesBefore) {
        EXPECT_EQ(store.saves, savesBefore);
        const BillingStoreSnapshot s = stored();
        EXPECT_TRUE(s.bills.empty());
        EXPECT_EQ(s.nextBillNumber, 7);
        EXPECT_EQ(storedProduct(s, "p-Tea").counterStock, 5);
        ASSERT_NE(dashboard->drafts().find(1), nullptr);
        EXPECT_FALSE(dashboard->isSavingBill());
    }

    BillingStoreSnapshot initial;
    ScriptedCheckoutUi checkoutUi;
    DashboardCheckout* checkout = nullptr;  // the dashboard's child
    std::optional<std::string> printerName;
    bool printResult = true;
    bool printThrows = false;
    std::vector<PaidBillPrintJob> jobs;
};

TEST_F(DashboardCheckoutTest, PaidInCashWithATipSavesOneSnapshotAndEmptiesTheSlot) {
    BillingDashboardController& c = openWith("restaurant");
    // The bill is 2 x 240 = 480 and the tip chosen in the dialog is 20, replacing the 15 from the
    // draft. The cash received is therefore 500, while the stored total stays at 480 and the tip
    // is kept in its own field.
    checkoutUi.paid.push_back(PaidPaymentChoice{"cash", 20});
    checkoutUi.actions.push_back(BillSaveAction::saveOnly);
    save("paid");

    ASSERT_EQ(checkoutUi.paidRequests.size(), 1u);
    EXPECT_EQ(checkoutUi.paidRequests[0].billTotal, 480);
    EXPECT_EQ(checkoutUi.paidRequests[0].initialTip, 15);
    EXPECT_TRUE(checkoutUi.paidRequests[0].tipsEnabled);
    ASSERT_EQ(checkoutUi.confirmations.size(), 1u);
    const SaveBillConfirmation& confirm = checkoutUi.confirmations[0];
    EXPECT_EQ(confirm.title, "Save paid bill?");
    EXPECT_EQ(confirm.heading, "Bill #7 for " + c._slotLabel(1));
    EXPECT_EQ(confirm.lines,
              (std::vector<std::string>{"Items: 1", "Qty: 2", "Total: Rs 480.00", "Tip: Rs 20.00",
                                        "Type: Cash", "Cash received: Rs 500.00"}));
    EXPECT_EQ(confirm.note, "Save Paid saves only. Save & Print also prints the paid receipt.");

    const BillingStoreSnapshot s = stored();
    ASSERT_EQ(s.bills.size(), 1u);
    const BillingBill& bill = *s.bills[0];
    EXPECT_EQ(bill.billNumber, 7);
    EXPECT_EQ(bill.slotNumber, 1);
    EXPECT_EQ(bill.status, "paid");
    EXPECT_EQ(bill.total, 480);
    EXPECT_EQ(bill.cashPaid, 500);
    EXPECT_EQ(bill.upiPaid, 0);
    EXPECT_EQ(bill.waiterTip, 20);
    // A bill paid at once has one time for both fields, taken from the test clock.
    EXPECT_EQ(bill.paidAt, bill.createdAt);
    EXPECT_EQ(bill.createdAt, Timestamp::local(2026, 3, 10, 14, 5, 30));
    EXPECT_EQ(bill.staffShiftId, "");
    ASSERT_EQ(bill.items.size(), 1u);
    ASSERT_EQ(bill.items[0].stockDeductions.size(), 1u);
    EXPECT_EQ(bill.items[0].stockDeductions[0].sourceProductId, "p-Tea");
    EXPECT_EQ(s.nextBillNumber, 8);
    // Two of the five teas are sold, leaving 3. That is below the minimum of 4, which gives the
    // stock sentence at the end of the snack text.
    EXPECT_EQ(storedProduct(s, "p-Tea").counterStock, 3);
    // The other open bill stays stored; the sold one is gone.
    ASSERT_EQ(s.drafts.size(), 1u);
    EXPECT_EQ(s.drafts[0]->slotNumber, 2);
    EXPECT_EQ(c.drafts().find(1), nullptr);
    EXPECT_NE(c.drafts().find(2), nullptr);
    EXPECT_FALSE(c.isSavingBill());
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(ui.snacks.back(),
              "Bill #7 saved as paid. 1 product stock below minimum counter stock.");
}

// A sale puts its bill in front of the history it was made on, so the store
// writes one row instead of comparing every stored bill (a year of bills
// made each save walk them all).
TEST_F(DashboardCheckoutTest, ASaleAddsItsBillInFrontOfTheHistoryList) {
    initial.bills = {savedBill("old-2", 6, Timestamp::local(2026, 3, 9, 10, 0)),
                     savedBill("old-1", 5, Timestamp::local(2026, 3, 8, 10, 0))};
    BillingDashboardController& c = openWith();
    // The list is copied before the sale, so it still describes the old history when the new list
    // is compared with it. addedInFrontOf then answers 1, the number of records put ahead of it.
    const RecordList<BillingBill> history = c.storeSnapshot().bills;
    checkoutUi.paid.push_back(PaidPaymentChoice{"cash", 0});
    checkoutUi.actions.push_back(BillSaveAction::saveOnly);
    save("paid");

    const RecordList<BillingBill>& bills = c.storeSnapshot().bills;
    ASSERT_EQ(bills.size(), 3u);
    EXPECT_EQ(bills[0]->billNumber, 7);
    EXPECT_EQ(bills.addedInFrontOf(history), std::optional<std::size_t>(1));
    EXPECT_EQ(stored().bills.size(), 3u);
}

TEST_F(DashboardCheckoutTest, UpiSplitCarriesTheTipAndTheSplitParts) {
    BillingDashboardController& c = openWith("liquor");
    (void)c;
    // Choosing "upi" opens the split dialog as a second step. The amount to split is 480 + 20 =
    // 500, and the answer of 100 cash and 400 UPI adds up to it, so the sale goes through as
    // "Split".
    checkoutUi.paid.push_back(PaidPaymentChoice{"upi", 20});
    checkoutUi.splits.push_back(PaymentSplit{100, 400, 20});
    checkoutUi.actions.push_back(BillSaveAction::saveOnly);
    save("paid");

    ASSERT_EQ(checkoutUi.splitRequests.size(), 1u);
    const UpiSplitRequest& request = checkoutUi.splitRequests[0];
    EXPECT_EQ(request.payable, 500);
    EXPECT_EQ(request.tip, 20);
    EXPECT_EQ(request.title, "UPI / Split Payment");
    EXPECT_EQ(request.totalLabel, "Payable");
    EXPECT_EQ(request.cashLabel, "Cash paid");
    EXPECT_EQ(request.upiLabel, "UPI / Online paid");
    EXPECT_EQ(request.hint,
              "Enter cash received, if any. The remaining amount is counted as UPI/online.");
    ASSERT_EQ(checkoutUi.confirmations.size(), 1u);
    EXPECT_EQ(checkoutUi.confirmations[0].lines[4], "Type: Split");
    const BillingStoreSnapshot s = stored();
    ASSERT_EQ(s.bills.size(), 1u);
    EXPECT_EQ(s.bills[0]->cashPaid, 100);
    EXPECT_EQ(s.bills[0]->upiPaid, 400);
    EXPECT_EQ(s.bills[0]->waiterTip, 20);
}

TEST_F(DashboardCheckoutTest, ASplitThatDoesNotAddUpToThePayableIsNeverSaved) {
    openWith("restaurant");
    checkoutUi.paid.push_back(PaidPaymentChoice{"upi", 0});
    // 100 + 100 is 200 while 480 is payable. The sale stops before the confirmation is shown, so
    // no answer is scripted for it.
    checkoutUi.splits.push_back(PaymentSplit{100, 100, 0});
    const int before = store.saves;
    save("paid");
    EXPECT_TRUE(checkoutUi.confirmations.empty());
    expectNothingSaved(before);
}

TEST_F(DashboardCheckoutTest, TipsAreOffOutsideTipPresetsAndTheDraftTipIsNotSaved) {
    openWith("general");
    // The dialog answers with a tip of 30 although tips are off, and the draft has 15. Neither may
    // reach the bill: the stored tip is 0 and the cash is the plain 480.
    checkoutUi.paid.push_back(PaidPaymentChoice{"cash", 30});
    checkoutUi.actions.push_back(BillSaveAction::saveOnly);
    save("paid");
    EXPECT_FALSE(checkoutUi.paidRequests[0].tipsEnabled);
    const BillingStoreSnapshot s = stored();
    ASSERT_EQ(s.bills.size(), 1u);
    EXPECT_EQ(s.bills[0]->waiterTip, 0);
    EXPECT_EQ(s.bills[0]->cashPaid, 480);
}

TEST_F(DashboardCheckoutTest, CreditToANewBorrowerWithPartPaidNow) {
    // The supplier is there to show that parties of other types are left out: the request offers
    // Asha alone.
    BillingParty known{"b-1", "Asha", "", "borrower"};
    BillingParty supplier{"s-1", "Mills", "", "supplier"};
    initial.parties = {shared(known), shared(supplier)};
    // 1000 on the bill: 2 tea at 500.
    initial.drafts = {storedDraft(1, {billLine("Tea", 2, 500)}, 0, 30)};
    BillingDashboardController& c = openWith();
    const BillingParty ravi{"b-new", "Ravi", "98765", "borrower"};
    // 300 by UPI against a bill of 1000 leaves 700 due, and the type reads "Part Paid UPI". The
    // draft's tip of 30 is dropped, as the stored bill has a tip of 0.
    checkoutUi.credits.push_back(CreditBillSelection{ravi, PaymentSplit{0, 300, 0}});
    checkoutUi.actions.push_back(BillSaveAction::saveOnly);
    save("unpaid");

    ASSERT_EQ(checkoutUi.creditRequests.size(), 1u);
    EXPECT_EQ(checkoutUi.creditRequests[0].billTotal, 1000);
    EXPECT_EQ(checkoutUi.creditRequests[0].borrowers, (std::vector<BillingParty>{known}));
    const SaveBillConfirmation& confirm = checkoutUi.confirmations.at(0);
    EXPECT_EQ(confirm.title, "Save credit bill?");
    EXPECT_FALSE(confirm.paid);
    EXPECT_EQ(confirm.note, "");
    EXPECT_EQ(confirm.lines, (std::vector<std::string>{
                                 "Items: 1", "Qty: 2", "Total: Rs 1000.00", "Type: Part Paid UPI",
                                 "UPI received: Rs 300.00", "Due: Rs 700.00", "Borrower: Ravi"}));
    const BillingStoreSnapshot s = stored();
    ASSERT_EQ(s.bills.size(), 1u);
    const BillingBill& bill = *s.bills[0];
    EXPECT_EQ(bill.status, "unpaid");
    EXPECT_EQ(bill.upiPaid, 300);
    EXPECT_EQ(bill.cashPaid, 0);
    EXPECT_EQ(bill.waiterTip, 0);
    // Money was received but the bill is still open, so it has no time of payment.
    EXPECT_FALSE(bill.paidAt.has_value());
    EXPECT_EQ(bill.partyId, "b-new");
    EXPECT_EQ(bill.partyName, "Ravi");
    // Ravi was not among the stored parties, so the sale adds him, in front of the other two, in
    // the same save as his bill.
    ASSERT_EQ(s.parties.size(), 3u);
    EXPECT_EQ(*s.parties[0], ravi);
    EXPECT_TRUE(c.drafts().find(1) == nullptr);
    EXPECT_EQ(ui.snacks.back(),
              "Bill #7 saved for Ravi. Received Rs 300.00 now, due Rs 700.00. 1 product stock "
              "below minimum counter stock.");
}

TEST_F(DashboardCheckoutTest, CreditToAKnownBorrowerWithNothingPaidNow) {
    BillingParty known{"b-1", "Asha", "", "borrower"};
    initial.parties = {shared(known)};
    // This tea has no minimum stock, so the snack text ends without a low stock sentence and can
    // be compared whole.
    initial.products = {shared(product("Tea", 5, 240))};
    openWith();
    // The empty split inside the selection means nothing was paid now. It differs from an empty
    // selection, which would be a cancelled dialog.
    checkoutUi.credits.push_back(CreditBillSelection{known, std::nullopt});
    checkoutUi.actions.push_back(BillSaveAction::saveOnly);
    save("unpaid");
    EXPECT_EQ(checkoutUi.confirmations.at(0).lines[3], "Type: Credit / Unpaid");
    const BillingStoreSnapshot s = stored();
    // The borrower was already stored, so the list must still have one entry and the bill refers
    // to it by id.
    ASSERT_EQ(s.parties.size(), 1u);
    ASSERT_EQ(s.bills.size(), 1u);
    EXPECT_EQ(s.bills[0]->partyId, "b-1");
    EXPECT_EQ(ui.snacks.back(), "Bill #7 saved as credit for Asha.");
}

TEST_F(DashboardCheckoutTest, OtherOpenBillsReserveStockButAShortageNeverStopsTheSale) {
    // Coffee: counter 2, slot 2 holds 2; slot 1 sells 1 more. The transfer
    // draft and the purchase table reserve nothing.
    initial.drafts = {storedDraft(1, {billLine("Coffee", 1, 50)}),
                      storedDraft(2, {billLine("Coffee", 2, 50)}),
                      storedDraft(0, {billLine("Tea", 4, 0)})};
    BillingDashboardController& c = openWith();
    // Slot 1 is the bill being sold, so its own coffee is not counted. Slot 2 holds 2, and the 4
    // teas of slot 0 do not appear because that is the transfer draft.
    const BillingStockReservations reservations = checkout->_inventoryReservationsForOtherDrafts(1);
    EXPECT_EQ(reservations, (BillingStockReservations{{"p-Coffee", 2}}));
    const BillingInventoryPlan plan =
        checkout->_inventoryPlanForDraft(*c.drafts().find(1), reservations);
    // With 2 at the counter and 2 held, none is left for the 1 being sold, so the plan reports a
    // shortage. _blockingInventoryIssues leaves that code out, and this is what lets the sale
    // continue.
    ASSERT_EQ(plan.issues.size(), 1u);
    EXPECT_EQ(plan.issues[0].code, BillingInventoryIssueCode::insufficientStock);
    EXPECT_TRUE(DashboardCheckout::_blockingInventoryIssues(plan).empty());

    checkoutUi.paid.push_back(PaidPaymentChoice{"cash", 0});
    checkoutUi.actions.push_back(BillSaveAction::saveOnly);
    save("paid");
    const BillingStoreSnapshot s = stored();
    ASSERT_EQ(s.bills.size(), 1u);
    // The other bill's hold is not deducted.
    EXPECT_EQ(storedProduct(s, "p-Coffee").counterStock, 1);
}

TEST_F(DashboardCheckoutTest, ABlockingStockIssueStopsTheSaleWithTheEnginesMessage) {
    // The tea alone could be sold; one blocking line is enough to stop the whole bill.
    // expectNothingSaved then checks that the tea was not deducted either.
    initial.drafts = {storedDraft(1, {billLine("Tea", 1, 240), billLine("Cake", 1, 100)})};
    openWith();
    const int before = store.saves;
    save("paid");
    EXPECT_EQ(ui.overlays.back(), "Recipe source is missing.");
    EXPECT_TRUE(checkoutUi.paidRequests.empty());
    expectNothingSaved(before);
}

// Each case cancels one step further on and queues exactly the answers used up to there. All cases
// share one dashboard, which works because a cancelled sale must leave the slot, the store and the
// saving flag ready for the next try.
TEST_F(DashboardCheckoutTest, CancelledDialogsWriteNothing) {
    struct Case {
        const char* name;
        std::string status;
        std::function<void(ScriptedCheckoutUi&)> script;
    };
    const std::vector<Case> cases = {
        {"payment mode", "paid", [](ScriptedCheckoutUi& u) { u.paid.push_back(std::nullopt); }},
        {"UPI split", "paid",
         [](ScriptedCheckoutUi& u) {
             u.paid.push_back(PaidPaymentChoice{"upi", 0});
             u.splits.push_back(std::nullopt);
         }},
        {"credit", "unpaid", [](ScriptedCheckoutUi& u) { u.credits.push_back(std::nullopt); }},
        {"confirmation", "paid",
         [](ScriptedCheckoutUi& u) {
             u.paid.push_back(PaidPaymentChoice{"cash", 0});
             u.actions.push_back(std::nullopt);
         }},
    };
    openWith();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test.script(checkoutUi);
        const int before = store.saves;
        // The snack count is compared before and after: cancelling is the user's own choice, so no
        // message may follow it.
        const std::size_t snacks = ui.snacks.size();
        save(test.status);
        expectNothingSaved(before);
        EXPECT_EQ(ui.snacks.size(), snacks);
        EXPECT_TRUE(ui.overlays.empty());
    }
}

TEST_F(DashboardCheckoutTest, ClosedDayAndStaffPermissionRefuseBeforeAnyDialog) {
    // The closed day is 10 March 2026, the day the test clock gives to new bills, so a sale made
    // now would fall into it. The refusal comes before the payment dialog, for which no answer is
    // queued.
    initial.dayCloses = {dayClose("dc", Timestamp::local(2026, 3, 10))};
    openWith();
    const int before = store.saves;
    save("paid");
    EXPECT_EQ(ui.snacks.back(),
              "Closed day 10 Mar 2026 is locked. Turn on Admin Control to unlock corrections.");
    EXPECT_TRUE(checkoutUi.paidRequests.empty());
    expectNothingSaved(before);
}

TEST_F(DashboardCheckoutTest, AStaffMemberWithoutTheSavePermissionIsAskedForThePin) {
    StaffPermissionMap permissions = StaffPermissions::_recommendedStaffPermissions();
    // One permission is taken out of the recommended set, so the PIN request can be put down to
    // it. The settings are written before openWith, so they are in place when the dashboard opens.
    permissions.set("saveCreditBills", false);
    settingsStore().setBool("billingAdminEnabled", true);
    settingsStore().setString("billingAdminPin", "4321");
    settingsStore().setString("billingStaffPermissions",
                              StaffPermissions::_encodeStaffPermissions(permissions));
    openWith();
    // The false stands for a PIN that was not accepted. The sale then ends before the borrower
    // dialog, and nothing is written.
    ui.pinAnswers.push_back(false);
    const int before = store.saves;
    save("unpaid");
    ASSERT_EQ(ui.pinRequests.size(), 1u);
    EXPECT_EQ(ui.pinRequests[0].reason, "save credit bill");
    EXPECT_TRUE(checkoutUi.creditRequests.empty());
    expectNothingSaved(before);
}

// The three printer results run one after another on slots 1 to 3 of the same dashboard. Each sale
// must leave the next one possible, whatever the printer did.
TEST_F(DashboardCheckoutTest, SaveAndPrintPrintsOnceAndAFailedPrintKeepsTheSavedBill) {
    struct Case {
        const char* name;
        bool result;
        bool throws;
    };
    const std::vector<Case> cases = {
        {"printed", true, false}, {"refused", false, false}, {"threw", false, true}};
    // Without a minimum stock, the three sales, which take the tea from 5 to 2, add no stock
    // sentence, so the snack text stays the same for each apart from the number.
    initial.products = {shared(product("Tea", 5, 240))};
    initial.drafts = {storedDraft(1, {billLine("Tea", 1, 240)}),
                      storedDraft(2, {billLine("Tea", 1, 240)}),
                      storedDraft(3, {billLine("Tea", 1, 240)})};
    BillingDashboardController& c = openWith();
    int expectedFailures = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& test = cases[i];
        SCOPED_TRACE(test.name);
        const std::int64_t slot = static_cast<std::int64_t>(i) + 1;
        run(c._selectSlot(slot));
        printResult = test.result;
        printThrows = test.throws;
        checkoutUi.paid.push_back(PaidPaymentChoice{"cash", 0});
        checkoutUi.actions.push_back(BillSaveAction::saveAndPrint);
        save("paid");
        ASSERT_EQ(jobs.size(), i + 1);
        const PaidBillPrintJob& job = jobs.back();
        EXPECT_EQ(job.title, "Paid Bill");
        EXPECT_EQ(job.progressText, "Sending paid bill to printer...");
        EXPECT_EQ(job.slotLabel, c._slotLabel(slot));
        // Numbers start at 7 and go up by one per sale: slot 1 gets 7, slot 2 gets 8 and slot 3
        // gets 9. A failed print does not free its number.
        EXPECT_EQ(job.bill.billNumber, 7 + slot - 1);
        // The failure count is never reset, so the expected values are 0, 1 and 2. A printer that
        // answers false and one that throws are reported in the same way.
        expectedFailures += test.result ? 0 : 1;
        EXPECT_EQ(checkoutUi.printFailures, expectedFailures);
        // The bill stays saved and the slot empty whatever the printer did.
        EXPECT_EQ(stored().bills.size(), i + 1);
        EXPECT_EQ(c.drafts().find(slot), nullptr);
        EXPECT_EQ(ui.snacks.back(), "Bill #" + std::to_string(7 + slot - 1) + " saved as paid.");
    }
}

TEST_F(DashboardCheckoutTest, ThePrinterNameGoesIntoTheMessageAndCreditNeverPrints) {
    openWith();
    printerName = "Counter TM-T82";
    checkoutUi.paid.push_back(PaidPaymentChoice{"cash", 0});
    checkoutUi.actions.push_back(BillSaveAction::saveAndPrint);
    save("paid");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].progressText, "Sending paid bill to Counter TM-T82...");

    // The first sale emptied slot 1, so the credit sale uses the bill in slot 2. The job count has
    // to stay at 1 even though saveAndPrint is answered.
    run(dashboard->_selectSlot(2));
    checkoutUi.credits.push_back(
        CreditBillSelection{{"b-9", "Ravi", "", "borrower"}, std::nullopt});
    checkoutUi.actions.push_back(BillSaveAction::saveAndPrint);
    save("unpaid");
    EXPECT_EQ(jobs.size(), 1u);
    EXPECT_EQ(stored().bills.size(), 2u);
}

TEST_F(DashboardCheckoutTest, ASecondSaveWhileOneRunsAndAnEmptySlotAreRefused) {
    BillingDashboardController& c = openWith();
    // The hook starts a second save while the payment dialog of the first is open. The second must
    // return with a message and open no dialog. The first dialog then answers as cancelled, so one
    // snack and one payment request are all that may remain.
    checkoutUi.whileOpen = [this] { save("paid"); };
    checkoutUi.paid.push_back(std::nullopt);
    save("paid");
    EXPECT_EQ(ui.snacks, (std::vector<std::string>{DashboardCheckout::kAlreadySavingText}));
    EXPECT_EQ(checkoutUi.paidRequests.size(), 1u);

    // Slot 5 has no open bill. The first save was cancelled and has ended, so this refusal comes
    // from the empty slot and not from a save still running.
    run(c._selectSlot(5));
    save("paid");
    EXPECT_EQ(ui.snacks.back(), "Add at least one item before saving.");
}

TEST_F(DashboardCheckoutTest, AStoreConflictKeepsTheOpenBillAndSavesNothing) {
    openWith();
    checkoutUi.paid.push_back(PaidPaymentChoice{"cash", 0});
    checkoutUi.actions.push_back(BillSaveAction::saveOnly);
    // Another writer moves the store while the confirmation is open.
    checkoutUi.whileOpen = [this] {
        // The hook runs in the payment dialog first, where no confirmation is recorded yet, and
        // sets a new hook. That one runs in the next dialog, the confirmation, and saves there.
        if (checkoutUi.confirmations.empty()) {
            checkoutUi.whileOpen = [this] {
                BillingStoreSnapshot moved = stored();
                // The snapshot is written back unchanged: the save by itself makes the checkout's
                // view of the store out of date, with no difference in the data.
                run(storeService.save(moved));
            };
        }
    };
    save("paid");
    EXPECT_EQ(ui.overlays.back(), BillingStoreConflictException::kText);
    EXPECT_TRUE(stored().bills.empty());
    EXPECT_NE(dashboard->drafts().find(1), nullptr);
    EXPECT_FALSE(dashboard->isSavingBill());
}

// Bill numbers end at 999,999,999,999: the last one is sold; a sale after
// it, or from a store whose number was set past it, is refused before any
// dialog, and no number counts on into negative ones.
TEST_F(DashboardCheckoutTest, NoSaleIsNumberedPastTheLastBillNumber) {
    // The last number may still be used: the bill gets 999999999999 and the stored next number
    // becomes one more, which marks the end.
    initial.nextBillNumber = BillingStoreSnapshot::kLastBillNumber;
    openWith();
    checkoutUi.paid.push_back(PaidPaymentChoice{"cash", 0});
    checkoutUi.actions.push_back(BillSaveAction::saveOnly);
    save("paid");
    ASSERT_EQ(stored().bills.size(), 1u);
    EXPECT_EQ(stored().bills[0]->billNumber, 999999999999);
    EXPECT_EQ(stored().nextBillNumber, 1000000000000);

    run(dashboard->_selectSlot(2));
    const int before = store.saves;
    save("paid");
    EXPECT_EQ(ui.overlays.back(),
              "Bill not saved: bill numbers end at 999999999999. The open bill is kept.");
    // The count is still 1 from the first sale, so the second one was refused before its payment
    // dialog. The bill in slot 2 stays open and the saving flag is off again.
    EXPECT_EQ(checkoutUi.paidRequests.size(), 1u);
    EXPECT_EQ(store.saves, before);
    EXPECT_EQ(stored().bills.size(), 1u);
    EXPECT_NE(dashboard->drafts().find(2), nullptr);
    EXPECT_FALSE(dashboard->isSavingBill());
}

// The store reads a stored number beyond the last one as the last number
// while its bills leave that free; once a bill has it, nothing more sells.
TEST_F(DashboardCheckoutTest, AStoreNumberedAtTheEndOfTheIntegersSellsNothing) {
    initial.bills = {savedBill("last", BillingStoreSnapshot::kLastBillNumber,
                               Timestamp::local(2026, 3, 9, 10, 0))};
    // The largest 64-bit value would overflow if one were added. As a stored bill already has the
    // last number, the value reads back as the last number plus one and the sale is refused.
    initial.nextBillNumber = std::numeric_limits<std::int64_t>::max();
    openWith();
    save("paid");
    EXPECT_EQ(ui.overlays.back(),
              "Bill not saved: bill numbers end at 999999999999. The open bill is kept.");
    EXPECT_TRUE(checkoutUi.paidRequests.empty());
    EXPECT_EQ(stored().bills.size(), 1u);
    EXPECT_EQ(stored().nextBillNumber, BillingStoreSnapshot::kLastBillNumber + 1);
}

// Needs no dashboard, because the conversion is called on the class itself with a plain list of
// items.
TEST(DashboardCheckoutItems, StoredBillItemsFreezeTaxWithoutADiscount) {
    BillItemFields fields;
    fields.productId = "p-shirt";
    fields.productName = "Shirt";
    fields.rate = 105;
    fields.taxCategory = "gst";
    fields.taxRate = 5;
    fields.taxIncluded = true;
    const std::vector<BillItemRef> items = {BillItem::create(fields, 2)};
    const std::vector<BillingBillItem> lines =
        DashboardCheckout::_buildStoredBillItemsFromDraftItems(items);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].quantity, 2);
    // The rate includes the tax: 2 x 105 = 210, and 210 / 1.05 = 200, which leaves 10 as tax.
    EXPECT_EQ(lines[0].taxableValue, 200);
    EXPECT_EQ(lines[0].taxAmount, 10);
    // Without a discount the field is left empty instead of being set to 0, so a stored line shows
    // that none was shared out.
    EXPECT_FALSE(lines[0].allocatedDiscountAmount.has_value());
}

}  // namespace
}  // namespace lumbrisk::testing

namespace lumbrisk::testing {
namespace {

// Alerts judge stock as it will be once the open bills and the open
// transfer are saved.
TEST_F(DashboardCheckoutTest, AlertsCountTheOpenBillsAndTheOpenTransfer) {
    BillingProduct tea = product("Tea", 5, 240, 4);
    tea.godownStock = 10;
    tea.godownMinimumStock = 8;
    initial.products = {shared(tea), shared(product("Coffee", 2, 50))};
    initial.drafts = {storedDraft(1, {billLine("Tea", 2, 240)})};
    openWith();
    // The counter has 5 and the open bill takes 2, which leaves 3 against a minimum of 4. The
    // godown, with 10 against 8, and the coffee, which has no minimum, raise no alert.
    std::vector<BillingAlert> alerts = checkout->_billingAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Tea counter stock low");
    EXPECT_EQ(alerts[0].subtitle, "Counter 3 / Min 4");
    EXPECT_EQ(alerts[0].hint, "Includes 2 in active unsaved bills.");
}

TEST_F(DashboardCheckoutTest, ATransferLiftsTheCounterAndLowersTheGodown) {
    BillingProduct tea = product("Tea", 5, 240, 4);
    tea.godownStock = 10;
    tea.godownMinimumStock = 8;
    initial.products = {shared(tea), shared(product("Coffee", 2, 50))};
    // A transfer line of a product that is gone adds nothing.
    initial.drafts = {storedDraft(1, {billLine("Tea", 2, 240)}),
                      storedDraft(0, {billLine("Tea", 4, 0), billLine("Gone", 3, 0)})};
    openWith();
    // Just the tea is in the map; the line for "Gone" has no stored product, so it is left out
    // instead of being listed with 3.
    EXPECT_EQ(checkout->_pendingGtcQuantityByProduct(), (PendingStockByProduct{{"p-Tea", 4}}));
    std::vector<BillingAlert> alerts = checkout->_billingAlerts();
    // The transfer moves 4 teas. The counter comes to 5 - 2 + 4 = 7, above its minimum of 4, so
    // its alert goes away; the godown drops from 10 to 6, below its minimum of 8, and gives the
    // one alert that is left.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].folder, BillingAlertFolder::godown);
    EXPECT_EQ(alerts[0].subtitle, "Godown 6 / Min 8");
    EXPECT_EQ(alerts[0].hint, "Includes 4 pending GTC transfer out.");
}

}  // namespace
}  // namespace lumbrisk::testing

/*
 * Drives the bills page controller through its payment swap, bill PDF export, figures and search,
 * with scripted answers instead of real dialogs, storage or files. A test first sets the answers
 * on the script, then runs one controller coroutine to its end, then reads back what the page
 * asked, in which order, and what it committed. The script serves as the swap dialogs, the file
 * access and the remaining ports at once, so one log holds the order of the calls across most of
 * them. The fixture feeds the page with lists from the store and two parties before each test.
 */
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <stdexcept>

#include "history/controller/bills_page_controller.h"
#include "history_fixture.h"
#include "support/task_runner.h"

namespace lumbrisk {
namespace {

using namespace history_fixture;

// Scripted dialogs and a log of what the page asked and committed.
struct Script : BillPaymentSwapUi, BillPdfFiles {
    // Returned by the guide port; true makes the page stop right after asking, before the
    // permission check.
    bool guideMode = false;
    bool permission = true;
    bool updateAnswer = true;
    // Empty answers mean the dialog was dismissed. The answers are copied, not consumed, so a
    // value keeps answering later calls until a test changes it.
    std::optional<std::string> choice;
    std::optional<PaymentSplit> split;
    std::optional<BillingParty> borrower;
    bool confirm = true;
    std::vector<std::string> log;
    std::vector<BillingBill> updated;
    std::vector<BillingParty> upserted;
    std::vector<std::string> snacks;
    std::vector<std::string> confirmTexts;
    UpiSplitRequest splitRequest;
    std::vector<BillingParty> offered;

    std::optional<std::string> chosenPath;
    std::set<std::string> existing;
    bool replace = true;
    bool failWrite = false;
    std::map<std::string, std::string> written;
    std::vector<std::string> replaceAsked;
    std::pair<std::string, std::string> pathRequest;

    QCoro::Task<std::optional<std::string>> chooseSwapPayment(std::string title,
                                                              std::string current) override {
        log.push_back("choice " + title + " / " + current);
        auto answer = choice;
        co_return answer;
    }
    QCoro::Task<std::optional<PaymentSplit>> splitPayment(UpiSplitRequest request) override {
        log.push_back("split");
        splitRequest = request;
        auto answer = split;
        co_return answer;
    }
    QCoro::Task<std::optional<BillingParty>> pickBorrower(
        std::vector<BillingParty> borrowers) override {
        log.push_back("borrower");
        offered = borrowers;
        auto answer = borrower;
        co_return answer;
    }
    QCoro::Task<bool> confirmSwap(std::string title, std::string text) override {
        log.push_back("confirm " + title);
        confirmTexts.push_back(text);
        co_return confirm;
    }
    QCoro::Task<std::optional<std::string>> choosePath(std::string title,
                                                       std::string suggested) override {
        pathRequest = {title, suggested};
        auto answer = chosenPath;
        co_return answer;
    }
    // Only paths a test lists here count as present, and a write does not add to them.
    bool exists(const std::string& path) override { return existing.count(path) > 0; }
    QCoro::Task<bool> confirmReplace(std::string path) override {
        replaceAsked.push_back(path);
        co_return replace;
    }
    QCoro::Task<void> write(std::string path, std::string bytes) override {
        // Throws before recording, so a failed write leaves no entry. Inside a coroutine the
        // exception is kept in the task and reaches the page when it awaits the result.
        if (failWrite) {
            throw std::runtime_error("disk full");
        }
        written[path] = bytes;
        co_return;
    }

    // The lambdas and the two interface pointers all refer to this object, so it must stay at the
    // same address and outlive the page that receives the ports.
    BillsPagePorts ports() {
        BillsPagePorts ports;
        ports.guide = [this](const GuideInfo& info) {
            log.push_back("guide " + info.title);
            return guideMode;
        };
        // The lambda is itself a coroutine and reaches the script through its closure, so the
        // stored port has to live until the returned task is done.
        ports.requireStaffPermission = [this](std::string key,
                                              std::string reason) -> QCoro::Task<bool> {
            log.push_back("permission " + key + " " + reason);
            co_return permission;
        };
        ports.updateBill = [this](BillingBill bill) -> QCoro::Task<bool> {
            log.push_back("update");
            updated.push_back(bill);
            co_return updateAnswer;
        };
        ports.upsertParty = [this](BillingParty party) -> QCoro::Task<void> {
            log.push_back("party " + party.name);
            upserted.push_back(party);
            co_return;
        };
        // A fixed clock lets the tests compare swap log times and new paid times exactly.
        ports.showSnackBar = [this](const std::string& text) { snacks.push_back(text); };
        ports.now = [] { return at(6, 9, 30); };
        ports.swapUi = this;
        ports.files = this;
        return ports;
    }
};

// A paid bill whose cash covers total and tip: 100 + 10 = 110. Swaps that keep the bill paid have
// to account for 110, while one that drops the tip leaves 100.
BillingBill tippedCash() {
    BillingBill bill;
    bill.id = "b5";
    bill.billNumber = 5;
    bill.slotNumber = 2;
    bill.createdAt = at(5, 10);
    bill.items = {line("Thali", 1, 100)};
    bill.subtotal = 100;
    bill.total = 100;
    bill.waiterTip = 10;
    bill.status = "paid";
    bill.cashPaid = 110;
    bill.paidAt = at(5, 10, 5);
    return bill;
}

class BillsPageControllerTest : public ::testing::Test {
protected:
    // One borrower and one supplier are loaded, so a test can tell whether the borrower picker is
    // offered suppliers as well.
    BillsPageControllerTest() : page(script.ports(), at(5, 15)) {
        page.setLists(store.lists());
        RecordList<BillingParty> parties;
        parties.push_back(
            std::make_shared<const BillingParty>(BillingParty{"p1", "Ravi", "", "borrower"}));
        parties.push_back(
            std::make_shared<const BillingParty>(BillingParty{"s1", "Mills", "", "supplier"}));
        page.setParties(parties);
    }

    // Runs the swap to completion, so the script can be checked as soon as this returns.
    void swap(const BillingBill& bill) { testing::run(page._openPaymentSwap(bill)); }

    Store store;
    // Declared before the page because members are built in this order and the page takes its
    // ports from the script; destruction runs the other way round, so the ports stay valid for the
    // page's whole life.
    Script script;
    BillsPageController page;
};

TEST_F(BillsPageControllerTest, CashToUpiKeepsTheTipAndPaidTimeAndLogsTheSwap) {
    script.choice = "upi";
    swap(tippedCash());
    // Comparing the whole log proves the order and also that neither the split dialog nor the
    // borrower picker was opened.
    EXPECT_EQ(script.log, (std::vector<std::string>{"guide Swap Bill Payment",
                                                    "permission swapBills swap bill payment",
                                                    "choice Swap Bill #5 / Current: Cash",
                                                    "confirm Confirm payment swap", "update"}));
    EXPECT_EQ(script.confirmTexts[0],
              "Change Bill #5 from Cash to UPI?\n\nA swap log will be saved on this bill.");
    ASSERT_EQ(script.updated.size(), 1u);
    const BillingBill& bill = script.updated[0];
    EXPECT_EQ(bill.status, "paid");
    EXPECT_EQ(bill.cashPaid, 0);
    EXPECT_EQ(bill.upiPaid, 110);
    EXPECT_EQ(bill.waiterTip, 10);
    EXPECT_EQ(bill.paidAt, at(5, 10, 5));
    EXPECT_EQ(bill.items, tippedCash().items);
    ASSERT_EQ(bill.paymentSwapLogs.size(), 1u);
    // The old state comes first, then the new one: paid with 110 cash and 0 UPI becomes paid with
    // 0 cash and 110 UPI.
    EXPECT_EQ(bill.paymentSwapLogs[0],
              (BillingPaymentSwapLog{at(6, 9, 30), "paid", 110, 0, "paid", 0, 110}));
    EXPECT_EQ(script.snacks, std::vector<std::string>{"Bill #5 payment swapped."});
}

TEST_F(BillsPageControllerTest, CreditAndBackToCashDropsTheTipAndTakesANewPaidTime) {
    script.choice = "credit";
    script.borrower = BillingParty{"p1", "Ravi", "", "borrower"};
    swap(tippedCash());
    ASSERT_EQ(script.offered.size(), 1u);  // borrowers only
    EXPECT_TRUE(script.upserted.empty());  // already stored
    // The borrower the picker answered is named before anything changes.
    EXPECT_EQ(
        script.confirmTexts.at(0),
        "Change Bill #5 from Cash to Credit / Unpaid?\nBorrower: Ravi\n\nA swap log will be saved "
        "on this bill.");
    // Copied, not referenced, because the second swap appends to the same vector and may move its
    // elements.
    const BillingBill credit = script.updated.at(0);
    EXPECT_EQ(credit.status, "unpaid");
    EXPECT_EQ(credit.cashPaid, 0);
    EXPECT_EQ(credit.upiPaid, 0);
    EXPECT_EQ(credit.waiterTip, 0);
    EXPECT_FALSE(credit.paidAt);
    EXPECT_EQ(credit.partyId, "p1");
    EXPECT_EQ(credit.partyName, "Ravi");

    script.choice = "cash";
    swap(credit);
    const BillingBill back = script.updated.at(1);
    // The tip was lost on the way through credit, so only the total of 100 comes back, not the 110
    // first paid.
    EXPECT_EQ(back.cashPaid, 100);
    EXPECT_EQ(back.paidAt, at(6, 9, 30));
    EXPECT_FALSE(back.partyId);
    EXPECT_EQ(back.paymentSwapLogs.size(), 2u);
    // The newest entry stands first: the second swap started from unpaid, the first one from paid.
    EXPECT_EQ(back.paymentSwapLogs[0].oldStatus, "unpaid");
}

TEST_F(BillsPageControllerTest, AnUnchangedChoiceIsRefusedAndWritesNothing) {
    struct Case {
        const char* name;
        BillingBill bill;
        const char* choice;
        std::optional<PaymentSplit> split;
    };
    BillingBill nearly = tippedCash();
    // Differs from the payable 110 by 0.001, which vanishes when both are rounded to 110.00.
    nearly.cashPaid = 109.999;
    BillingBill credit = store.credit;
    credit.cashPaid = 0;
    const Case cases[] = {
        {"cash on cash, compared at two decimals", nearly, "cash", {}},
        {"split answered all cash", tippedCash(), "split", PaymentSplit{110, 0}},
        {"credit on a credit bill without a paid-now part", credit, "credit", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the snacks and the log are reset for each case. The updated bills and stored
        // parties pile up, so their emptiness checks cover the earlier cases too.
        script.snacks.clear();
        script.log.clear();
        script.choice = c.choice;
        script.split = c.split;
        // This borrower is not among the page's parties. Picking someone else on a credit bill
        // still counts as no change, and the refusal comes before the new party would be stored.
        script.borrower = BillingParty{"p9", "Someone else", "", "borrower"};
        swap(c.bill);
        EXPECT_EQ(script.snacks, std::vector<std::string>{"Bill already has this payment type."});
        EXPECT_TRUE(script.updated.empty());
        EXPECT_TRUE(script.upserted.empty());
        EXPECT_EQ(std::count(script.log.begin(), script.log.end(), "confirm Confirm payment swap"),
                  0);
    }
}

TEST_F(BillsPageControllerTest, SplitTakesTheAnsweredParts) {
    script.choice = "split";
    script.split = PaymentSplit{40, 70};
    swap(tippedCash());
    // The dialog is asked to divide total plus tip, 100 + 10, and the answered 40 and 70 add up to
    // the same 110.
    EXPECT_EQ(script.splitRequest.payable, 110);
    EXPECT_EQ(script.splitRequest.title, "UPI / Split Payment");
    EXPECT_EQ(script.splitRequest.cashLabel, "Cash paid");
    EXPECT_EQ(script.splitRequest.upiLabel, "UPI / Online paid");
    EXPECT_EQ(script.updated.at(0).cashPaid, 40);
    EXPECT_EQ(script.updated.at(0).upiPaid, 70);
    EXPECT_EQ(script.confirmTexts.at(0),
              "Change Bill #5 from Cash to Split?\n\nA swap log will be saved on this bill.");
}

TEST_F(BillsPageControllerTest, ANewBorrowerIsStoredFirstAndStaysWhenTheUpdateIsRefused) {
    script.choice = "credit";
    // Unlike p1, this id is not in the loaded parties, so the page has to store the borrower
    // itself.
    script.borrower = BillingParty{"p7", "Meena", "98", "borrower"};
    script.updateAnswer = false;
    swap(tippedCash());
    EXPECT_EQ(script.upserted.size(), 1u);
    const auto party = std::find(script.log.begin(), script.log.end(), "party Meena");
    const auto update = std::find(script.log.begin(), script.log.end(), "update");
    // If the party were never stored, the search would give the end of the log, which is not less
    // than any position, and the check would fail.
    EXPECT_LT(party, update);
    EXPECT_TRUE(script.snacks.empty());
}

TEST_F(BillsPageControllerTest, GuideModeRefusalsAndDismissalsStopTheSwap) {
    script.guideMode = true;
    script.choice = "upi";
    swap(tippedCash());
    // Guide mode ends the swap before the permission is even requested.
    EXPECT_EQ(script.log, std::vector<std::string>{"guide Swap Bill Payment"});

    script.guideMode = false;
    script.permission = false;
    swap(tippedCash());
    script.permission = true;
    script.choice.reset();
    swap(tippedCash());
    script.choice = "upi";
    script.confirm = false;
    swap(tippedCash());
    // Nothing is cleared between the runs, so this covers all four ways of stopping: guide mode,
    // refused permission, dismissed choice and declined confirmation.
    EXPECT_TRUE(script.updated.empty());
    EXPECT_TRUE(script.snacks.empty());
}

TEST_F(BillsPageControllerTest, BillPdfGetsItsExtensionBeforeTheReplaceQuestion) {
    script.chosenPath = "/tmp/out/bill_2";
    // Only the name with the extension exists. Checking the bare answer would find nothing and
    // overwrite the file without asking.
    script.existing = {"/tmp/out/bill_2.pdf"};
    testing::run(page._exportBillPdf(store.credit));
    EXPECT_EQ(script.log.front(), "permission printReports export bill PDF");
    EXPECT_EQ(script.pathRequest,
              (std::pair<std::string, std::string>{"Save Bill #2", "bill_2.pdf"}));
    EXPECT_EQ(script.replaceAsked, std::vector<std::string>{"/tmp/out/bill_2.pdf"});
    ASSERT_EQ(script.written.count("/tmp/out/bill_2.pdf"), 1u);
    EXPECT_TRUE(script.written["/tmp/out/bill_2.pdf"].starts_with("%PDF"));
    EXPECT_EQ(script.snacks, std::vector<std::string>{"Bill PDF saved to /tmp/out/bill_2.pdf"});

    // Capitals are kept; a refused replacement writes nothing and says nothing.
    script.chosenPath = "/tmp/out/Bill.PDF";
    // The extension is matched without regard to case; otherwise the path would become
    // Bill.PDF.pdf and the question would not be asked for this file.
    script.existing = {"/tmp/out/Bill.PDF"};
    script.replace = false;
    testing::run(page._exportBillPdf(store.credit));
    EXPECT_EQ(script.replaceAsked.back(), "/tmp/out/Bill.PDF");
    // Both counts still stem from the first export.
    EXPECT_EQ(script.written.size(), 1u);
    EXPECT_EQ(script.snacks.size(), 1u);
}

TEST_F(BillsPageControllerTest, BillPdfFailuresAndRefusals) {
    script.permission = false;
    script.chosenPath = "/tmp/out/a.pdf";
    testing::run(page._exportBillPdf(store.credit));
    // The path request is filled only when the save dialog opens, so an empty title shows that the
    // refusal came first.
    EXPECT_TRUE(script.pathRequest.first.empty());

    script.permission = true;
    script.chosenPath.reset();
    testing::run(page._exportBillPdf(store.credit));
    EXPECT_TRUE(script.snacks.empty());

    script.chosenPath = "/tmp/out/a.pdf";
    // The exception thrown by the write must end as a message to the user and not escape from the
    // export.
    script.failWrite = true;
    testing::run(page._exportBillPdf(store.credit));
    EXPECT_EQ(script.snacks, std::vector<std::string>{"Failed to export bill PDF."});
}

// A return made while the page is filtered by a product search: the
// figures of the bills shown take it at once, as their tiles do.
TEST_F(BillsPageControllerTest, TheFiguresFollowAReturnUnderAProductSearch) {
    // Starts without returns, so that the later call brings them in while the search text is still
    // set.
    BillsHistoryLists before = store.lists();
    before.salesReturns = {};
    page.setLists(before);
    page.setSearchText("rice");
    // Reads the state afresh on each call, so the same helper sees the figures before and after
    // the rebuild.
    const auto card = [&](std::size_t i) { return page.state().cards.at(i).value; };
    EXPECT_EQ(card(3), "Rs 250.00");
    EXPECT_EQ(card(4), "Rs 0.00");
    page.setLists(store.lists());
    // The return of 100 moves between the two cards: 250 falls to 150 and 0 rises to 100.
    EXPECT_EQ(card(3), "Rs 150.00");
    EXPECT_EQ(card(4), "Rs 100.00");
    EXPECT_EQ(page.dueAfterReturns(store.credit), 150);
}

TEST_F(BillsPageControllerTest, SearchAndRangeRebuildThePageAndClearKeepsTheSearch) {
    int changes = 0;
    QObject::connect(&page, &BillsPageController::changed, [&] { ++changes; });
    page.setSearchText("12");
    EXPECT_TRUE(page.state().searchActive);
    EXPECT_EQ(page.state().entries.size(), 1u);
    EXPECT_EQ(changes, 1);
    // Setting the same text again must not announce a change, so the counter stays at 1.
    page.setSearchText("12");
    EXPECT_EQ(changes, 1);

    // Clearing the date range announces exactly one change and leaves the search text alone.
    page.dateFilter()._clearFilter();
    EXPECT_EQ(page.searchText(), "12");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(page.dueAfterReturns(store.credit), 150);
    EXPECT_EQ(page.slotLabel(12), "Patio");
    // Zero and -1 are not looked up as ordinary slots but have fixed labels of their own.
    EXPECT_EQ(page.slotLabel(0), "Stock Transfer");
    EXPECT_EQ(page.slotLabel(-1), "Purchase");
}

}  // namespace
}  // namespace lumbrisk

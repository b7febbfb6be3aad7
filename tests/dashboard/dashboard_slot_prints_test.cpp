/*
 * Runs the dashboard's slot prints (KOT, billing token, estimate and reprint) against a scripted
 * printer and tip dialog. A test typically stores drafts with openWith, queues the answers of
 * dialogs and printer, runs a print to its end, then compares what reached the printer, the snacks
 * shown and the quantities marked in the stored draft. The main rule under test is that a line is
 * marked after its slip went out, so a failure leaves it pending. The last test swaps the scripted
 * printer for the program's own print services over a fake spooler.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <stdexcept>

#include "dashboard/controller/dashboard_slot_prints.h"
#include "printing/core/printer_settings_keys.h"
#include "printing/service/windows_print_service.h"
#include "tokens/core/token_store_codec.h"
#include "tokens/storage/token_store_service.h"

#include "printing/print_service_test_support.h"

#include "dashboard/dashboard_controller_support.h"

namespace lumbrisk::testing {
namespace {

// A printer that answers as told and keeps what it was asked to print,
// with the progress overlay's state at the moment each print started; the
// token store is held in memory.
class ScriptedPrinter final : public SlotPrintServices {
public:
    // One print call. A print fills the fields that belong to its kind and leaves the rest at
    // their defaults, so check kind before reading, say, kotLines.
    struct Printed {
        std::string kind;  // "kot", "token", "multiToken", "receipt"
        std::string progressMessage;
        bool progressShown = false;
        std::vector<BillingBillItem> kotLines;
        std::vector<TokenItem> tokenItems;
        std::string tokenId;
        std::optional<std::string> qrData;
        BillingBill bill;
        std::string slotLabel;
        std::string title;
    };

    // Unset means no printer is chosen, which ensurePrinterAccess refuses with a snack.
    std::optional<std::string> printerName = "Counter-80";
    bool answer = true;
    // When set, it replaces answer for KOTs and also names the kitchens whose tickets went out,
    // which allows a print that succeeded in part.
    std::optional<BillingKotPrintResult> kotAnswer;
    bool throwOnPrint = false;
    bool failTokenSave = false;
    TokenStoreSnapshot tokenStore;
    std::vector<Printed> printed;
    std::vector<std::string> badges;
    // Set by openWith after the prints exist; while null, a print is recorded as having no
    // progress shown.
    const DashboardSlotPrints* prints = nullptr;

    std::optional<std::string> selectedPrinterName() const override { return printerName; }
    bool ensurePrinterAccess(PrintCallerContext& context) override {
        if (!printerName) {
            context.showSnackBar("Select a Windows printer in Printer Settings first.");
            return false;
        }
        return true;
    }
    QCoro::Task<BillingKotPrintResult> printBillingKot(PrintCallerContext&,
                                                       std::vector<BillingBillItem> lines,
                                                       BillingPrintProfile, Timestamp,
                                                       std::string slotLabel,
                                                       std::int64_t) override {
        // The record is made before the throw or the answer, so a print that fails still shows up
        // in printed.
        Printed p = _started("kot");
        p.kotLines = std::move(lines);
        p.slotLabel = std::move(slotLabel);
        printed.push_back(std::move(p));
        _maybeThrow();
        // With no scripted answer the kitchen list stays empty; the first KOT test shows that a
        // success with an empty list marks each sent line.
        BillingKotPrintResult result = kotAnswer.value_or(BillingKotPrintResult{answer, {}});
        co_return result;
    }
    QCoro::Task<bool> printToken(PrintCallerContext&, std::string itemName, std::int64_t quantity,
                                 Timestamp, std::string tokenId, double amount,
                                 std::optional<std::string> qrData, BillingPrintProfile) override {
        return _token("token", {TokenItem{std::move(itemName), quantity, amount, false}},
                      std::move(tokenId), std::move(qrData));
    }
    QCoro::Task<bool> printMultiItemToken(PrintCallerContext&, std::vector<TokenItem> items,
                                          Timestamp, std::string tokenId,
                                          std::optional<std::string> qrData,
                                          BillingPrintProfile) override {
        return _token("multiToken", std::move(items), std::move(tokenId), std::move(qrData));
    }
    QCoro::Task<bool> printStatusBadge(PrintCallerContext&, std::string word) override {
        // Badges are kept apart from printed, so a badge arriving late does not disturb the counts
        // of slips.
        badges.push_back(std::move(word));
        co_return true;
    }
    QCoro::Task<bool> printBillingReceipt(PrintCallerContext&, BillingBill bill,
                                          BillingPrintProfile, std::string slotLabel,
                                          std::string title,
                                          std::optional<std::string> qrData) override {
        Printed p = _started("receipt");
        p.bill = std::move(bill);
        p.slotLabel = std::move(slotLabel);
        p.title = std::move(title);
        p.qrData = std::move(qrData);
        printed.push_back(std::move(p));
        _maybeThrow();
        const bool result = answer;
        co_return result;
    }
    QCoro::Task<TokenStoreSnapshot> loadTokenStore() override {
        // Hands out a copy, so changes by the caller reach the store through saveTokenStore alone.
        TokenStoreSnapshot copy = tokenStore;
        co_return copy;
    }
    QCoro::Task<void> saveTokenStore(TokenStoreSnapshot snapshot) override {
        // Thrown before the assignment, so a failed save leaves the old store in place. The caller
        // meets the exception when it awaits the task.
        if (failTokenSave) {
            throw std::runtime_error("settings write not confirmed");
        }
        tokenStore = std::move(snapshot);
        co_return;
    }

private:
    QCoro::Task<bool> _token(std::string kind, std::vector<TokenItem> items, std::string tokenId,
                             std::optional<std::string> qrData) {
        Printed p = _started(std::move(kind));
        p.tokenItems = std::move(items);
        p.tokenId = std::move(tokenId);
        p.qrData = std::move(qrData);
        printed.push_back(std::move(p));
        _maybeThrow();
        const bool result = answer;
        co_return result;
    }
    Printed _started(std::string kind) const {
        Printed p;
        p.kind = std::move(kind);
        // Reads the overlay's state at the moment of the call; by the time a test's run returns,
        // the overlay is already off.
        p.progressShown = prints && prints->printInProgress();
        p.progressMessage = prints ? prints->printProgressMessage() : "";
        return p;
    }
    void _maybeThrow() const {
        if (throwOnPrint) {
            throw std::runtime_error("spooler went away");
        }
    }
};

class ScriptedTips final : public SlotPrintUiPort {
public:
    // Used from the front, one for each question; an empty optional stands for a cancelled dialog.
    std::deque<std::optional<double>> answers;
    std::vector<WaiterTipRequest> requests;

    QCoro::Task<std::optional<double>> askWaiterTip(WaiterTipRequest request) override {
        requests.push_back(request);
        std::optional<double> answer;
        if (answers.empty()) {
            // An unexpected question fails the test but still returns an empty answer, so the
            // print under test can finish.
            ADD_FAILURE() << "No tip scripted";
        } else {
            answer = answers.front();
            answers.pop_front();
        }
        co_return answer;
    }
};

BillItemRef tokenLine(std::string name, std::int64_t quantity, double rate,
                      std::int64_t tokenPrinted = 0) {
    BillItemFields fields;
    // The id is built before name is moved from on the next line; swapped, it would lose the name.
    // Tests rely on the pattern to match a product: Soda gives p-Soda.
    fields.productId = "p-" + name;
    fields.productName = std::move(name);
    fields.unit = "cup";
    fields.rate = rate;
    fields.tokenEnabled = true;
    fields.tokenPrintedQuantity = tokenPrinted;
    return BillItem::create(std::move(fields), quantity);
}

class SlotPrintsTest : public DashboardControllerTest {
protected:
    // The dashboard with `drafts` stored and its printer settings loaded,
    // and the slot prints over it.
    DashboardSlotPrints& openWith(RecordList<BillingDraft> drafts,
                                  RecordList<BillingProduct> products = {}) {
        BillingStoreSnapshot initial;
        initial.drafts = std::move(drafts);
        initial.products = std::move(products);
        initial.nextBillNumber = 57;
        // Order matters: the store is seeded before the dashboard opens, and printer settings are
        // loaded after that, so a test has to write its settings before calling openWith.
        seed(std::move(initial));
        BillingDashboardController& c = open();
        run(c._loadPrinterSettings());
        prints = new DashboardSlotPrints(c, printer, tips);
        printer.prints = prints;
        // A small estimate builder for the tests. The bill takes its tip from the draft and not
        // from the argument, so a printed tip shows that it was put on the draft before the build.
        prints->setEstimateBuilder(
            [this](BillDraft draft, std::int64_t slot, double tip) -> QCoro::Task<EstimateBuild> {
                builtTips.push_back(tip);
                EstimateBuild build;
                if (!blockingIssue.empty()) {
                    build.blockingIssue = blockingIssue;
                    co_return build;
                }
                BillingBill bill;
                bill.billNumber = 57;
                bill.slotNumber = slot;
                bill.total = draft.total();
                bill.waiterTip = draft.waiterTip();
                bill.status = "estimate";
                build.estimate = bill;
                co_return build;
            });
        return *prints;
    }

    const BillingDraft& storedDraftOf(std::int64_t slot) {
        // The snapshot is kept in a member because the returned reference points into it. The next
        // call replaces it, so read the values at once instead of holding the reference.
        storedNow = stored();
        for (const auto& draft : storedNow.drafts) {
            if (draft->slotNumber == slot) {
                return *draft;
            }
        }
        throw std::runtime_error("no stored draft");
    }

    ScriptedPrinter printer;
    ScriptedTips tips;
    DashboardSlotPrints* prints = nullptr;
    std::vector<double> builtTips;
    std::string blockingIssue;
    BillingStoreSnapshot storedNow;
};

// Dal has 5 with 3 already printed, so 5 - 3 = 2 go out; Rum sends its 2, and Bun has no kitchen
// and stays off the ticket.
TEST_F(SlotPrintsTest, KotSendsOnlyWhatTheKitchensHaveNotSeenAndMarksItOnceTaken) {
    DashboardSlotPrints& p =
        openWith({storedDraft(1, {billLine("Dal", 5, 40, "Kitchen", 3),
                                  billLine("Rum", 2, 150, "Bar"), billLine("Bun", 1)})});
    BillingDashboardController& c = *dashboard;
    const std::string label = c._slotLabel(1);

    run(p._printSelectedKot());
    ASSERT_EQ(printer.printed.size(), 1u);
    const auto& kot = printer.printed[0];
    EXPECT_TRUE(kot.progressShown);
    EXPECT_EQ(kot.progressMessage, "Sending KOT to Counter-80...");
    EXPECT_EQ(kot.slotLabel, label);
    ASSERT_EQ(kot.kotLines.size(), 2u);
    EXPECT_EQ(kot.kotLines[0].productName, "Dal");
    EXPECT_EQ(kot.kotLines[0].quantity, 2);
    EXPECT_EQ(kot.kotLines[0].kotType, "Kitchen");
    // The line sent holds the new part alone as its quantity and starts with a printed count of 0,
    // unlike the draft's 3.
    EXPECT_EQ(kot.kotLines[0].kotPrintedQuantity, 0);
    EXPECT_EQ(kot.kotLines[0].taxCategory, "none");
    EXPECT_FALSE(kot.kotLines[0].tokenEnabled);
    EXPECT_EQ(kot.kotLines[1].productName, "Rum");
    EXPECT_EQ(kot.kotLines[1].quantity, 2);
    EXPECT_FALSE(p.printInProgress());
    EXPECT_EQ(ui.snacks.back(), "KOT printed for " + label + ".");
    // The mark becomes the line's whole quantity, 3 + 2 = 5, not the 2 just sent.
    EXPECT_EQ(storedDraftOf(1).items[0].kotPrintedQuantity, 5);
    EXPECT_EQ(storedDraftOf(1).items[1].kotPrintedQuantity, 2);

    run(p._printSelectedKot());
    EXPECT_EQ(ui.snacks.back(), "No new KOT items for this slot.");
    EXPECT_EQ(printer.printed.size(), 1u);

    // Two more of a printed line: only those two go.
    run(c._changeSelectedSlotItemQuantity(0, 2));
    run(p._printSelectedKot());
    ASSERT_EQ(printer.printed.size(), 2u);
    ASSERT_EQ(printer.printed[1].kotLines.size(), 1u);
    EXPECT_EQ(printer.printed[1].kotLines[0].quantity, 2);
    EXPECT_EQ(storedDraftOf(1).items[0].kotPrintedQuantity, 7);
}

TEST_F(SlotPrintsTest, KotThatDoesNotPrintMarksOnlyTheKitchensWhoseTicketsWentOut) {
    DashboardSlotPrints& p = openWith(
        {storedDraft(1, {billLine("Dal", 2, 40, "Kitchen"), billLine("Rum", 1, 150, "Bar")})});
    const std::string label = dashboard->_slotLabel(1);

    struct Case {
        const char* what;
        std::optional<std::string> printerName;
        BillingKotPrintResult answer;
        std::vector<std::string> snacks;
        std::int64_t dalPrinted;
        std::int64_t rumPrinted;
    };
    // The cases build on each other, as marks from one carry into the next: after the third, Dal
    // is done at 2 and Rum still pending, which the fourth needs. Keep their order.
    const std::vector<Case> cases = {
        {"no printer chosen",
         std::nullopt,
         {true, {"Kitchen", "Bar"}},
         {"Select a Windows printer in Printer Settings first.",
          "KOT print failed for " + label + "."},
         0,
         0},
        {"the printer refused",
         "Counter-80",
         {false, {}},
         {"KOT print failed for " + label + "."},
         0,
         0},
        {"the bar ticket failed after the kitchen's",
         "Counter-80",
         {false, {"Kitchen"}},
         {"KOT print failed for " + label + "."},
         2,
         0},
        {"the retry sends the bar alone",
         "Counter-80",
         {true, {"Bar"}},
         {"KOT print failed for " + label + "."},
         2,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Snacks pile up over the cases; the index marks where this one's begin.
        const std::size_t before = ui.snacks.size();
        // With no printer name the access check ends the print, so the success scripted in the
        // first case never counts and both marks stay at 0.
        printer.printerName = c.printerName;
        printer.kotAnswer = c.answer;
        run(p._printSelectedKot());
        if (std::string(c.what) == "the retry sends the bar alone") {
            // Dal's ticket went out in the case before, 2 of 2, so the new one holds Rum alone.
            ASSERT_EQ(printer.printed.back().kotLines.size(), 1u);
            EXPECT_EQ(printer.printed.back().kotLines[0].productName, "Rum");
            continue;
        }
        EXPECT_EQ(std::vector<std::string>(ui.snacks.begin() + before, ui.snacks.end()), c.snacks);
        EXPECT_EQ(storedDraftOf(1).items[0].kotPrintedQuantity, c.dalPrinted);
        EXPECT_EQ(storedDraftOf(1).items[1].kotPrintedQuantity, c.rumPrinted);
        // Checked in memory as well as in the store, so that the two copies cannot drift apart
        // unnoticed.
        EXPECT_EQ(dashboard->drafts().find(1)->items()[0]->kotPrintedQuantity(), c.dalPrinted);
        EXPECT_FALSE(p.printInProgress());
    }
}

TEST_F(SlotPrintsTest, EmptySlotsPrintNothing) {
    DashboardSlotPrints& p = openWith({});
    run(p._printSelectedKot());
    run(p._printSelectedBillingToken());
    run(p._printSelectedEstimate());
    EXPECT_EQ(ui.snacks, (std::vector<std::string>{"Add at least one item before KOT.",
                                                   "Add at least one item before token.",
                                                   "Add at least one item before printing."}));
    EXPECT_TRUE(printer.printed.empty());
}

TEST_F(SlotPrintsTest, PrintProgressIsClearedOnEveryWayOut) {
    DashboardSlotPrints& p = openWith({});
    int changes = 0;
    QObject::connect(dashboard.get(), &BillingDashboardController::changed, [&] { ++changes; });
    // The message has a default before the first print, and below it is seen to keep the last text
    // after the overlay is off; printInProgress alone tells whether a print is running.
    EXPECT_EQ(p.printProgressMessage(), "Sending print to printer...");

    bool shownDuringJob = false;
    std::function<QCoro::Task<int>()> job = [&]() -> QCoro::Task<int> {
        shownDuringJob = p.printInProgress();
        co_return 7;
    };
    EXPECT_EQ(run(p._withPrintProgress<int>("Sending slip to printer...", job)), 7);
    EXPECT_TRUE(shownDuringJob);
    EXPECT_FALSE(p.printInProgress());
    EXPECT_EQ(p.printProgressMessage(), "Sending slip to printer...");
    // One signal when the overlay comes on and one when it goes off; without the second, a
    // listening view would not learn that the print ended.
    EXPECT_EQ(changes, 2);

    std::function<QCoro::Task<bool>()> failing = []() -> QCoro::Task<bool> {
        throw std::runtime_error("paper jam");
        // Never reached, but the co_return makes the lambda a coroutine, so the exception travels
        // through the task instead of leaving the call itself.
        co_return true;
    };
    // The helper passes the exception on after clearing its state; reporting is left to the print
    // that called it, as the next part shows.
    EXPECT_THROW(run(p._withPrintProgress<bool>("Sending bill to printer...", failing)),
                 std::runtime_error);
    EXPECT_FALSE(p.printInProgress());

    // A slot print whose job throws reports it and leaves the overlay off.
    DashboardSlotPrints& again = openWith({storedDraft(1, {billLine("Dal", 1, 40, "Kitchen")})});
    printer.throwOnPrint = true;
    run(again._printSelectedKot());
    EXPECT_FALSE(again.printInProgress());
    EXPECT_EQ(ui.overlays.back(), "spooler went away");
    EXPECT_EQ(dashboard->drafts().find(1)->items()[0]->kotPrintedQuantity(), 0);
}

TEST_F(SlotPrintsTest, ConfirmedBillingTokenIsStoredMarkedAndBadgedSaved) {
    // The id matches the one tokenLine makes for Soda, which lets the QR text name that line by
    // barcode. Masala Tea has no product here and goes by name, unit and rate.
    BillingProduct soda;
    soda.id = "p-Soda";
    soda.name = "Soda";
    soda.barcode = "8901";
    DashboardSlotPrints& p = openWith(
        {storedDraft(
            2, {tokenLine("Soda", 2, 30), tokenLine("Masala Tea", 1, 12.5), billLine("Bun", 1)})},
        {shared(soda)});
    // Storing a token made on the 10th takes that day out of the closed ones, while the 9th stays
    // closed.
    printer.tokenStore.closedDateKeys = {"2026-03-09", "2026-03-10"};
    run(dashboard->_selectSlot(2));
    ui.confirms = {true};

    run(p._printSelectedBillingToken());
    ASSERT_EQ(printer.printed.size(), 1u);
    const auto& token = printer.printed[0];
    EXPECT_EQ(token.kind, "multiToken");
    EXPECT_EQ(token.progressMessage, "Sending token to Counter-80...");
    EXPECT_EQ(token.tokenId, "260310140530000");
    EXPECT_EQ(token.qrData, "LUMBRISK-SUM1|T:260310140530000|B,8901,2|N,Masala%20Tea,cup,1,12.50");
    // Amounts are for the whole line, 2 x 30 = 60, whereas the QR text carries the rate for one.
    // Bun is not token-enabled and is left out.
    EXPECT_EQ(token.tokenItems,
              (std::vector<TokenItem>{{"Soda", 2, 60, false}, {"Masala Tea", 1, 12.5, false}}));
    ASSERT_EQ(ui.confirmRequests.size(), 1u);
    EXPECT_EQ(ui.confirmRequests[0].title, "Confirm Token Print");
    EXPECT_EQ(ui.confirmRequests[0].text, "Did the billing token print successfully?");
    EXPECT_EQ(ui.confirmRequests[0].cancelLabel, "No");
    EXPECT_EQ(ui.confirmRequests[0].confirmLabel, "Yes");

    ASSERT_EQ(printer.tokenStore.history.size(), 1u);
    const TokenEntry& entry = *printer.tokenStore.history[0];
    EXPECT_EQ(entry.mode(), "From Billing");
    EXPECT_EQ(entry.tokenId(), "260310140530000");
    EXPECT_FALSE(entry.voided());
    EXPECT_EQ(entry.items().size(), 2u);
    EXPECT_EQ(printer.tokenStore.closedDateKeys, (std::set<std::string>{"2026-03-09"}));
    EXPECT_EQ(storedDraftOf(2).items[0].tokenPrintedQuantity, 2);
    EXPECT_EQ(storedDraftOf(2).items[1].tokenPrintedQuantity, 1);
    // The badge is printed on its own after the token, so it may come later than the end of the
    // run.
    EXPECT_TRUE(spinUntil([&] { return !printer.badges.empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(printer.badges, (std::vector<std::string>{"SAVED"}));
    EXPECT_EQ(ui.snacks.back(), "Token printed and saved from billing.");

    run(p._printSelectedBillingToken());
    EXPECT_EQ(ui.snacks.back(), "No new token-enabled items.");
}

TEST_F(SlotPrintsTest, TokenAnsweredNoIsStoredVoidedAndCanPrintAgain) {
    DashboardSlotPrints& p = openWith({storedDraft(1, {tokenLine("Lassi", 3, 40)})});
    ui.confirms = {false, true};

    run(p._printSelectedBillingToken());
    ASSERT_EQ(printer.printed.size(), 1u);
    // A single pending line uses printToken instead of the multi-item slip; its amount is 3 x 40 =
    // 120.
    EXPECT_EQ(printer.printed[0].kind, "token");
    EXPECT_EQ(printer.printed[0].tokenItems, (std::vector<TokenItem>{{"Lassi", 3, 120, false}}));
    ASSERT_EQ(printer.tokenStore.history.size(), 1u);
    // The refused token is kept in the history as voided instead of being dropped; with the line's
    // mark still 0, all 3 can go out again.
    EXPECT_TRUE(printer.tokenStore.history[0]->voided());
    EXPECT_TRUE(printer.tokenStore.history[0]->items()[0].canceled);
    EXPECT_EQ(storedDraftOf(1).items[0].tokenPrintedQuantity, 0);
    EXPECT_EQ(ui.snacks.back(), "Token saved as VOIDED. Pending items can be printed again.");
    EXPECT_TRUE(spinUntil([&] { return !printer.badges.empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(printer.badges, (std::vector<std::string>{"VOIDED"}));

    // Moves time on, so the second token is not made at the same moment as the first.
    clock.advance(1'000'000);
    run(p._printSelectedBillingToken());
    EXPECT_EQ(printer.printed.size(), 2u);
    EXPECT_EQ(printer.tokenStore.history.size(), 2u);
    EXPECT_EQ(storedDraftOf(1).items[0].tokenPrintedQuantity, 3);
}

TEST_F(SlotPrintsTest, TokenThatFailsToPrintOrToBeStoredLeavesTheLinesPending) {
    DashboardSlotPrints& p = openWith({storedDraft(1, {tokenLine("Lassi", 1, 40)})});
    const std::string label = dashboard->_slotLabel(1);

    printer.answer = false;
    run(p._printSelectedBillingToken());
    EXPECT_EQ(ui.snacks.back(), "Token print failed for " + label + ".");
    // The question whether the token printed is asked after the printer reports success, so a
    // refusal asks nothing and stores nothing.
    EXPECT_TRUE(ui.confirmRequests.empty());
    EXPECT_TRUE(printer.tokenStore.history.empty());

    printer.answer = true;
    printer.failTokenSave = true;
    ui.confirms = {true};
    run(p._printSelectedBillingToken());
    EXPECT_EQ(ui.snacks.back(), "Token printed but history save failed.");
    // A token missing from the history must not mark its line, in memory or in the store;
    // otherwise the item would count as done with no token on record.
    EXPECT_EQ(dashboard->drafts().find(1)->items()[0]->tokenPrintedQuantity(), 0);
    EXPECT_EQ(storedDraftOf(1).items[0].tokenPrintedQuantity, 0);
    // Gives a badge started by mistake the chance to appear before the list is checked.
    spinEventLoop();
    EXPECT_TRUE(printer.badges.empty());
}

TEST_F(SlotPrintsTest, EstimateAsksTheTipWhereTipsAreUsedAndPrintsThePaymentQr) {
    // Written before openWith, which loads the printer settings; the restaurant preset is what
    // makes the estimate ask for a tip.
    _settingsStore->setString("billingBusinessPreset", "restaurant");
    _settingsStore->setBool(std::string(PrinterSettingsKeys::qrOnEstimate), true);
    _settingsStore->setString(std::string(PrinterSettingsKeys::upiId), "shop@okaxis");
    DashboardSlotPrints& p = openWith({storedDraft(4, {billLine("Dal", 2, 50)}, 0, 5)});
    run(dashboard->_selectSlot(4));
    const std::string label = dashboard->_slotLabel(4);

    // Cancelling the tip dialog cancels the estimate, and builtTips below shows that the builder
    // was not called either.
    tips.answers = {std::nullopt};
    run(p._printSelectedEstimate());
    EXPECT_TRUE(printer.printed.empty());

    tips.answers = {20.0};
    run(p._printSelectedEstimate());
    ASSERT_EQ(tips.requests.size(), 2u);
    // The dialog gets the total without tip, 2 x 50 = 100, and the draft's present tip of 5; the
    // answer replaces that 5, so the QR asks for 100 + 20 = 120.
    EXPECT_EQ(tips.requests[1].total, 100);
    EXPECT_EQ(tips.requests[1].currentTip, 5);
    EXPECT_EQ(tips.requests[1].title, "Estimate tip");
    EXPECT_EQ(tips.requests[1].actionLabel, "Print Estimate");
    EXPECT_EQ(builtTips, (std::vector<double>{20}));
    ASSERT_EQ(printer.printed.size(), 1u);
    const auto& estimate = printer.printed[0];
    EXPECT_EQ(estimate.title, "Estimate");
    EXPECT_EQ(estimate.progressMessage, "Sending estimate to Counter-80...");
    EXPECT_EQ(estimate.slotLabel, label);
    ASSERT_TRUE(estimate.qrData.has_value());
    EXPECT_NE(estimate.qrData->find("am=120.00"), std::string::npos);
    EXPECT_NE(estimate.qrData->find("tn=Estimate+Bill+57+Slot+4+Tip"), std::string::npos);
    EXPECT_EQ(storedDraftOf(4).waiterTip, 20);
    EXPECT_TRUE(storedDraftOf(4).estimatePrinted);
    EXPECT_EQ(ui.snacks.back(), "Estimate printed. " + label + " stays active.");

    // A failed print leaves the estimate unmarked.
    printer.answer = false;
    tips.answers = {20.0};
    run(p._printSelectedEstimate());
    // The good print before had set the mark, so false here shows that a new attempt does not keep
    // the old one.
    EXPECT_FALSE(storedDraftOf(4).estimatePrinted);
    EXPECT_EQ(ui.snacks.back(), "Estimate print failed. " + label + " stays active.");
}

TEST_F(SlotPrintsTest, EstimateWithoutTipsOrValidUpiIdStillPrints) {
    _settingsStore->setBool(std::string(PrinterSettingsKeys::qrOnEstimate), true);
    _settingsStore->setString(std::string(PrinterSettingsKeys::upiId), "s@okaxis");
    // The draft brings a tip of 15. Without the restaurant preset no question is asked, and the
    // estimate goes out with the tip set to 0, in the stored draft as well.
    DashboardSlotPrints& p = openWith({storedDraft(1, {billLine("Pen", 2, 10)}, 0, 15)});

    run(p._printSelectedEstimate());
    EXPECT_TRUE(tips.requests.empty());
    EXPECT_EQ(builtTips, (std::vector<double>{0}));
    EXPECT_EQ(storedDraftOf(1).waiterTip, 0);
    ASSERT_EQ(printer.printed.size(), 1u);
    EXPECT_FALSE(printer.printed[0].qrData.has_value());
    EXPECT_EQ(std::vector<std::string>(ui.snacks.end() - 2, ui.snacks.end()),
              (std::vector<std::string>{
                  "Estimate QR skipped. Add a valid UPI ID in Printer.",
                  "Estimate printed. " + dashboard->_slotLabel(1) + " stays active."}));

    // A stock issue that would stop the sale stops the estimate.
    blockingIssue = "Recipe source is missing.";
    run(p._printSelectedEstimate());
    EXPECT_EQ(ui.overlays.back(), "Recipe source is missing.");
    EXPECT_EQ(printer.printed.size(), 1u);
}

TEST_F(SlotPrintsTest, ReprintAsksThenPrintsTheStoredBillUnderTheSlotsCurrentLabel) {
    DashboardSlotPrints& p = openWith({});
    BillingBill bill = *savedBill("b-1", 12, Timestamp::local(2026, 3, 9, 11, 0));
    bill.slotNumber = 3;

    const std::size_t snacksBefore = ui.snacks.size();
    ui.confirms = {false};
    run(p._reprintSavedBill(bill));
    EXPECT_TRUE(printer.printed.empty());
    EXPECT_EQ(ui.snacks.size(), snacksBefore);
    EXPECT_EQ(ui.confirmRequests[0].title, "Reprint bill?");
    EXPECT_EQ(ui.confirmRequests[0].text, "Print a duplicate receipt for Bill #12.");
    EXPECT_EQ(ui.confirmRequests[0].confirmLabel, "Reprint");

    // The slot is renamed after the bill was made; the duplicate must carry the new label while
    // the bill itself is printed unchanged.
    ui.names = {std::string("Patio")};
    run(dashboard->_renameSlot(3));
    ui.confirms = {true};
    run(p._reprintSavedBill(bill));
    ASSERT_EQ(printer.printed.size(), 1u);
    EXPECT_EQ(printer.printed[0].title, "Duplicate Bill");
    EXPECT_EQ(printer.printed[0].progressMessage, "Sending duplicate bill to Counter-80...");
    EXPECT_EQ(printer.printed[0].slotLabel, dashboard->_slotLabel(3));
    EXPECT_NE(printer.printed[0].slotLabel.find("Patio"), std::string::npos);
    EXPECT_FALSE(printer.printed[0].qrData.has_value());
    EXPECT_EQ(printer.printed[0].bill, bill);
    EXPECT_EQ(ui.snacks.back(), "Duplicate bill sent to printer.");

    printer.printerName.reset();
    ui.confirms = {true};
    run(p._reprintSavedBill(bill));
    EXPECT_EQ(printer.printed.size(), 1u);
    EXPECT_EQ(std::vector<std::string>(ui.snacks.end() - 2, ui.snacks.end()),
              (std::vector<std::string>{"Select a Windows printer in Printer Settings first.",
                                        "Bill was not printed."}));
}

TEST_F(DashboardControllerTest, SlotPrintsReachThePrinterAndTheTokenStoreOfTheProgram) {
    BillingStoreSnapshot initial;
    initial.drafts = {
        storedDraft(1, {billLine("Dal", 2, 40, "Kitchen"), tokenLine("Lassi", 1, 40)})};
    seed(std::move(initial));
    BillingDashboardController& c = open();
    // The chain under test runs from the slot prints through PrinterSlotPrintServices and
    // PrinterService to the transport, whose spooler keeps the bytes it receives.
    auto spooler = std::make_shared<FakeSpooler>();
    WindowsPrintService::Config config;
    config.spooler = spooler;
    config.settings = &settingsStore();
    WindowsPrintService transport(config);
    PrinterService printer(transport);
    // Has to come before the first print; the transport's saved name is what selects the printer,
    // and printerLabel returns it below.
    ASSERT_TRUE(transport.saveSelectedPrinterName("POS-58 Thermal"));
    TokenStoreService tokenStore(settingsStore(), folder() / "documents");
    PrinterSlotPrintServices services(printer, tokenStore);
    ScriptedTips tips;
    auto* prints = new DashboardSlotPrints(c, services, tips);

    run(prints->_printSelectedKot());
    const std::vector<std::uint8_t> received = spooler->received();
    const std::string bytes(received.begin(), received.end());
    // Searches the raw printer bytes for plain text, so control codes around it do not matter.
    // Kitchen and item names are in capitals on the ticket.
    EXPECT_NE(bytes.find("KOT - KITCHEN"), std::string::npos);
    EXPECT_NE(bytes.find("DAL"), std::string::npos);
    EXPECT_NE(bytes.find(" Qty 2"), std::string::npos);
    EXPECT_EQ(prints->printerLabel(), "POS-58 Thermal");
    EXPECT_EQ(c.drafts().find(1)->items()[0]->kotPrintedQuantity(), 2);

    ui.confirms = {true};
    run(prints->_printSelectedBillingToken());
    // Read back through the store's own load, so the token has made the whole way into storage and
    // out again.
    const TokenStoreSnapshot tokens = run(tokenStore.load());
    ASSERT_EQ(tokens.history.size(), 1u);
    EXPECT_EQ(tokens.history[0]->mode(), "From Billing");
    EXPECT_EQ(tokens.history[0]->items()[0].liquor, "Lassi");
    EXPECT_EQ(ui.snacks.back(), "Token printed and saved from billing.");
    // The badge print runs on after the token, as a third job; it ends
    // before the test does.
    EXPECT_TRUE(spinUntil(
        [&] {
            const auto calls = spooler->calls();
            return std::count(calls.begin(), calls.end(), "close") == 3;
        },
        std::chrono::seconds(5)));
    // The badge's job finishes its last steps after the spooler closed; the
    // printer and token store of this test must outlive them.
    spinFor(std::chrono::milliseconds(500));
}

}  // namespace
}  // namespace lumbrisk::testing

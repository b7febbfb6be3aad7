/*
 * Runs BillingDashboardRecords on the fixture's dashboard controller and store, with scripted
 * dialogs, a recording printer and recording usage events in place of the real ones. A test seeds
 * a snapshot, opens the records, scripts the answers and then runs one operation to its end. It
 * checks three things: the returned outcome, the texts shown in ui, and what stored() reads back.
 * An unchanged revision is the proof that an operation committed nothing. Seeding has to come
 * before opening, because the dashboard loads the store when it opens.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "dashboard/controller/billing_dashboard_records.h"
#include "dashboard/core/staff_permissions.h"

#include "dashboard/dashboard_controller_support.h"

namespace lumbrisk::testing {
namespace {

using Outcome = DashboardCommitResult::Outcome;

// Answers the record dialogs from queues filled by the test and notes what each was asked. An
// empty optional in a queue is a valid scripted answer, whereas an empty queue fails the test, so
// an unexpected dialog cannot go unnoticed.
class ScriptedRecordDialogs final : public DashboardRecordDialogs {
public:
    QCoro::Task<std::optional<BillingPartyDeletionRequest>> askPartyDeletionRequest(
        BillingParty party) override {
        deletionAsked.push_back(party.id);
        std::optional<BillingPartyDeletionRequest> answer = next(deletionRequests);
        co_return answer;
    }
    QCoro::Task<std::optional<BorrowerCollectionOption>> pickBorrowerForCollection(
        std::vector<BorrowerCollectionOption> options) override {
        // The offer is recorded before the choice, so a test can check it even when nothing is
        // picked.
        offered = options;
        std::optional<BorrowerCollectionOption> answer;
        // An unset pick or one beyond the list yields no borrower instead of reading outside the
        // vector.
        if (pick && *pick < options.size()) {
            answer = options[*pick];
        }
        co_return answer;
    }
    QCoro::Task<std::optional<BillingCollection>> askCollection(BillingParty borrower,
                                                                double outstanding,
                                                                Timestamp date) override {
        collectionAsked.push_back({borrower.id, outstanding, date});
        std::optional<BillingCollection> answer = next(collections);
        co_return answer;
    }

    template <typename T>
    static std::optional<T> next(std::deque<std::optional<T>>& answers) {
        // ADD_FAILURE marks the test as failed but does not stop it, so the coroutine still gets
        // an answer and can finish.
        if (answers.empty()) {
            ADD_FAILURE() << "No dialog answer scripted";
            return std::nullopt;
        }
        std::optional<T> answer = answers.front();
        answers.pop_front();
        return answer;
    }

    struct CollectionAsk {
        std::string borrowerId;
        double outstanding = 0;
        Timestamp date;
    };
    std::deque<std::optional<BillingPartyDeletionRequest>> deletionRequests;
    std::deque<std::optional<BillingCollection>> collections;
    // Position in the offered list, not a borrower id. Left unset, the dialog returns no choice.
    std::optional<std::size_t> pick;
    std::vector<std::string> deletionAsked;
    std::vector<BorrowerCollectionOption> offered;
    std::vector<CollectionAsk> collectionAsked;
};

// Stands in for the slip printer: it keeps what it was told to print and reports the result chosen
// by the test. The print profile is ignored.
class ScriptedGtcPrinter final : public DashboardGtcPrinter {
public:
    struct Print {
        std::string progress;
        std::vector<BillingGtcStockPrintRow> rows;
        std::string title;
        BillingGtcTransfer transfer;
        std::optional<std::string> footer;
    };
    std::optional<std::string> selectedPrinterName() const override { return name; }
    QCoro::Task<bool> printGtcSlip(std::string progressText, std::optional<BillingPrintProfile>,
                                   std::vector<BillingGtcStockPrintRow> rows, std::string title,
                                   BillingGtcTransfer transfer,
                                   std::optional<std::string> footer) override {
        // Recorded before the result is given, so a print that fails is counted as well.
        prints.push_back({progressText, rows, title, transfer, footer});
        const bool answer = printed;
        co_return answer;
    }

    // Appears in the progress text, as in "Sending draft GTC to Counter...".
    std::optional<std::string> name;
    bool printed = true;
    std::vector<Print> prints;
};

// Collects usage events as one line of text each and can be made to throw, which shows whether a
// save survives a failing event.
class RecordingEvents final : public DashboardUsageEvents {
public:
    void track(std::string eventName, std::string source, std::optional<std::string> status,
               Json params) override {
        // Written as name, source, status and line count, separated by bars; a missing status is
        // empty and a missing count is 0. Recording precedes the throw, so the attempt is visible
        // even when it fails.
        tracked.push_back(eventName + "|" + source + "|" + status.value_or("") + "|" +
                          std::to_string(params.value("lineCount", 0)));
        if (fails) {
            throw std::runtime_error("offline");
        }
    }
    bool fails = false;
    std::vector<std::string> tracked;
};

BillingParty recordsParty(std::string id, std::string name, std::string type) {
    return BillingParty{std::move(id), std::move(name), "", std::move(type)};
}

BillingProduct stockProduct(std::string id, std::string name, double counter = 0,
                            double godown = 0) {
    BillingProduct p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.counterStock = counter;
    p.godownStock = godown;
    return p;
}

// Takes id and name from the product, so the line refers to a record that the test can also seed.
BillingPurchaseItem purchaseLine(std::string lineId, const BillingProduct& product, double quantity,
                                 double rate, double taxableValue = 0) {
    BillingPurchaseItem line;
    line.lineId = std::move(lineId);
    line.productId = product.id;
    line.productName = product.name;
    line.quantity = quantity;
    line.rate = rate;
    line.taxableValue = taxableValue;
    return line;
}

// Shared setup for the record tests: the scripted ports, the opened records and small helpers to
// build purchases and read the revision.
class DashboardRecordsTest : public DashboardControllerTest {
protected:
    // The tests compare dates set by the dashboard with this moment, so it has to agree with the
    // time on the fixture's clock.
    const Timestamp today = Timestamp::local(2026, 3, 10, 14, 5, 30);

    // Call this after seed and, where needed, adminOn. The scripts may still be filled afterwards,
    // since they are read when a dialog or print is asked for.
    BillingDashboardRecords& openRecords() {
        BillingDashboardController& c = open();
        records = new BillingDashboardRecords(c, DashboardRecordPorts{dialogs, printer, events});
        return *records;
    }
    // Switches the admin PIN on. The three added permissions let staff reach the purchase, expense
    // and shift operations, so a PIN request in the test comes from the closed day and not from a
    // missing permission.
    void adminOn() {
        settingsStore().setBool("billingAdminEnabled", true);
        settingsStore().setString("billingAdminPin", "4321");
        StaffPermissionMap permissions = StaffPermissions::_recommendedStaffPermissions();
        for (const char* key : {"addPurchase", "manageExpenses", "manageStaffShifts"}) {
            permissions.set(key, true);
        }
        settingsStore().setString("billingStaffPermissions",
                                  StaffPermissions::_encodeStaffPermissions(permissions));
    }
    // Builds a valid purchase from the supplier s1, dated today. Tests that need a credit purchase
    // lower the paid amount afterwards.
    BillingPurchase purchase(std::string id, std::vector<BillingPurchaseItem> items,
                             std::string location = "godown") {
        BillingPurchase p;
        p.id = std::move(id);
        p.date = today;
        p.supplierId = "s1";
        p.supplierName = "Metro";
        p.stockLocation = std::move(location);
        p.items = std::move(items);
        p.invoiceDate = Timestamp::local(2026, 3, 10);
        // Has to follow the items, because the total is worked out from them.
        p.paidAmount = p.total();
        return p;
    }
    std::int64_t revision() { return stored().persistenceRevision; }

    ScriptedRecordDialogs dialogs;
    ScriptedGtcPrinter printer;
    RecordingEvents events;
    BillingDashboardRecords* records = nullptr;  // the dashboard's child
};

// ---- Purchases

TEST_F(DashboardRecordsTest, APurchaseOfTwoLinesOfOneProductIsStoredOnceWhateverItsRepeats) {
    // Starts with 1 at the counter and 5 in the godown, so the check can tell that only the godown
    // was raised.
    const BillingProduct soap = stockProduct("soap", "Soap", 1, 5);
    BillingStoreSnapshot initial;
    initial.products = {shared(soap)};
    initial.parties = {shared(recordsParty("s1", "Metro", "supplier"))};
    seed(initial);
    BillingDashboardRecords& r = openRecords();

    // The usage event failing does not undo the committed purchase.
    events.fails = true;
    // One product on two lines: the godown must end at 5 + 10 + 4 = 19, and the price at 7, the
    // cost of the last line, not at 250 / 10 = 25.
    const BillingPurchase entry = purchase(
        "buy1", {purchaseLine("buy1-0", soap, 10, 30, 250), purchaseLine("buy1-1", soap, 4, 7)});
    const DashboardCommitResult first = run(r._savePurchase(entry));
    EXPECT_EQ(first.outcome, Outcome::stored);
    // The flag has to be cleared even though the usage event threw.
    EXPECT_FALSE(r.isSavingPurchase());
    EXPECT_EQ(events.tracked,
              (std::vector<std::string>{"purchase_saved|billing_dashboard|godown|2"}));

    BillingStoreSnapshot after = stored();
    ASSERT_EQ(after.purchases.size(), 1u);
    EXPECT_EQ(after.products[0]->godownStock, 19);
    EXPECT_EQ(after.products[0]->counterStock, 1);
    EXPECT_EQ(after.products[0]->purchasePrice, 7.0);
    // Each line keeps its own movement although both belong to one product.
    ASSERT_EQ(after.stockMovements.size(), 2u);
    EXPECT_EQ(after.stockMovements[0]->quantity, 10);
    EXPECT_EQ(after.stockMovements[1]->quantity, 4);
    EXPECT_EQ(after.stockMovements[0]->reason, "Purchase #buy1");

    // The same entry again, later in the day: nothing new is stored.
    BillingPurchase again = entry;
    again.date = today.addSeconds(3600);
    const std::int64_t before = revision();
    // A later time on the same day does not make it another purchase. A repeated save is reported
    // as alreadyStored, so a retry does not add the stock twice.
    EXPECT_EQ(run(r._savePurchase(again)).outcome, Outcome::alreadyStored);
    EXPECT_EQ(revision(), before);

    // The same id with another paid amount is refused.
    BillingPurchase changed = entry;
    // Mode and paid amount differ under an id that is already stored. Such an entry is neither
    // taken as a repeat nor allowed to overwrite the first.
    changed.paymentMode = "credit";
    changed.paidAmount = 10;
    const DashboardCommitResult refused = run(r._savePurchase(changed));
    EXPECT_EQ(refused.outcome, Outcome::refused);
    EXPECT_EQ(refused.message,
              "This purchase was already saved. Review purchase history before making "
              "corrections.");
    EXPECT_EQ(ui.overlays.back(), refused.message);
    EXPECT_EQ(revision(), before);
    after = stored();
    EXPECT_EQ(after.purchases.size(), 1u);
    // Still 19: neither the repeat nor the refused change touched the stock.
    EXPECT_EQ(after.products[0]->godownStock, 19);
}

TEST_F(DashboardRecordsTest, PurchaseRefusalsAndFailuresReachThePageWithTheirText) {
    const BillingProduct soap = stockProduct("soap", "Soap");
    BillingStoreSnapshot initial;
    initial.products = {shared(soap)};
    initial.parties = {shared(recordsParty("s1", "Metro", "supplier"))};
    seed(initial);
    BillingDashboardRecords& r = openRecords();
    const std::int64_t before = revision();

    BillingPurchase unknown = purchase("buy1", {purchaseLine("buy1-0", soap, 1, 5)});
    // The supplier is checked against the stored parties, so an id that none of them has is
    // refused before anything is written.
    unknown.supplierId = "nobody";
    const DashboardCommitResult refused = run(r._savePurchase(unknown));
    EXPECT_EQ(refused.outcome, Outcome::refused);
    EXPECT_EQ(refused.message, "Select an existing supplier.");
    EXPECT_EQ(ui.overlays.back(), "Select an existing supplier.");

    // Another writer moved the store: the commit is refused, the entry kept.
    const BillingStoreSnapshot now = run(storeService.load(BillingStoreLoadScope::essential));
    run(storeService.saveDraftsAndKotLogs(now.drafts, now.persistenceRevision, {}));
    const DashboardCommitResult failed =
        run(r._savePurchase(purchase("buy2", {purchaseLine("buy2-0", soap, 1, 5)})));
    EXPECT_EQ(failed.outcome, Outcome::failed);
    EXPECT_EQ(failed.message, "Purchase could not be saved. Your entry is kept; please retry.");
    EXPECT_EQ(ui.overlays.back(), failed.message);
    EXPECT_FALSE(r.isSavingPurchase());
    // The one step is the other writer's; the failed purchase added none.
    EXPECT_EQ(revision(), before + 1);
    EXPECT_TRUE(stored().purchases.empty());
}

TEST_F(DashboardRecordsTest, ThePurchaseTableSavesItsLinesOnceAndEmptiesItsSlot) {
    const BillingProduct tea = stockProduct("p-Tea", "Tea");
    BillingStoreSnapshot initial;
    initial.products = {shared(tea)};
    initial.parties = {shared(recordsParty("s1", "Metro", "supplier"))};
    // Slot -1 is the purchase table. Bun is not among the seeded products, which causes the second
    // refusal below.
    initial.drafts = {storedDraft(-1, {billLine("Tea", 3, 40), billLine("Bun", 2, 5)})};
    seed(initial);
    BillingDashboardRecords& r = openRecords();

    PurchaseTableFields fields;
    fields.purchaseId = "buy9";
    fields.hasSuppliers = true;
    fields.paymentMode = "credit";
    // On credit, an empty text means that nothing is paid now, so the whole 3 * 40 = 120 stays
    // due.
    fields.paidNowText = "";
    DashboardCommitResult refused = run(r._commitPurchaseDraft(fields));
    EXPECT_EQ(refused.message, "Select a supplier before saving the purchase.");
    EXPECT_EQ(ui.overlays.back(), refused.message);

    // With the supplier chosen, the save gets as far as checking the products and stops at Bun.
    fields.supplier = recordsParty("s1", "Metro", "supplier");
    refused = run(r._commitPurchaseDraft(fields));
    EXPECT_EQ(refused.message, "A purchase product is no longer available. Review the items.");
    EXPECT_TRUE(dashboard->drafts().contains(-1)) << "a refused save keeps the lines";

    run(dashboard->_clearDraftSlot(-1));
    // Adding an item goes to the selected slot, so slot -1 must be selected first.
    run(dashboard->_selectSlot(-1));
    run(dashboard->_addItemToSelectedSlot(billLine("Tea", 3, 40), "manual"));
    // Taken after the table was refilled, because clearing and adding also go through the
    // dashboard and must not count towards the single commit.
    const std::int64_t before = revision();
    EXPECT_EQ(run(r._commitPurchaseDraft(fields)).outcome, Outcome::stored);
    EXPECT_EQ(revision(), before + 1)
        << "the purchase and its emptied table are one commit: a crash between two writes "
           "would leave the lines to be saved again";
    EXPECT_FALSE(dashboard->drafts().contains(-1));
    const BillingStoreSnapshot after = stored();
    ASSERT_EQ(after.purchases.size(), 1u);
    const BillingPurchase& saved = *after.purchases[0];
    EXPECT_EQ(saved.paidAmount, 0) << "credit with nothing paid now";
    EXPECT_EQ(saved.dueAmount(), 120);
    EXPECT_EQ(saved.date, today);
    ASSERT_EQ(saved.items.size(), 1u);
    EXPECT_EQ(saved.items[0].lineId, "buy9-0");
    EXPECT_TRUE(after.drafts.empty());
    // Only the 3 of the accepted save arrived; the two refused attempts added nothing.
    EXPECT_EQ(after.products[0]->godownStock, 3);
}

// ---- Transfers

TEST_F(DashboardRecordsTest, ATransferBeyondTheGodownIsSavedAndPrintOnlyStoresNothing) {
    BillingStoreSnapshot initial;
    // The godown holds 1 and the draft moves 3, so the transfer goes beyond the recorded stock by
    // 2.
    initial.products = {shared(stockProduct("p-Rice", "Rice", 2, 1))};
    // Slot 0 is the transfer under test. Slot 1 is another open bill that has to survive the save.
    initial.drafts = {storedDraft(0, {billLine("Rice", 3)}), storedDraft(1, {billLine("Tea", 1)})};
    seed(initial);
    BillingDashboardRecords& r = openRecords();
    printer.name = "Counter";

    // Print only: the draft slip, nothing stored.
    const std::int64_t before = revision();
    EXPECT_TRUE(run(r._printSelectedGtcDraft()));
    ASSERT_EQ(printer.prints.size(), 1u);
    EXPECT_EQ(printer.prints[0].progress, "Sending draft GTC to Counter...");
    EXPECT_EQ(printer.prints[0].title, "DRAFT GTC");
    // The unsaved slip carries a fixed word instead of a real id, so it cannot be mistaken for a
    // stored transfer.
    EXPECT_EQ(printer.prints[0].transfer.id, "DRAFT");
    EXPECT_EQ(printer.prints[0].footer, "PRINT ONLY - NOT SAVED");
    EXPECT_EQ(ui.snacks.back(), "Draft GTC printed. Stock is not changed.");
    // Neither the stock nor the draft was touched, so the same draft can still be saved next.
    EXPECT_EQ(revision(), before);
    EXPECT_TRUE(dashboard->drafts().contains(0));

    // Save & Print with a failed print: saved all the same.
    printer.printed = false;
    // The argument asks for a print after saving. The outcome is stored even though the print
    // fails, because the transfer is committed by then and only the snack mentions the printer.
    const DashboardCommitResult saved = run(r._saveSelectedGtc(true));
    EXPECT_EQ(saved.outcome, Outcome::stored);
    EXPECT_FALSE(dashboard->isSavingGtc());
    EXPECT_EQ(ui.snacks.back(), "GTC saved. Print failed.");
    ASSERT_EQ(printer.prints.size(), 2u);
    EXPECT_EQ(printer.prints[1].title, "SAVED GTC");
    EXPECT_EQ(printer.prints[1].progress, "Sending GTC slip to Counter...");
    ASSERT_EQ(printer.prints[1].rows.size(), 1u);
    // The slip shows the godown before the transfer, the quantity and the result: 1 - 3 = -2.
    EXPECT_EQ(printer.prints[1].rows[0], (BillingGtcStockPrintRow{"Rice", "pcs", "1", "3", "-2"}));

    const BillingStoreSnapshot after = stored();
    EXPECT_EQ(after.products[0]->godownStock, -2);
    // The counter receives the full quantity, 2 + 3 = 5, even though the godown goes below zero.
    EXPECT_EQ(after.products[0]->counterStock, 5);
    ASSERT_EQ(after.gtcTransfers.size(), 1u);
    EXPECT_EQ(after.stockMovements[0]->reason, "GTC #" + after.gtcTransfers[0]->id);
    // The other open bill is stored with the transfer; slot 0 is gone.
    ASSERT_EQ(after.drafts.size(), 1u);
    EXPECT_EQ(after.drafts[0]->slotNumber, 1);
    EXPECT_FALSE(dashboard->drafts().contains(0));
}

TEST_F(DashboardRecordsTest, ATransferOfSomethingElseThanStockIsRefused) {
    BillingStoreSnapshot initial;
    // No products are seeded, so the line cannot be matched by id or by name.
    initial.drafts = {storedDraft(0, {billLine("Ghost", 1)})};
    seed(initial);
    BillingDashboardRecords& r = openRecords();
    const std::int64_t before = revision();
    const DashboardCommitResult result = run(r._saveSelectedGtc(false));
    EXPECT_EQ(result.outcome, Outcome::refused);
    // The refusal has already been shown as a snack, so the result carries no text for the caller
    // to show again.
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(ui.snacks.back(), "GTC item \"Ghost\" is not a product.");
    EXPECT_EQ(revision(), before);
}

// ---- Products

TEST_F(DashboardRecordsTest, ProductChangesAreLoggedAndDuplicateNamesRefused) {
    BillingStoreSnapshot initial;
    // Tea is stored second, which makes its move to the front visible after the edit.
    initial.products = {shared(stockProduct("milk", "Milk 1L")),
                        shared(stockProduct("tea", "Tea"))};
    seed(initial);
    BillingDashboardRecords& r = openRecords();

    BillingProduct tea = *r._productById("tea");
    // Saving without a change still counts as a save and writes a log entry.
    EXPECT_TRUE(run(r._upsertProduct(tea)).ok());
    // The clock counts microseconds, so this is one second. It gives the two log entries different
    // times.
    clock.setNow(clock.nowMicros() + 1'000'000);
    tea.purchasePrice = 10;
    EXPECT_TRUE(run(r._upsertProduct(tea)).ok());
    BillingStoreSnapshot after = stored();
    EXPECT_EQ(after.products[0]->id, "tea") << "an edited product goes first";
    ASSERT_EQ(after.productLogs.size(), 2u);
    // Logs are kept newest first: the price change is at 0 and the unchanged save at 1.
    EXPECT_EQ(after.productLogs[0]->action, "price_changed");
    EXPECT_EQ(after.productLogs[0]->details, "Purchase rate: Not set -> Rs 10.00");
    EXPECT_EQ(after.productLogs[1]->action, "edited");
    EXPECT_EQ(after.productLogs[1]->details, "Saved product without visible field changes.");
    EXPECT_EQ(after.productLogs[1]->time, today);
    EXPECT_EQ(after.productLogs[0]->time, today.addSeconds(1));

    const std::int64_t before = revision();
    const DashboardCommitResult duplicate =
        run(r._upsertProduct(stockProduct("new", "  milk   1l.. ")));
    EXPECT_EQ(duplicate.outcome, Outcome::refused);
    EXPECT_EQ(duplicate.message,
              "A product with this name already exists: \"Milk 1L\". Use a different name, for "
              "example include its size or variant.");
    EXPECT_EQ(ui.overlays.back(), duplicate.message);
    EXPECT_EQ(revision(), before);

    // An id nobody has: the list is saved unchanged and nothing is logged.
    EXPECT_TRUE(run(r._deleteProduct("nobody")).ok());
    EXPECT_EQ(stored().productLogs.size(), 2u);
}

TEST_F(DashboardRecordsTest, APackStillUsedByLooseItemsIsNotDeleted) {
    BillingProduct peg = stockProduct("peg", "Peg");
    peg.stockMode = "loose";
    // The peg draws its stock from the bottle, so deleting the bottle would leave the peg without
    // a source.
    peg.stockSourceProductId = "bottle";
    BillingStoreSnapshot initial;
    initial.products = {shared(stockProduct("bottle", "Bottle", 0, 2)), shared(peg)};
    seed(initial);
    BillingDashboardRecords& r = openRecords();
    const std::int64_t before = revision();
    const DashboardCommitResult refused = run(r._deleteProduct("bottle"));
    EXPECT_EQ(refused.outcome, Outcome::refused);
    EXPECT_EQ(ui.overlays.back(), "Cannot delete this ingredient. Remove it from Peg first.");
    EXPECT_EQ(revision(), before);

    // The peg itself is used by nothing and can go, and its deletion is logged under its name.
    EXPECT_TRUE(run(r._deleteProduct("peg")).ok());
    const BillingStoreSnapshot after = stored();
    ASSERT_EQ(after.products.size(), 1u);
    EXPECT_EQ(after.productLogs[0]->action, "deleted");
    EXPECT_EQ(after.productLogs[0]->productName, "Peg");
}

// ---- Parties

TEST_F(DashboardRecordsTest, ASupplierIsDeletedOnlyThroughOneOwnerRequest) {
    BillingStoreSnapshot initial;
    initial.parties = {shared(recordsParty("s1", "Metro", "supplier"))};
    seed(initial);
    BillingDashboardRecords& r = openRecords();

    // The dialog's answer: it names the party, who asks and why, and is what gets stored in place
    // of a deletion.
    BillingPartyDeletionRequest request;
    request.partyId = "s1";
    request.partyName = "Metro";
    request.partyType = "supplier";
    request.requestedBy = "Manager";
    request.reason = "Closed";
    request.requestedAt = today;
    // Exactly one answer is scripted, so a second dialog would fail the test inside next.
    dialogs.deletionRequests = {request};
    // What is stored here is the request. The party itself stays until the owner has decided.
    EXPECT_EQ(run(r._deleteParty("s1")).outcome, Outcome::stored);
    EXPECT_EQ(ui.snacks.back(), "Sent to Owner Verification in Admin Control. Nothing deleted.");

    // The pending request for the same party is found first, so the user is not asked for a reason
    // twice.
    const DashboardCommitResult again = run(r._deleteParty("s1"));
    EXPECT_EQ(again.outcome, Outcome::refused);
    EXPECT_EQ(again.message, "Already awaiting Owner Verification in Admin Control.");
    EXPECT_EQ(ui.snacks.back(), again.message);
    EXPECT_EQ(dialogs.deletionAsked.size(), 1u) << "no second dialog";

    // An id no party has: nothing to ask, nothing removed.
    EXPECT_TRUE(run(r._deleteParty("x")).ok());
    EXPECT_EQ(dialogs.deletionAsked.size(), 1u);
    const BillingStoreSnapshot after = stored();
    // The supplier is still there after all three calls.
    ASSERT_EQ(after.parties.size(), 1u);
    EXPECT_EQ(after.parties[0]->id, "s1");
    ASSERT_EQ(after.partyDeletionRequests.size(), 1u);
    EXPECT_EQ(after.partyDeletionRequests[0]->reason, "Closed");
}

TEST_F(DashboardRecordsTest, TheCollectActionOffersBorrowersOwingMoney) {
    BillingStoreSnapshot initial;
    initial.parties = {shared(recordsParty("a", "Asha", "borrower")),
                       shared(recordsParty("b", "Babu", "borrower"))};
    BillingBill credit = *savedBill("bill1", 1, Timestamp::local(2026, 3, 9, 10, 0));
    // Unpaid and with no cash taken, the bill leaves its full 10 owing by Babu, which is the
    // amount the collection dialog must receive.
    credit.status = "unpaid";
    credit.partyId = "b";
    credit.partyName = "Babu";
    credit.cashPaid = 0;
    initial.bills = {shared(credit)};
    seed(initial);
    BillingDashboardRecords& r = openRecords();

    BillingCollection collection;
    collection.id = "c1";
    collection.date = today;
    collection.borrowerId = "b";
    collection.borrowerName = "Babu";
    // 6 of the 10 owed: a collection may be partial.
    collection.amount = 6;
    // Asha has no bill and is not offered, so position 0 is Babu although Asha is listed first
    // among the parties.
    dialogs.pick = 0;
    dialogs.collections = {collection};
    EXPECT_TRUE(run(r._openBorrowerCollectionFromHome()).ok());
    ASSERT_EQ(dialogs.offered.size(), 1u);
    EXPECT_EQ(dialogs.offered[0].borrower.id, "b");
    ASSERT_EQ(dialogs.collectionAsked.size(), 1u);
    EXPECT_EQ(dialogs.collectionAsked[0].outstanding, 10);
    EXPECT_EQ(dialogs.collectionAsked[0].date, today);
    EXPECT_EQ(ui.snacks.back(), "Collected Rs 6.00 from Babu.");
    EXPECT_EQ(stored().collections.size(), 1u);
}

// ---- Supplier payments and purchase returns

TEST_F(DashboardRecordsTest, ASupplierPaymentRetriedOnAnotherDateIsStoredOnce) {
    const BillingProduct soap = stockProduct("soap", "Soap");
    // 10 pieces at 10 make 100. With the credit mode and a paid amount of 0 set below, all of it
    // is payable to the supplier.
    BillingPurchase bought = purchase("buy1", {purchaseLine("buy1-0", soap, 10, 10)});
    bought.paymentMode = "credit";
    bought.paidAmount = 0;
    BillingStoreSnapshot initial;
    initial.products = {shared(soap)};
    initial.parties = {shared(recordsParty("s1", "Metro", "supplier"))};
    initial.purchases = {shared(bought)};
    seed(initial);
    BillingDashboardRecords& r = openRecords();

    BillingSupplierPayment payment;
    payment.id = "pay1";
    payment.date = today;
    payment.supplierId = "s1";
    payment.supplierName = "Metro";
    payment.amount = 60;
    payment.invoiceAllocations = {{"buy1", 60}};
    EXPECT_EQ(run(r._saveSupplierPayment(payment)).outcome, Outcome::stored);
    // Only the date moves, as when a payment is tried again the next day. It must not lower the
    // payable a second time.
    payment.date = today.addCalendarDays(1);
    EXPECT_EQ(run(r._saveSupplierPayment(payment)).outcome, Outcome::alreadyStored);
    EXPECT_EQ(stored().supplierPayments.size(), 1u);

    // The stored id now comes with another amount, so it is not the same submission and is refused
    // instead of replacing the first.
    payment.amount = 50;
    payment.invoiceAllocations = {{"buy1", 50}};
    const DashboardCommitResult refused = run(r._saveSupplierPayment(payment));
    EXPECT_EQ(refused.message, "This payment is already saved. Review the supplier ledger.");
    // The flag must be cleared after a refusal too, or the next payment could not be told from one
    // still running.
    EXPECT_FALSE(r.isSavingSupplierPayment());

    // A new id is judged as a new payment. After the first one 100 - 60 = 40 is still payable, so
    // 50 is too much.
    payment.id = "pay2";
    payment.amount = 50;
    payment.invoiceAllocations = {{"buy1", 50}};
    EXPECT_EQ(run(r._saveSupplierPayment(payment)).message,
              "Payment exceeds the current supplier payable. Review the amount.");
    EXPECT_EQ(stored().supplierPayments.size(), 1u);
}

TEST_F(DashboardRecordsTest, PurchaseReturnsTakeCounterStockWithinTheTolerance) {
    // Just under 5, so that returning 5 depends on the tolerance.
    BillingProduct oil = stockProduct("oil", "Oil", 4.99995, 0);
    // 20 were bought, which keeps the returns of 5, 1 and 2 within the purchased quantity and
    // leaves the stock as the deciding limit.
    const BillingPurchaseItem line = purchaseLine("buy1-0", oil, 20, 10);
    BillingStoreSnapshot initial;
    initial.products = {shared(oil)};
    initial.parties = {shared(recordsParty("s1", "Metro", "supplier"))};
    initial.purchases = {shared(purchase("buy1", {line}, "counter"))};
    seed(initial);
    BillingDashboardRecords& r = openRecords();

    // Builds a return of the one purchased line; id, quantity and location vary from case to case.
    const auto giveBack = [&](std::string id, double quantity, std::string location) {
        BillingPurchaseReturn back;
        back.id = std::move(id);
        back.date = today;
        back.originalPurchaseId = "buy1";
        back.supplierId = "s1";
        back.supplierName = "Metro";
        back.stockLocation = std::move(location);
        BillingPurchaseReturnItem item;
        item.purchaseLineId = line.lineId;
        item.productId = line.productId;
        item.productName = line.productName;
        item.quantity = quantity;
        item.rate = line.rate;
        back.items = {item};
        return back;
    };
    EXPECT_EQ(run(r._savePurchaseReturn(giveBack("r1", 5, "counter"))).outcome, Outcome::stored);
    BillingStoreSnapshot after = stored();
    // 4.99995 - 5 = -0.00005. The stock is not rounded up to zero, so the tiny negative rest
    // remains.
    EXPECT_NEAR(after.products[0]->counterStock, -0.00005, 1e-9);
    EXPECT_EQ(after.stockMovements[0]->fromLocation, "counter");
    EXPECT_EQ(after.stockMovements[0]->toLocation, "purchase");
    // The same return again is recognised by its id and content and does not take the 5 out twice.
    EXPECT_EQ(run(r._savePurchaseReturn(giveBack("r1", 5, "counter"))).outcome,
              Outcome::alreadyStored);

    // Nothing is left beyond the negative rest of 0.00005, which the message shows as 0.
    const DashboardCommitResult short_ = run(r._savePurchaseReturn(giveBack("r2", 1, "counter")));
    EXPECT_EQ(short_.outcome, Outcome::refused);
    EXPECT_EQ(ui.snacks.back(), "Oil has only 0 stock available for return.");

    // Goods that entered neither stock go back without touching either.
    EXPECT_EQ(run(r._savePurchaseReturn(giveBack("r3", 2, "purchase"))).outcome, Outcome::stored);
    after = stored();
    // r1 and r3 are stored; the refused r2 is not.
    EXPECT_EQ(after.purchaseReturns.size(), 2u);
    EXPECT_NEAR(after.products[0]->counterStock, -0.00005, 1e-9);
    EXPECT_EQ(after.products[0]->godownStock, 0);
    EXPECT_FALSE(r.isSavingPurchaseReturn());
}

// ---- Bills

TEST_F(DashboardRecordsTest, UpdatingABillThatIsNotStoredChangesNothing) {
    BillingStoreSnapshot initial;
    initial.bills = {savedBill("b2", 2, today), savedBill("b1", 1, today)};
    seed(initial);
    BillingDashboardRecords& r = openRecords();
    const std::int64_t before = revision();

    // The id b9 is not in the store. An update must not turn into an insert.
    const DashboardCommitResult missing = run(r._updateBill(*savedBill("b9", 9, today)));
    EXPECT_EQ(missing.outcome, Outcome::refused);
    EXPECT_EQ(ui.overlays.back(), "This bill is no longer stored. Nothing was changed.");
    EXPECT_EQ(revision(), before);

    // Moves the 10 from cash to UPI and leaves the rest of the bill as it was.
    BillingBill swapped = *initial.bills[1];
    swapped.cashPaid = 0;
    swapped.upiPaid = 10;
    EXPECT_TRUE(run(r._updateBill(swapped)).ok());
    const BillingStoreSnapshot after = stored();
    ASSERT_EQ(after.bills.size(), 2u);
    EXPECT_EQ(after.bills[1]->id, "b1") << "the bill keeps its place";
    EXPECT_EQ(after.bills[1]->upiPaid, 10);
}

// ---- Day close, expenses and shifts

TEST_F(DashboardRecordsTest, OneDayClosePerDayAndOneOpenShift) {
    BillingDashboardRecords& r = openRecords();
    BillingDayClose first = *dayClose("dc1", Timestamp::local(2026, 3, 9));
    // Another id for the same day. The day decides, so this one replaces the first instead of
    // standing beside it.
    BillingDayClose second = *dayClose("dc2", Timestamp::local(2026, 3, 9));
    second.countedCash = 500;
    EXPECT_TRUE(run(r._saveDayClose(first)).ok());
    EXPECT_TRUE(run(r._saveDayClose(second)).ok());
    BillingStoreSnapshot after = stored();
    ASSERT_EQ(after.dayCloses.size(), 1u);
    EXPECT_EQ(after.dayCloses[0]->id, "dc2");

    BillingStaffShift ravi;
    ravi.id = "sh1";
    ravi.staffName = "Ravi";
    ravi.openedAt = today;
    EXPECT_TRUE(run(r._startStaffShift(ravi)).ok());
    // Same person with a new id and a later start. The shift that is still open blocks it.
    BillingStaffShift again = ravi;
    again.id = "sh2";
    again.openedAt = today.addSeconds(7200);
    const DashboardCommitResult refused = run(r._startStaffShift(again));
    EXPECT_EQ(refused.outcome, Outcome::refused);
    EXPECT_EQ(ui.snacks.back(), "Close Ravi shift before starting another.");

    // Closes the first shift an hour after it was opened. Only then is the next one accepted.
    EXPECT_TRUE(run(r._closeStaffShift(ravi.copyWith(today.addSeconds(3600), 200, ""))).ok());
    EXPECT_TRUE(run(r._startStaffShift(again)).ok());
    after = stored();
    ASSERT_EQ(after.staffShifts.size(), 2u);
    // The newest shift comes first, and the closed one stays in the list as history.
    EXPECT_EQ(after.staffShifts[0]->id, "sh2");
    EXPECT_TRUE(after.staffShifts[1]->closedAt.has_value());

    // An edited expense keeps one record, first; a deleted one goes.
    BillingExpense tea;
    tea.id = "e1";
    tea.date = today;
    tea.amount = 40;
    // Copied from tea, so the two expenses differ only in their id, and that alone has to keep
    // them apart.
    BillingExpense rent = tea;
    rent.id = "e2";
    EXPECT_TRUE(run(r._saveExpense(tea)).ok());
    EXPECT_TRUE(run(r._saveExpense(rent)).ok());
    // Rent was saved last and stands first at this point. Saving tea again under its id must
    // update it, bring it to the front and leave two records.
    tea.amount = 45;
    EXPECT_TRUE(run(r._saveExpense(tea)).ok());
    after = stored();
    ASSERT_EQ(after.expenses.size(), 2u);
    EXPECT_EQ(after.expenses[0]->amount, 45);
    EXPECT_TRUE(run(r._deleteExpense(rent)).ok());
    EXPECT_EQ(stored().expenses.size(), 1u);
}

TEST_F(DashboardRecordsTest, CommitsThatReplaceStoredHistoryWaitForIt) {
    BillingStoreSnapshot initial;
    // This close and the expense below exist only in the store at first: the dashboard has not
    // loaded them when the commits arrive.
    initial.dayCloses = {dayClose("dc1", Timestamp::local(2026, 3, 9))};
    BillingExpense rent;
    rent.id = "e1";
    rent.date = Timestamp::local(2026, 3, 8, 10, 0);
    initial.expenses = {shared(rent)};
    seed(initial);

    // Right after the essential load, with the history still to come.
    BillingDashboardController& c = make();
    c._loadSlotSettings();
    run(c._loadBillingStore());
    // A precondition of the test: with the history already loaded, the waiting would not be
    // exercised.
    ASSERT_FALSE(c.historyLoaded());
    records = new BillingDashboardRecords(c, DashboardRecordPorts{dialogs, printer, events});
    // Replaces dc1, which can only be found once the history is there. Without waiting, the close
    // of the same day would be missed.
    EXPECT_TRUE(run(records->_saveDayClose(*dayClose("dc2", Timestamp::local(2026, 3, 9)))).ok());
    EXPECT_TRUE(run(records->_deleteExpense(rent)).ok());

    const BillingStoreSnapshot after = stored();
    ASSERT_EQ(after.dayCloses.size(), 1u);
    EXPECT_EQ(after.dayCloses[0]->id, "dc2");
    EXPECT_TRUE(after.expenses.empty());
}

TEST_F(DashboardRecordsTest, TheBackupSheetWaitsForTheHistoryOrSaysWhyItCannotOpen) {
    BillingStoreSnapshot initial;
    BillingExpense rent;
    rent.id = "e1";
    rent.date = Timestamp::local(2026, 3, 8, 10, 0);
    initial.expenses = {shared(rent)};
    seed(initial);

    // A new PC whose history cannot be read yet.
    store.failFullLoads = true;
    BillingDashboardController& c = make();
    c._loadSlotSettings();
    run(c._loadBillingStore());
    records = new BillingDashboardRecords(c, DashboardRecordPorts{dialogs, printer, events});
    // No snapshot is returned, so a backup cannot be made from a store that was only partly
    // loaded.
    EXPECT_FALSE(run(records->_completeSnapshotForBackupSheet()));
    EXPECT_EQ(ui.snacks,
              (std::vector<std::string>{"Loading billing history...",
                                        "Billing history could not be loaded. Please try again."}));

    // Readable again: it waits for the history and hands over the whole store.
    store.failFullLoads = false;
    ui.snacks.clear();
    // The earlier failure is not remembered: a second call tries the load again and returns the
    // complete snapshot.
    const auto complete = run(records->_completeSnapshotForBackupSheet());
    ASSERT_TRUE(complete);
    EXPECT_EQ(complete->expenses.size(), 1u);
    EXPECT_TRUE(c.historyLoaded());
    EXPECT_EQ(ui.snacks, std::vector<std::string>{"Loading billing history..."});

    // Once the history is in, the sheet opens without a word.
    ui.snacks.clear();
    EXPECT_TRUE(run(records->_completeSnapshotForBackupSheet()));
    EXPECT_TRUE(ui.snacks.empty());
}

TEST_F(DashboardRecordsTest, ClosedDaysAskForTheirUnlock) {
    BillingStoreSnapshot initial;
    // Closes the day on which today falls, so anything dated today now needs the unlock.
    initial.dayCloses = {dayClose("dc", Timestamp::local(2026, 3, 10))};
    BillingExpense expense;
    expense.id = "e1";
    expense.date = today;
    expense.amount = 40;
    initial.expenses = {shared(expense)};
    seed(initial);
    adminOn();
    BillingDashboardRecords& r = openRecords();
    const std::int64_t before = revision();

    // One scripted answer, a refused PIN. The deletion then ends as refused, with a snack that
    // names the locked day.
    ui.pinAnswers = {false};
    EXPECT_EQ(run(r._deleteExpense(expense)).outcome, Outcome::refused);
    ASSERT_EQ(ui.pinRequests.size(), 1u);
    EXPECT_EQ(ui.pinRequests[0].reason, "delete expense on closed day 10 Mar 2026");
    EXPECT_EQ(ui.snacks.back(), "Closed day 10 Mar 2026 is locked.");

    // A shift opened on an open day and closed on the closed one.
    BillingStaffShift shift;
    shift.id = "sh1";
    shift.staffName = "Ravi";
    // Opened on 9 March, which is not closed. The PIN request must therefore come from the closing
    // time, passed to copyWith below.
    shift.openedAt = Timestamp::local(2026, 3, 9, 20, 0);
    ui.pinAnswers = {false};
    EXPECT_EQ(run(r._closeStaffShift(shift.copyWith(today, 10, ""))).outcome, Outcome::refused);
    EXPECT_EQ(ui.pinRequests.back().reason, "close staff shift on closed day 10 Mar 2026");

    ui.pinAnswers = {false};
    // The purchase has no lines and its supplier is not stored, yet the PIN is asked for: the
    // closed day is checked before the entry itself.
    const BillingPurchase bought = purchase("buy1", {});
    EXPECT_EQ(run(r._savePurchase(bought)).outcome, Outcome::refused);
    EXPECT_EQ(ui.pinRequests.back().reason, "save purchase on closed day 10 Mar 2026");
    // None of the three refused operations wrote anything.
    EXPECT_EQ(revision(), before);

    // Unlocked: the correction goes through.
    ui.pinAnswers = {true};
    // With the PIN accepted, the same deletion that was refused above is carried out.
    EXPECT_TRUE(run(r._deleteExpense(expense)).ok());
    EXPECT_TRUE(stored().expenses.empty());
}

}  // namespace
}  // namespace lumbrisk::testing

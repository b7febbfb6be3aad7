/*
 * Drives full saves and drafts-only writes through a dashboard controller and checks what reaches
 * the stored data when revisions agree or differ. A test seeds the store, makes a controller
 * without loads or with them done, commits, then compares the controller's snapshot and counters
 * with what is read back from the file. Conflicts come either from a write made past the
 * controller or from a second write started while a commit is still running. Seeding comes before
 * opening, because the controller's revision comes from its load.
 */
#include <gtest/gtest.h>

#include "dashboard/dashboard_controller_support.h"

namespace lumbrisk::testing {
namespace {

using Scope = BillingStoreLoadScope;

// Keeps the snapshot's order, so comparing the result checks the order of the bills as well as
// which ones exist.
std::vector<std::string> billIds(const BillingStoreSnapshot& snapshot) {
    std::vector<std::string> ids;
    for (const auto& bill : snapshot.bills) {
        ids.push_back(bill->id);
    }
    return ids;
}

// Moves the stored revision past the dashboard's, as another writer would.
void moveStoredRevision(BillingStoreService& storeService) {
    // The load supplies the current revision, without which the write below would itself be
    // refused. The same drafts go back with no logs, so only the revision moves, by one.
    const BillingStoreSnapshot now = run(storeService.load(Scope::essential));
    run(storeService.saveDraftsAndKotLogs(now.drafts, now.persistenceRevision, {}));
}

TEST(MergePendingHistoryTest, LocalRecordsComeFirstAndStandForStoredOnesWithTheirId) {
    const Timestamp at = Timestamp::local(2026, 3, 9, 10, 0);
    const RecordList<BillingBill> stored = {savedBill("b2", 2, at), savedBill("b1", 1, at)};
    EXPECT_EQ(BillingDashboardController::_mergePendingHistory<BillingBill>({}, stored), stored);
    // Same id as a stored bill but number 7, which tells the two b1 records apart.
    const auto replaced = savedBill("b1", 7, at);
    const auto added = savedBill("b3", 3, at);
    const auto merged =
        BillingDashboardController::_mergePendingHistory<BillingBill>({added, replaced}, stored);
    // Two local and two stored records share one id, so 2 + 2 - 1 = 3 remain.
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0], added);
    EXPECT_EQ(merged[1], replaced);
    EXPECT_EQ(merged[2], stored[0]);
}

TEST_F(DashboardControllerTest, ASaleBeforeTheHistoryLoadedMergesWithTheStoredHistory) {
    const Timestamp at = Timestamp::local(2026, 3, 9, 10, 0);
    BillingStoreSnapshot initial;
    initial.bills = {savedBill("b2", 2, at), savedBill("b1", 1, at)};
    initial.nextBillNumber = 9;  // ahead of the bills, as after a deleted bill
    seed(initial);

    // The dashboard holds the essential store only.
    BillingDashboardController& c = make();
    // An essential load leaves hasFullHistory false, which is what makes the save merge with the
    // stored bills.
    BillingStoreSnapshot local = run(storeService.load(Scope::essential));
    ASSERT_FALSE(local.hasFullHistory);
    local.bills = {savedBill("b3", 3, Timestamp::local(2026, 3, 10, 14, 5))};
    local.nextBillNumber = 2;  // behind the stored counter
    run(c._saveBillingStore(local));

    const BillingStoreSnapshot after = stored();
    EXPECT_EQ(billIds(after), (std::vector<std::string>{"b3", "b2", "b1"}));
    // The higher counter wins: 2 from the local snapshot against 9 in the store stays 9.
    EXPECT_EQ(after.nextBillNumber, 9);
    // Merging needed the stored history, so the commit leaves the dashboard with its history
    // loaded.
    EXPECT_TRUE(c.historyLoaded());
    EXPECT_EQ(c.localStoreRevision(), 1);
    EXPECT_EQ(c.storeSnapshot().persistenceRevision, after.persistenceRevision);
    EXPECT_EQ(c.persistenceQueue().generation(), 1);
}

TEST_F(DashboardControllerTest, ACommitOnAStaleRevisionIsRefusedAndWritesNothing) {
    const Timestamp at = Timestamp::local(2026, 3, 9, 10, 0);
    BillingStoreSnapshot initial;
    initial.bills = {savedBill("b1", 1, at)};
    seed(initial);

    // Before the history: the merge notices the moved revision.
    BillingDashboardController& early = make();
    BillingStoreSnapshot local = run(storeService.load(Scope::essential));
    // This must follow the load: local keeps the old revision while the store is one ahead.
    moveStoredRevision(storeService);
    local.bills = {savedBill("b2", 2, at)};
    EXPECT_THROW(run(early._safeSnapshotForSave(local)), BillingStoreConflictException);

    // With the history: the store itself refuses.
    BillingDashboardController& c = open();
    // open() has replaced the first dashboard, so `early` refers to a destroyed controller from
    // here on. The revision is read before the move and is therefore the one the new controller
    // holds.
    const std::int64_t revision = stored().persistenceRevision;
    moveStoredRevision(storeService);
    BillingStoreSnapshot sale = c.storeSnapshot();
    sale.bills.insert(sale.bills.begin(), savedBill("b2", 2, at));
    EXPECT_THROW(run(c._saveBillingStore(sale)), BillingStoreConflictException);
    const BillingStoreSnapshot after = stored();
    // The single step comes from moveStoredRevision; the refused sale adds none.
    EXPECT_EQ(after.persistenceRevision, revision + 1);
    EXPECT_EQ(billIds(after), (std::vector<std::string>{"b1"}));
    // A refused commit leaves the controller's snapshot and both of its counters as they were.
    EXPECT_EQ(c.storeSnapshot().persistenceRevision, revision);
    EXPECT_EQ(c.localStoreRevision(), 0);
    EXPECT_EQ(c.persistenceQueue().generation(), 0);
}

TEST_F(DashboardControllerTest, ADraftsWriteQueuedBehindAFullCommitIsRefused) {
    BillingStoreSnapshot initial;
    initial.drafts = {storedDraft(1, {billLine("Tea", 2)}), storedDraft(2, {billLine("Bun", 1)})};
    seed(initial);
    BillingDashboardController& c = open();

    // The sale of slot 1 removes its draft; slot 2 is cleared meanwhile.
    BillingStoreSnapshot sale = c.storeSnapshot();
    sale.drafts = {sale.drafts[1]};
    sale.bills = {savedBill("sale", 1, Timestamp::local(2026, 3, 10, 14, 5))};
    // The task runs as soon as it is called, so this commit is already under way when the slot is
    // cleared.
    auto saving = c._saveBillingStore(sale);
    // The conflict is caught inside and shown as an overlay; run() would throw here otherwise.
    run(c._clearDraftSlot(2));
    run(std::move(saving));

    EXPECT_EQ(ui.overlays.back(), BillingStoreConflictException::kText);
    const BillingStoreSnapshot after = stored();
    // The store holds what the sale wrote: its bill, and slot 2 still filled because the clearing
    // was refused.
    ASSERT_EQ(after.drafts.size(), 1u);
    EXPECT_EQ(after.drafts[0]->slotNumber, 2);
    EXPECT_EQ(after.bills.size(), 1u);
    // The cleared slot stays cleared on screen; the next drafts write carries it.
    EXPECT_FALSE(c.drafts().contains(2));
}

TEST_F(DashboardControllerTest, PersistDraftsCalledBehindACommitFailsWithTheConflict) {
    BillingDashboardController& c = open();
    run(c._addItemToSelectedSlot(billLine("Tea", 1), "manual"));
    BillingStoreSnapshot sale = c.storeSnapshot();
    sale.drafts.clear();
    auto saving = c._saveBillingStore(sale);
    auto writing = c._persistDrafts();
    // Called directly, _persistDrafts passes the conflict to its caller, so both outcomes are
    // collected instead of letting the first error end the test.
    const BothOutcome outcome = runBoth(std::move(saving), std::move(writing));
    EXPECT_FALSE(outcome.first);
    ASSERT_TRUE(outcome.second);
    EXPECT_THROW(std::rethrow_exception(outcome.second), BillingStoreConflictException);
    // The refused write did not bring the Tea draft back after the sale had removed it.
    EXPECT_TRUE(stored().drafts.empty());
}

TEST_F(DashboardControllerTest, ADraftsWriteOnAStaleRevisionIsRefusedAndShown) {
    BillingStoreSnapshot initial;
    initial.drafts = {storedDraft(1, {billLine("Tea", 2)})};
    seed(initial);
    BillingDashboardController& c = open();
    const std::int64_t revision = c.storeSnapshot().persistenceRevision;
    // Another dashboard wrote: the drafts write itself is refused by the store.
    moveStoredRevision(storeService);
    // Emptied so that the comparison below sees only messages from the clearing.
    ui.overlays.clear();
    run(c._clearDraftSlot(1));
    EXPECT_EQ(ui.overlays, (std::vector<std::string>{BillingStoreConflictException::kText}));
    EXPECT_EQ(c.storeSnapshot().persistenceRevision, revision);
    EXPECT_EQ(c.localStoreRevision(), 0);
}

TEST_F(DashboardControllerTest, AFullCommitInstallsSnapshotIndexAndStartsTheBackup) {
    BillingDashboardController& c = open();
    // Opening may already have counted a backup, so the test looks for one more than this value.
    const int backups = store.backups;
    BillingStoreSnapshot sale = c.storeSnapshot();
    sale.bills = {savedBill("sale", 1, Timestamp::local(2026, 3, 10, 14, 5))};
    run(c._saveBillingStore(sale));
    EXPECT_EQ(c.storeSnapshot().bills.size(), 1u);
    EXPECT_EQ(c.index().topSoldProducts().size(), 0u);
    EXPECT_EQ(c.localStoreRevision(), 1);
    // The save does not wait for the backup, so its start is polled for.
    EXPECT_TRUE(spinUntil([&] { return store.backups == backups + 1; }, std::chrono::seconds(30)));
}

TEST_F(DashboardControllerTest, TheWriteOfAClosedDashboardStandsWithNothingInstalled) {
    BillingDashboardController& c = open();
    BillingStoreSnapshot sale = c.storeSnapshot();
    sale.bills = {savedBill("sale", 1, Timestamp::local(2026, 3, 10, 14, 5))};
    const int backups = store.backups;
    auto saving = c._saveBillingStore(sale);
    // Destroys the controller in mid-commit. `c` must not be used after this, which is why the
    // checks go to the store and the port.
    dashboard.reset();
    run(std::move(saving));
    EXPECT_EQ(stored().bills.size(), 1u);
    // Gives a backup the chance to start; without this turn of the loop the equal count would
    // prove nothing.
    spinEventLoop();
    EXPECT_EQ(store.backups, backups);
}

}  // namespace
}  // namespace lumbrisk::testing

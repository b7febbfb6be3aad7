/*
 * Drives a billing dashboard controller through loading its store, on a test store whose hooks and
 * failure switches choose what happens during a load. A load comes in two steps: the essential
 * store (products, open drafts) is installed first, then the history brings in the saved bills.
 * Most tests seed the store, build a controller, run its coroutines to their end with `run`, and
 * compare the controller's snapshot and drafts with what the store holds. The rest cover what
 * surrounds a load: failure messages, the choice of the active billing date and the date picker.
 * Seeding and settings come before the controller is opened, because the load reads them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "dashboard/core/dashboard_formats.h"

#include "dashboard/dashboard_controller_support.h"
#include "store/held_reads.h"

namespace lumbrisk::testing {
namespace {

using Scope = BillingStoreLoadScope;

// Joins a line's changes in their order as "source amount", for example "quick 2, manual 1". The
// expected texts rely on the amount being an integer: `std::to_string` of a floating value would
// print decimals.
std::string historyOf(const BillItem& line) {
    std::string text;
    for (const auto& change : line.quantityChanges()) {
        text += (text.empty() ? "" : ", ") + change.source + " " + std::to_string(change.amount);
    }
    return text;
}

// Four stored drafts for slots 2, 3, 1 and 3 become two. Slot 2 has no lines and is dropped; the
// second draft of slot 3 replaces the first but keeps its place, so the keys are 3, 1 and not 1,
// 3.
TEST(DraftsFromStoreTest, SkipsEmptyDraftsAndTheLaterDraftOfASlotWins) {
    BillingStoreSnapshot snapshot;
    snapshot.drafts = {storedDraft(2, {}), storedDraft(3, {billLine("Tea", 2)}),
                       storedDraft(1, {billLine("Bun", 1)}),
                       storedDraft(3, {billLine("Coffee", 5)})};
    const BillDrafts drafts = BillingDashboardController::_draftsFromStore(snapshot);
    // Has to stop the test on a mismatch, since the next line dereferences what `find` returns for
    // slot 3.
    ASSERT_EQ(drafts.keys(), (std::vector<std::int64_t>{3, 1}));
    const BillDraft& three = *drafts.find(3);
    ASSERT_EQ(three.items().size(), 1u);
    EXPECT_EQ(three.items()[0]->productName(), "Coffee");
    EXPECT_EQ(three.items()[0]->quantity(), 5);
    EXPECT_FALSE(drafts.contains(2));
}

// A history is kept only if it adds up to the line's quantity; otherwise one "manual" change for
// the whole quantity takes its place. A stored quantity of 0 comes back as 1.
TEST_F(DashboardControllerTest, RestoredLinesHaveTheirQuantityHistoriesNormalised) {
    BillingDraft draft;
    draft.slotNumber = 4;
    // Starts from a complete stored item and then overwrites quantity and history separately, so
    // that the two can disagree, which a line built by `billLine` would not offer.
    const auto stored = [](std::string name, double quantity,
                           std::vector<BillingQuantityChange> changes) {
        BillingBillItem item = billLine(name, 1)->toStoredItem();
        item.quantity = quantity;
        item.quantityChanges = std::move(changes);
        return item;
    };
    draft.items = {
        stored("Short", 4, {{1, "quick"}, {2, "manual"}}),  // adds up to 3, not 4
        stored("Zero", 0, {}),
        stored("Kept", 3, {{2, "quick"}, {0, "step"}, {1, ""}}),
    };
    BillingStoreSnapshot seedSnapshot;
    seedSnapshot.drafts = {shared(draft)};
    seed(seedSnapshot);

    BillingDashboardController& c = open();
    const BillDraft* restored = c.drafts().find(4);
    ASSERT_NE(restored, nullptr);
    ASSERT_EQ(restored->items().size(), 3u);
    EXPECT_EQ(historyOf(*restored->items()[0]), "manual 4");
    EXPECT_EQ(restored->items()[1]->quantity(), 1);
    EXPECT_EQ(historyOf(*restored->items()[1]), "manual 1");
    // 2 + 0 + 1 equals the quantity 3, so the history stays, but tidied: the change of 0 is
    // dropped and the empty source reads "manual".
    EXPECT_EQ(historyOf(*restored->items()[2]), "quick 2, manual 1");
}

TEST_F(DashboardControllerTest, EssentialLoadInstallsThenTheHistoryFollows) {
    BillingStoreSnapshot initial;
    initial.bills = {savedBill("b1", 1, Timestamp::local(2026, 3, 9, 10, 0))};
    initial.nextBillNumber = 2;
    initial.drafts = {storedDraft(1, {billLine("Tea", 2)})};
    seed(initial);

    BillingDashboardController& c = make();
    c._loadSlotSettings();
    // Returns once the essential store is installed, without waiting for the history, which is why
    // the state between the two steps can be checked here.
    run(c._loadBillingStore());
    // Installed from the essential store; the history load is under way.
    EXPECT_FALSE(c.storeSnapshot().hasFullHistory);
    // The saved bill is in the store already; it reaches the snapshot only with the history.
    EXPECT_TRUE(c.storeSnapshot().bills.empty());
    EXPECT_TRUE(c.historyLoading());
    EXPECT_EQ(c.drafts().size(), 1u);
    waitForHistory();
    EXPECT_TRUE(c.historyLoaded());
    EXPECT_EQ(c.storeSnapshot().bills.size(), 1u);
    EXPECT_EQ(c.drafts().size(), 1u);
    // The two steps together make one backup, not one each.
    EXPECT_EQ(store.backups, 1);
}

// The products go ahead of the rest of the load (the day, the index), so
// the counter can prepare its lookups meanwhile: handed on before the store
// is in, as the very list the store then installs, and let go after.
TEST_F(DashboardControllerTest, TheProductsGoAheadOfTheRestOfTheLoad) {
    BillingStoreSnapshot initial;
    for (const char* name : {"Tea", "Salt"}) {
        BillingProduct product;
        product.id = name;
        product.name = name;
        initial.products.push_back(shared(std::move(product)));
    }
    seed(initial);
    BillingDashboardController& c = make();
    c._loadSlotSettings();
    // Optional, so that a signal that never came can be told from one that came with an empty
    // list.
    std::optional<RecordList<BillingProduct>> ahead;
    // Starts as true so that only the handler, running before the store is in, can turn it false.
    bool loadedThen = true;
    // Connected before the load runs, because the signal is sent in the middle of it.
    QObject::connect(&c, &BillingDashboardController::loadingProductsRead, [&] {
        ahead = c.loadingProducts();
        loadedThen = c.storeLoaded();
    });
    run(c._loadBillingStore());
    ASSERT_TRUE(ahead.has_value());
    EXPECT_FALSE(loadedThen);
    EXPECT_EQ(ahead->size(), 2u);
    // Compares storage and not contents: an equal copy would fail here, as anything prepared from
    // the early list must still belong to the installed one.
    EXPECT_TRUE(c.storeSnapshot().products.sharesStorageWith(*ahead));
    EXPECT_TRUE(c.loadingProducts().empty());
}

// A load that fails after its products went ahead (here the day's date
// cannot be written) installs nothing and lets them go; "Retry load" reads
// them again.
TEST_F(DashboardControllerTest, ALoadFailingAfterItsProductsWentAheadInstallsNothing) {
    BillingStoreSnapshot initial;
    BillingProduct tea;
    tea.id = "tea";
    tea.name = "Tea";
    initial.products.push_back(shared(std::move(tea)));
    seed(initial);
    BillingDashboardController& c = make();
    c._loadSlotSettings();
    int readAhead = 0;
    QObject::connect(&c, &BillingDashboardController::loadingProductsRead, [&] { ++readAhead; });
    // A folder where the settings file should be: every write fails.
    std::filesystem::remove_all(folder() / "settings");
    // Creates a directory named settings.json, so opening that path as a file for writing fails.
    std::filesystem::create_directories(folder() / "settings" / "settings.json");
    run(c._loadBillingStore());
    // One signal shows that the load got past its products before it failed; without it the test
    // would only cover an earlier failure.
    EXPECT_EQ(readAhead, 1);
    EXPECT_EQ(c.storeLoadError(),
              "Billing data could not be loaded safely. Do not continue billing until the data is "
              "checked.");
    EXPECT_FALSE(c.storeLoaded());
    EXPECT_TRUE(c.loadingProducts().empty());
    EXPECT_TRUE(c.storeSnapshot().products.empty());

    // Takes the blocking directory away and leaves an empty settings folder, so the retry on the
    // same controller can write the date.
    std::filesystem::remove_all(folder() / "settings");
    std::filesystem::create_directories(folder() / "settings");
    run(c._loadBillingStore());
    waitForHistory();
    EXPECT_EQ(readAhead, 2);
    EXPECT_FALSE(c.storeLoadError());
    EXPECT_TRUE(c.storeLoaded());
    EXPECT_EQ(c.storeSnapshot().products.size(), 1u);
    EXPECT_TRUE(c.loadingProducts().empty());
}

TEST_F(DashboardControllerTest, AnUnreadableStoreFillsTheFailurePage) {
    store.failEssentialLoad = true;
    store.backupPath = "/backups/auto.json";
    BillingDashboardController& c = make();
    run(c._loadBillingStore());
    EXPECT_EQ(c.storeLoadError(),
              "Billing database could not be read safely. Restore from the latest backup before "
              "continuing.");
    // The path is optional and is dereferenced on the next line, so the test must stop if it is
    // absent.
    ASSERT_TRUE(c.storeLoadDatabasePath());
    EXPECT_NE(c.storeLoadDatabasePath()->find("lumbrisk_billing.db"), std::string::npos);
    EXPECT_EQ(c.storeLoadBackupPath(), "/backups/auto.json");
    EXPECT_FALSE(c.storeLoadKeptPath());
    // Still revision 0: the failed load installed no snapshot.
    EXPECT_EQ(c.storeSnapshot().persistenceRevision, 0);

    // A journal kept aside by the load is named with it.
    store.essentialLoadKept = "/data/lumbrisk_billing.db.unreadable-2026-03-05T14-07-09.045-wal";
    run(c._loadBillingStore());
    EXPECT_EQ(c.storeLoadKeptPath(),
              "/data/lumbrisk_billing.db.unreadable-2026-03-05T14-07-09.045-wal");
    // Cleared so that the loads below run without a kept journal.
    store.essentialLoadKept.reset();

    // A file this user may not write is named as such, not sent to a restore;
    // the page still stops billing.
    const std::pair<BillingStoreLoadException::Cause, const char*> causes[] = {
        {BillingStoreLoadException::Cause::folderNotWritable,
         "Billing database folder cannot be written: this user may not change it, or the disk is "
         "read-only. The database file was not changed. Allow writing to the folder, then press "
         "Retry load."},
        {BillingStoreLoadException::Cause::fileNotWritable,
         "Billing database file cannot be written: this user may not change it, or the disk is "
         "read-only. The file was not changed. Allow writing to it, then press Retry load."},
    };
    // All failures run on one controller, so each message must replace the one left by the load
    // before it.
    for (const auto& [cause, text] : causes) {
        store.essentialLoadCause = cause;
        run(c._loadBillingStore());
        EXPECT_EQ(c.storeLoadError(), text);
        EXPECT_TRUE(c.storeLoadDatabasePath());
        EXPECT_FALSE(c.storeLoaded());
    }

    // "Retry load" after the store is readable again.
    store.failEssentialLoad = false;
    run(c._loadBillingStore());
    waitForHistory();
    // A successful retry has to clear the error and the path together, or the failure page would
    // keep old details.
    EXPECT_FALSE(c.storeLoadError());
    EXPECT_FALSE(c.storeLoadDatabasePath());
    EXPECT_TRUE(c.historyLoaded());
}

TEST_F(DashboardControllerTest, AHistoryLoadOvertakenByACommitIsDiscardedAndRunsAgain) {
    BillingStoreSnapshot initial;
    initial.bills = {savedBill("b1", 1, Timestamp::local(2026, 3, 9, 10, 0))};
    seed(initial);
    BillingDashboardController& c = open();
    // Opening has already loaded the history, so the test counts from here instead of from zero.
    const int loadsBefore = store.fullLoads;

    // A line is committed while the history load has read the store but not
    // yet answered: its snapshot predates the line.
    store.afterFullLoad = [&c]() -> QCoro::Task<void> {
        auto adding = c._addItemToSelectedSlot(billLine("Tea", 1), "manual");
        co_await adding;
    };
    run(c._warmLoadBillingHistory());
    // One load that the commit overtook and one that ran again. Installing the first would have
    // put a snapshot without the new line over the newer state.
    EXPECT_EQ(store.fullLoads - loadsBefore, 2);
    EXPECT_TRUE(c.historyLoaded());
    EXPECT_FALSE(c.historyReloadPending());
    EXPECT_EQ(c.storeSnapshot().drafts.size(), 1u);
    EXPECT_EQ(c.storeSnapshot().bills.size(), 1u);
    // The snapshot in memory and the store must agree on the revision after the second load.
    EXPECT_EQ(c.storeSnapshot().persistenceRevision, stored().persistenceRevision);
    ASSERT_NE(c.drafts().find(1), nullptr);
}

// A line scanned while the history is still being read is written and shown
// at once: the read holds up no write. The history that read before the
// line is read again, so it comes in with the line.
TEST_F(DashboardControllerTest, ALineIsWrittenAndShownWhileTheHistoryIsStillRead) {
    BillingStoreSnapshot initial;
    initial.bills = {savedBill("b1", 1, Timestamp::local(2026, 3, 9, 10, 0))};
    initial.nextBillNumber = 2;
    const BillingStoreSnapshot seeded = seed(initial);
    // Set up before the load starts, so the history's reads are caught. The essential load still
    // completes, as the checks after it need.
    HeldReads held(storeService);
    BillingDashboardController& c = make();
    c._loadSlotSettings();
    run(c._loadBillingStore());
    ASSERT_TRUE(c.historyLoading());

    bool added = false;
    // The lambda has a name because its coroutine reaches the captures through the lambda object,
    // which must therefore outlive the task.
    auto addBody = [&]() -> QCoro::Task<void> {
        auto adding = c._addItemToSelectedSlot(billLine("Tea", 2), "manual");
        co_await adding;
        added = true;
    };
    // A QCoro task starts running when it is called, so the line is already being added while the
    // loop below spins.
    auto adding = addBody();
    // The time limit turns a write that waits for the held history into a failed test instead of
    // one that hangs.
    ASSERT_TRUE(spinUntil([&] { return added; }, std::chrono::seconds(30)))
        << "the line waited for the history";
    EXPECT_TRUE(c.historyLoading());
    EXPECT_FALSE(c.historyLoaded());
    const BillDraft* shown = c.drafts().find(1);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->items().size(), 1u);
    EXPECT_EQ(shown->items()[0]->quantity(), 2);
    // Exactly one commit on top of the seeded revision: the line itself.
    EXPECT_EQ(c.storeSnapshot().persistenceRevision, seeded.persistenceRevision + 1);
    run(std::move(adding));

    // Must come before the wait below, since the history cannot finish while its reads are held.
    held.release();
    waitForHistory();
    EXPECT_TRUE(c.historyLoaded());
    EXPECT_EQ(c.storeSnapshot().bills.size(), 1u);
    ASSERT_EQ(c.storeSnapshot().drafts.size(), 1u);
    // One item, so the history read again neither lost the line nor added it a second time.
    EXPECT_EQ(c.storeSnapshot().drafts[0]->items.size(), 1u);
    EXPECT_EQ(stored().drafts.size(), 1u);
}

// A history section chosen before the first load answers brings the whole
// history in; the first load's later answer keeps it.
TEST_F(DashboardControllerTest, AHistoryLoadedBeforeTheFirstLoadAnswersIsKept) {
    BillingStoreSnapshot initial;
    initial.bills = {savedBill("b1", 1, Timestamp::local(2026, 3, 9, 10, 0))};
    seed(initial);
    BillingDashboardController& c = make();
    c._loadSlotSettings();
    // Runs a whole history load inside the first load, before that one has its answer.
    store.afterEssentialLoad = [&c]() -> QCoro::Task<void> {
        auto loading = c._warmLoadBillingHistory();
        co_await loading;
    };
    run(c._loadBillingStore());
    waitForHistory();
    EXPECT_TRUE(c.historyLoaded());
    // Stays at one: the first load finds the history already in and does not start another.
    EXPECT_EQ(store.fullLoads, 1);
    EXPECT_EQ(c.storeSnapshot().bills.size(), 1u);
}

// The history reads the first load's lists again: one found unchanged stays
// the list in hand (so the Billing page keeps its catalogue), a changed one
// is taken.
TEST_F(DashboardControllerTest, TheHistoryKeepsTheListsItFindsUnchanged) {
    BillingStoreSnapshot initial;
    const auto item = [](std::string name, double counter) {
        BillingProduct p;
        // Has to come before the next line, which moves `name` away.
        p.id = "p-" + name;
        p.name = std::move(name);
        p.counterStock = counter;
        return shared(std::move(p));
    };
    initial.products = {item("Tea", 5), item("Coffee", 2)};
    initial.bills = {savedBill("b1", 1, Timestamp::local(2026, 3, 9, 10, 0))};
    seed(initial);
    BillingDashboardController& c = make();
    c._loadSlotSettings();
    RecordList<BillingProduct> essential;
    store.afterFullLoad = [&]() -> QCoro::Task<void> {
        // Taken before the history's answer is installed, so this is the list from the essential
        // load.
        essential = c.storeSnapshot().products;
        co_return;
    };
    run(c._loadBillingStore());
    waitForHistory();
    ASSERT_TRUE(c.historyLoaded());
    ASSERT_EQ(essential.size(), 2u);
    EXPECT_TRUE(c.storeSnapshot().products.sharesStorageWith(essential));
    EXPECT_EQ(c.storeSnapshot().bills.size(), 1u);

    BillingStoreSnapshot changed = stored();
    // A copy, so that lowering the stock from 5 to 4 leaves the record in the controller's hands
    // untouched.
    BillingProduct tea = *std::as_const(changed.products)[0];
    tea.counterStock -= 1;
    changed.products = {shared(tea), std::as_const(changed.products)[1]};
    // Saved through the service and not the controller, so the controller learns of the change
    // only by loading again.
    run(storeService.save(changed));
    run(c._warmLoadBillingHistory());
    EXPECT_FALSE(c.storeSnapshot().products.sharesStorageWith(essential));
    EXPECT_EQ(std::as_const(c.storeSnapshot().products)[0]->counterStock, tea.counterStock);
}

TEST_F(DashboardControllerTest, RequestsDuringAHistoryLoadCollapseIntoOneMoreLoad) {
    BillingDashboardController& c = open();
    const int loadsBefore = store.fullLoads;
    store.afterFullLoad = [&c]() -> QCoro::Task<void> {
        // Both return at once: a load is running.
        auto first = c._warmLoadBillingHistory();
        co_await first;
        auto second = c._warmLoadBillingHistory();
        co_await second;
    };
    run(c._warmLoadBillingHistory());
    // The running load and one more for both requests; a load for each request would give 3.
    EXPECT_EQ(store.fullLoads - loadsBefore, 2);
    EXPECT_FALSE(c.historyLoading());
}

TEST_F(DashboardControllerTest, BusinessDateOnOpening) {
    const Timestamp today = Timestamp::local(2026, 3, 10);
    const Timestamp old = Timestamp::local(2026, 3, 7);
    // One row per rule. In the first opening of a run a stored date survives only if it can be
    // read and a bill is busy; otherwise today is taken and written. Later openings keep the
    // stored date, and with none stored use today without writing it. An `expectedSetting` of
    // nullopt means the key must still be absent.
    const struct {
        const char* name;
        bool resolvedBefore;
        std::optional<std::string> storedKey;
        bool busyDraft;
        Timestamp expected;
        std::optional<std::string> expectedSetting;
    } cases[] = {
        {"first opening drops an old date", false, "2026-03-07", false, today, "2026-03-10"},
        {"first opening keeps it for busy bills", false, "2026-03-07", true, old, "2026-03-07"},
        {"first opening without a stored date", false, std::nullopt, true, today, "2026-03-10"},
        {"a later opening keeps what is stored", true, "2026-03-07", false, old, "2026-03-07"},
        {"a later opening writes nothing", true, std::nullopt, false, today, std::nullopt},
        {"an unreadable date counts as absent", false, "soon", false, today, "2026-03-10"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Set for every case, because resolving the date turns the flag on and would carry over
        // into the next one.
        runState.billingDateResolvedThisRun = test.resolvedBefore;
        // Removes what the case before wrote, so that a row without a stored key really starts
        // without one.
        settingsStore().remove("billingActiveDate");
        if (test.storedKey) {
            settingsStore().setString("billingActiveDate", *test.storedKey);
        }
        BillingDraft busy;
        busy.slotNumber = 1;
        if (test.busyDraft) {
            busy.items = {billLine("Tea", 1)->toStoredItem()};
        }
        BillingStoreSnapshot snapshot;
        // When the case is not busy this draft has no lines, and `_draftsFromStore` drops it, so
        // the date is resolved with no drafts at all.
        snapshot.drafts = {shared(busy)};
        const BillDrafts drafts = BillingDashboardController::_draftsFromStore(snapshot);
        BillingDashboardController& c = make();
        const Timestamp resolved = run(c._resolveActiveBillingDate(drafts));
        EXPECT_EQ(resolved, test.expected);
        EXPECT_EQ(settingsStore().getString("billingActiveDate"), test.expectedSetting);
        EXPECT_TRUE(runState.billingDateResolvedThisRun);
    }
}

TEST_F(DashboardControllerTest, PastDateWarningRecordTimesAndTheMidnightTimer) {
    settingsStore().setString("billingActiveDate", "2026-03-07");
    // Marks the date as resolved, so opening keeps 7 March; as a first opening without busy bills
    // it would move to today.
    runState.billingDateResolvedThisRun = true;
    BillingDashboardController& c = open();
    EXPECT_EQ(c.activeBillingDate(), Timestamp::local(2026, 3, 7));
    // The day comes from the active billing date and the time of day from the clock.
    EXPECT_EQ(c._activeDateTimeNow(), Timestamp::local(2026, 3, 7, 14, 5, 30));
    const auto warning = c._pastBillingDateWarning();
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->first, "Older billing date active: 07 Mar 2026");
    EXPECT_EQ(warning->second,
              "Today is 10 Mar 2026. New entries will use the older date until you change it.");

    c._scheduleBillingDateBoundaryRefresh();
    const auto remaining = c.billingDateBoundaryRemainingMs();
    ASSERT_TRUE(remaining);
    // 14:05:30 to midnight.
    EXPECT_NEAR(static_cast<double>(*remaining), 35'670'000.0, 1000.0);
}

TEST_F(DashboardControllerTest, DatePickerRulesAndItsOutcome) {
    // Earlier than the first day the picker offers, so the initial day asked for below is raised
    // to 1 January 2024.
    settingsStore().setString("billingActiveDate", "2023-05-02");
    runState.billingDateResolvedThisRun = true;
    BillingDashboardController& c = open();

    // The answer carries a time of day, 17:45, to show that only its date is kept.
    ui.dates = {Timestamp::local(2026, 3, 8, 17, 45)};
    run(c._openBillingDatePicker());
    ASSERT_EQ(ui.dateRequests.size(), 1u);
    EXPECT_EQ(ui.dateRequests[0].first, Timestamp::local(2024, 1, 1));
    EXPECT_EQ(ui.dateRequests[0].initial, Timestamp::local(2024, 1, 1));
    EXPECT_EQ(ui.dateRequests[0].last, Timestamp::local(2026, 3, 10));
    EXPECT_EQ(ui.dateRequests[0].title, "Select billing date");
    EXPECT_EQ(c.activeBillingDate(), Timestamp::local(2026, 3, 8));
    EXPECT_EQ(settingsStore().getString("billingActiveDate"), "2026-03-08");
    EXPECT_EQ(ui.snacks.back(), "Billing date set to 08 Mar 2026.");

    // A pending transfer draft blocks the picker too.
    run(c._selectSlot(0));
    run(c._addItemToSelectedSlot(billLine("Rice", 2), "manual"));
    run(c._openBillingDatePicker());
    EXPECT_EQ(ui.snacks.back(), "Save all active bills before changing the billing date.");
    // Still the one request from before: the refusal comes before the picker is shown.
    EXPECT_EQ(ui.dateRequests.size(), 1u);
}

}  // namespace
}  // namespace lumbrisk::testing

/*
 * Runs the billing dashboard controller's slot, discount, merge, shift and settings operations and
 * compares what the controller shows with what the store and settings hold. Starting data goes in
 * through seed() and settingsStore() before open() builds the controller. Dialog answers are
 * queued in ui before the coroutine that will ask for them is run. ui.whileOpen acts while such a
 * dialog is waiting, which is how the tests change or destroy state under a suspended operation.
 * stored() reads the store again, so a failed or refused write shows up as a difference from the
 * controller's drafts.
 */
#include <gtest/gtest.h>
#include <array>
#include <functional>

#include "dashboard/core/staff_permissions.h"

#include "dashboard/dashboard_controller_support.h"

namespace lumbrisk::testing {
namespace {

// Keeps the order of the snapshot and does not sort, so comparing the result with a literal list
// checks the stored order as well as the slot numbers.
std::vector<std::int64_t> storedSlots(const BillingStoreSnapshot& snapshot) {
    std::vector<std::int64_t> numbers;
    for (const auto& draft : snapshot.drafts) {
        numbers.push_back(draft->slotNumber);
    }
    return numbers;
}

// The units taken off are the old quantity minus the new one, with a new quantity below zero
// counted as zero. They come out of the unprinted units first, and the remainder out of the
// printed ones. For 5 with 3 printed going to 2, three units go: the 2 unprinted ones, then 1
// printed, giving {1, 2, 2}.
TEST_F(DashboardControllerTest, KitchenCancelLogsTakeTheUnprintedPartFirst) {
    BillingDashboardController& c = open();
    const struct {
        const char* name;
        BillItemRef line;
        std::int64_t newQuantity;
        // An empty value means no log is built: the line has no kitchen KOT, or its quantity is
        // not going down.
        std::optional<std::array<std::int64_t, 3>> expected;  // generated, not generated, new
    } cases[] = {
        {"5 with 3 printed, down 3", billLine("Dal", 5, 10, "Kitchen", 3), 2, {{1, 2, 2}}},
        {"5 with 3 printed, down 1", billLine("Dal", 5, 10, "Kitchen", 3), 4, {{0, 1, 4}}},
        {"2 with 2 printed, removed", billLine("Dal", 2, 10, "Kitchen", 2), 0, {{2, 0, 0}}},
        {"below zero is removal", billLine("Dal", 2, 10, "Kitchen", 0), -4, {{0, 2, 0}}},
        {"capitals and spaces", billLine("Dal", 3, 10, " KITCHEN ", 0), 1, {{0, 2, 1}}},
        {"a bar line", billLine("Rum", 3, 10, "Bar", 3), 1, std::nullopt},
        {"no KOT", billLine("Bun", 3), 1, std::nullopt},
        {"an increase", billLine("Dal", 3, 10, "Kitchen", 0), 5, std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto log = c._buildKitchenKotCancelLog(*test.line, test.newQuantity);
        // This has to be an ASSERT: if only one side held a value, the code below would skip the
        // case or dereference an empty expected array.
        ASSERT_EQ(log.has_value(), test.expected.has_value());
        if (!log) {
            continue;
        }
        EXPECT_EQ(log->generatedQuantity, (*test.expected)[0]);
        EXPECT_EQ(log->notGeneratedQuantity, (*test.expected)[1]);
        EXPECT_EQ(log->newQuantity, (*test.expected)[2]);
        // Together the two parts account for the whole reduction. In the below-zero case they add
        // up to 2, the units that existed, not to the 6 that going from 2 to -4 would suggest.
        EXPECT_EQ(log->quantity, log->generatedQuantity + log->notGeneratedQuantity);
        EXPECT_EQ(log->previousQuantity, test.line->quantity());
        EXPECT_EQ(log->time, Timestamp::local(2026, 3, 10, 14, 5, 30));
        // No slot is passed in, so the log takes the selected one, which is slot 1 straight after
        // open().
        EXPECT_EQ(log->slotNumber, 1);
    }
}

// The reduced draft and its cancel log have to reach the store together, and the controller's own
// copy of the store and its log index have to follow without being reopened.
TEST_F(DashboardControllerTest, AReducedKitchenLineWritesItsLogWithTheDrafts) {
    BillingStoreSnapshot initial;
    initial.drafts = {storedDraft(2, {billLine("Dal", 5, 40, "Kitchen", 3), billLine("Bun", 1)})};
    seed(initial);
    BillingDashboardController& c = open();
    run(c._selectSlot(2));
    // The arguments are the line's index and a change in quantity, not a new quantity: 5 - 3
    // leaves 2. With 3 printed, 2 of the removed units are unprinted and 1 is printed.
    run(c._changeSelectedSlotItemQuantity(0, -3));

    const BillingStoreSnapshot after = stored();
    ASSERT_EQ(after.kotCancelLogs.size(), 1u);
    const BillingKotCancelLog& log = *after.kotCancelLogs[0];
    EXPECT_EQ(log.slotNumber, 2);
    EXPECT_EQ(log.productName, "Dal");
    EXPECT_EQ(log.previousQuantity, 5);
    EXPECT_EQ(log.newQuantity, 2);
    EXPECT_EQ(log.generatedQuantity, 1);
    EXPECT_EQ(log.notGeneratedQuantity, 2);
    EXPECT_EQ(after.drafts[0]->items[0].quantity, 2);
    EXPECT_EQ(c.drafts().find(2)->items()[0]->quantity(), 2);
    // Equal ids show that the controller holds the same log entry that was stored, not a second
    // one built for display.
    EXPECT_EQ(c.storeSnapshot().kotCancelLogs.front()->id, log.id);
    EXPECT_TRUE(c.index().hasLogsForDate(Timestamp::local(2026, 3, 10)));

    // Stepping the last unit of a line removes it; an emptied slot goes.
    run(c._changeSelectedSlotItemQuantity(1, -1));
    // Dal stood at 2 after the first reduction, so this takes its last units. Bun, at index 1, was
    // removed first, which left Dal's index unchanged. Bun has no KOT, so the two logs counted
    // below both come from Dal.
    run(c._changeSelectedSlotItemQuantity(0, -2));
    EXPECT_FALSE(c.drafts().contains(2));
    EXPECT_TRUE(stored().drafts.empty());
    EXPECT_EQ(stored().kotCancelLogs.size(), 2u);
}

// Adding a line writes first and shows it afterwards. A failed write therefore reaches the caller
// as an exception and leaves no half-made draft in the slot.
TEST_F(DashboardControllerTest, LinesShowOnlyAfterTheyAreStored) {
    BillingDashboardController& c = open();
    run(c._selectSlot(3));
    store.failDraftWrites = true;
    EXPECT_THROW(run(c._addItemToSelectedSlot(billLine("Tea", 2), "manual")), std::runtime_error);
    EXPECT_FALSE(c.drafts().contains(3));
    // The busy flag has to be released on failure too; left set, it would make the later adds in
    // this test fail as conflicts.
    EXPECT_FALSE(c.isMutatingDraft());

    store.failDraftWrites = false;
    run(c._addItemToSelectedSlot(billLine("Tea", 2), "manual"));
    // The same product joins the line already there although the source text differs, so 2 + 1
    // gives one line of 3.
    run(c._addItemToSelectedSlot(billLine("Tea", 1), "quick"));
    ASSERT_TRUE(c.drafts().contains(3));
    EXPECT_EQ(c.drafts().find(3)->items().size(), 1u);
    EXPECT_EQ(c.drafts().find(3)->items()[0]->quantity(), 3);
    EXPECT_EQ(storedSlots(stored()), (std::vector<std::int64_t>{3}));
    // The controller has to take over the revision of its own write, because a later save that
    // carries an old revision is refused as a conflict.
    EXPECT_EQ(c.storeSnapshot().persistenceRevision, stored().persistenceRevision);

    // A second add while one is being written fails at once.
    auto first = c._addItemToSelectedSlot(billLine("Bun", 1), "manual");
    // A QCoro task starts running when it is called, so the first add has already raised the flag
    // although nothing has awaited it yet.
    EXPECT_TRUE(c.isMutatingDraft());
    EXPECT_THROW(run(c._addItemToSelectedSlot(billLine("Jam", 1), "manual")),
                 BillingStoreConflictException);
    // Finishing the first add shows that the refused one did not disturb it: the slot holds Tea
    // and Bun, and Jam was not queued for later.
    run(std::move(first));
    EXPECT_EQ(c.drafts().find(3)->items().size(), 2u);
}

// The Billing page's entries land in the slot they were made for, whichever
// slot is selected by the time they are written.
TEST_F(DashboardControllerTest, LinesGoToTheSlotAskedForNotTheSelectedOne) {
    BillingStoreSnapshot initial;
    initial.drafts = {storedDraft(2, {billLine("Dal", 5, 40, "Kitchen", 3)})};
    seed(initial);
    BillingDashboardController& c = open();
    ASSERT_EQ(c.selectedSlot(), 1);
    // Slot 3 has no draft yet, so the add has to create one there, while the selected slot 1 must
    // stay without a draft.
    run(c._addItemToSlot(3, billLine("Tea", 2), "manual"));
    run(c._changeSlotItemQuantity(2, 0, -3));
    EXPECT_FALSE(c.drafts().contains(1));
    ASSERT_TRUE(c.drafts().contains(3));
    EXPECT_EQ(c.drafts().find(3)->items()[0]->productName(), "Tea");
    EXPECT_EQ(c.drafts().find(2)->items()[0]->quantity(), 2);
    const BillingStoreSnapshot after = stored();
    EXPECT_EQ(storedSlots(after), (std::vector<std::int64_t>{2, 3}));
    ASSERT_EQ(after.kotCancelLogs.size(), 1u);
    // The cancel log names the slot that was changed, not the selected slot 1.
    EXPECT_EQ(after.kotCancelLogs[0]->slotNumber, 2);
}

// The dialog suspends the edit, so the bill and the line have to be checked again once the answer
// arrives. The cases run in order on one controller, and the 100 percent saved first is the value
// that the refused edits must leave alone.
TEST_F(DashboardControllerTest, ItemDiscountChecksTheBillAfterTheDialog) {
    BillingStoreSnapshot initial;
    initial.drafts = {storedDraft(1, {billLine("Tea", 2, 25)}),
                      storedDraft(4, {billLine("Bun", 1)})};
    seed(initial);
    BillingDashboardController& c = open();

    ui.discounts = {ItemDiscountAnswer{"percent", 100}};
    run(c._editSelectedItemDiscount(0));
    ASSERT_EQ(ui.discountRequests.size(), 1u);
    // Two Tea at 25 make a gross of 50, which is also the highest amount the later cases may take
    // off.
    EXPECT_EQ(ui.discountRequests[0].gross, 50);
    EXPECT_EQ(c.drafts().find(1)->items()[0]->lineDiscountType(), "percent");
    EXPECT_EQ(stored().drafts[0]->items[0].lineDiscountValue, 100);

    // Another slot chosen while the dialog was open.
    const int writes = store.draftWrites;
    ui.discounts = {ItemDiscountAnswer{"amount", 5}};
    // The switch happens while the dialog waits. Slot 4 also has a line at index 0, so without a
    // second check the answer meant for Tea would be applied to Bun.
    ui.whileOpen = [&c] { run(c._selectSlot(4)); };
    run(c._editSelectedItemDiscount(0));
    EXPECT_EQ(ui.overlays.back(), "The bill changed. Please reopen the item discount.");
    EXPECT_EQ(store.draftWrites, writes);

    // More than the line's gross.
    run(c._selectSlot(1));
    // One hundredth above the gross of 50 is enough to be refused, which tests the limit closely.
    ui.discounts = {ItemDiscountAnswer{"amount", 50.01}};
    run(c._editSelectedItemDiscount(0));
    EXPECT_EQ(ui.overlays.back(),
              "Discount not saved. Your bill is unchanged. Please reopen the item and retry.");
    EXPECT_EQ(c.drafts().find(1)->items()[0]->lineDiscountValue(), 100);

    // "Remove discount" answers amount 0.
    ui.discounts = {ItemDiscountAnswer{"amount", 0}};
    run(c._editSelectedItemDiscount(0));
    // Removing the discount keeps a type and sets the value to 0. The earlier "percent" is
    // replaced by the type in the answer.
    EXPECT_EQ(c.drafts().find(1)->items()[0]->lineDiscountType(), "amount");
    EXPECT_EQ(c.drafts().find(1)->items()[0]->lineDiscountValue(), 0);
}

// A bill of Tea with Admin Control on: a discount above zero asks the PIN.
class BillDiscountTest : public DashboardControllerTest {
protected:
    // The admin switch, the PIN and the draft are all in place before open(), so the controller
    // starts with them.
    BillingDashboardController& openTeaBillWithAdminOn() {
        settingsStore().setBool("billingAdminEnabled", true);
        settingsStore().setString("billingAdminPin", "4321");
        BillingStoreSnapshot initial;
        initial.drafts = {storedDraft(1, {billLine("Tea", 2, 25)})};
        seed(initial);
        return open();
    }
};

TEST_F(BillDiscountTest, BillDiscountNeedsThePermissionOnlyAboveZero) {
    BillingDashboardController& c = openTeaBillWithAdminOn();
    run(c._updateSelectedSlotDiscount("amount", 0));
    EXPECT_TRUE(ui.pinRequests.empty());
    // A false answer stands for a PIN that was not accepted: the amount of 5 is dropped and the
    // bill keeps its 0. The request count of 1 also confirms that the call with 0 asked nothing.
    ui.pinAnswers = {false};
    run(c._updateSelectedSlotDiscount("amount", 5));
    EXPECT_EQ(ui.pinRequests.size(), 1u);
    EXPECT_EQ(c.drafts().find(1)->discountValue(), 0);
    ui.pinAnswers = {true};
    // The PIN is asked again for the next discount, and once it is accepted both the type and the
    // value are taken and stored.
    run(c._updateSelectedSlotDiscount("percent", 5));
    EXPECT_EQ(c.drafts().find(1)->discountType(), "percent");
    EXPECT_EQ(stored().drafts[0]->discountValue, 5);
}

// The discount field changed again while the PIN for its earlier value was
// asked (a scanned code's digit taken back as the PIN field refused the
// code): the later value stands, whatever the PIN's answer.
TEST_F(BillDiscountTest, ADiscountEditedWhileItsPinIsAskedKeepsTheLaterValue) {
    BillingDashboardController& c = openTeaBillWithAdminOn();
    ui.pinAnswers = {true};
    // Setting 0 needs no PIN, so this inner call runs to its end while the outer one still waits.
    // When the accepted PIN comes back, the outer call has to notice the newer edit and drop its
    // 9.
    ui.whileOpen = [&c] { run(c._updateSelectedSlotDiscount("amount", 0)); };
    run(c._updateSelectedSlotDiscount("amount", 9));
    EXPECT_EQ(c.drafts().find(1)->discountValue(), 0);
    EXPECT_EQ(stored().drafts[0]->discountValue, 0);
}

// Clearing a slot works the other way round from adding a line: the draft goes from memory first,
// and a failed write is reported in an overlay instead of being thrown.
TEST_F(DashboardControllerTest, AFailedDraftsWriteIsShownAndTheChangeStays) {
    BillingStoreSnapshot initial;
    initial.drafts = {storedDraft(1, {billLine("Tea", 2)}), storedDraft(2, {billLine("Bun", 1)})};
    seed(initial);
    BillingDashboardController& c = open();
    store.failDraftWrites = true;
    run(c._clearDraftSlot(2));
    EXPECT_FALSE(c.drafts().contains(2));
    EXPECT_EQ(ui.overlays, (std::vector<std::string>{"The disk is full."}));
    // The store still has both slots although the controller shows only slot 1, and this gap is
    // what the next write has to close.
    EXPECT_EQ(storedSlots(stored()), (std::vector<std::int64_t>{1, 2}));

    // The next drafts write carries it.
    store.failDraftWrites = false;
    // The discount was 0 already, yet this call still writes. The write carries the full list of
    // drafts, so the cleared slot 2 disappears from the store as well.
    run(c._updateSelectedSlotDiscount("amount", 0));
    EXPECT_EQ(storedSlots(stored()), (std::vector<std::int64_t>{1}));
}

// The last two storedDraft arguments are the discount and the tip. Each is set on one side only,
// so the merged bill must end with the source's discount of 10 and the target's own tip of 20.
TEST_F(DashboardControllerTest, MergeMovesLinesDiscountAndTipIntoTheTarget) {
    BillingStoreSnapshot initial;
    initial.drafts = {storedDraft(3, {billLine("Tea", 2), billLine("Bun", 1)}, 10, 0),
                      storedDraft(5, {billLine("Tea", 1)}, 0, 20)};
    seed(initial);
    BillingDashboardController& c = open();
    run(c._selectSlot(3));
    ui.targets = {5};
    ui.confirms = {true};
    run(c._mergeSelectedSlot());

    ASSERT_EQ(ui.targetRequests.size(), 1u);
    EXPECT_EQ(ui.targetRequests[0].title, "Merge Bill3 into");
    // Merging offers active bills alone as targets, while shifting also lets an empty slot be
    // chosen.
    EXPECT_TRUE(ui.targetRequests[0].onlyActiveTargets);
    EXPECT_EQ(ui.confirmRequests[0].title, "Confirm merge");
    EXPECT_EQ(ui.confirmRequests[0].text,
              "Merge Bill3 into Bill5? The selected slot will become empty.");
    EXPECT_EQ(ui.confirmRequests[0].confirmLabel, "Merge");
    EXPECT_FALSE(c.drafts().contains(3));
    const BillDraft& target = *c.drafts().find(5);
    EXPECT_EQ(target.items().size(), 2u);
    // Matching lines are added up, 1 Tea in the target and 2 from the source, and Bun moves over
    // as a second line.
    EXPECT_EQ(target.items()[0]->quantity(), 3);
    EXPECT_EQ(target.discountValue(), 10);
    EXPECT_EQ(target.waiterTip(), 20);
    EXPECT_EQ(c.selectedSlot(), 5);
    EXPECT_EQ(storedSlots(stored()), (std::vector<std::int64_t>{5}));

    // An empty source is refused before any dialog.
    run(c._selectSlot(3));
    run(c._mergeSelectedSlot());
    EXPECT_EQ(ui.snacks.back(), "Selected hold bill has no active bill.");
    // Still one request, from the first merge, so the refusal came before a target was asked for.
    EXPECT_EQ(ui.targetRequests.size(), 1u);
}

TEST_F(DashboardControllerTest, ShiftMovesToAnEmptySlotAndRefusesAnActiveOne) {
    // The preset also decides the slot wording: with "restaurant" the messages below speak of
    // tables, and slot 1 is called Table1.
    settingsStore().setString("billingBusinessPreset", "restaurant");
    BillingStoreSnapshot initial;
    initial.drafts = {storedDraft(1, {billLine("Tea", 2)}), storedDraft(2, {billLine("Bun", 1)})};
    seed(initial);
    BillingDashboardController& c = open();
    ui.targets = {2};
    run(c._shiftSelectedSlot());
    EXPECT_EQ(ui.snacks.back(), "Use Merge for an active target table.");
    EXPECT_EQ(ui.targetRequests[0].title, "Shift Table1");
    // Since the dialog may return an active slot, the controller has to refuse it after the
    // choice. The refused shift leaves slot 1 selected for the next one.
    EXPECT_FALSE(ui.targetRequests[0].onlyActiveTargets);

    // An empty draft in the target is replaced.
    c._draftFor(7);
    ui.targets = {7};
    run(c._shiftSelectedSlot());
    EXPECT_FALSE(c.drafts().contains(1));
    EXPECT_EQ(c.drafts().find(7)->items()[0]->productName(), "Tea");
    // The moved draft has to carry its new number, because drafts are stored by slot number and it
    // would otherwise be saved as slot 1 again.
    EXPECT_EQ(c.drafts().find(7)->slotNumber(), 7);
    EXPECT_EQ(c.selectedSlot(), 7);
    EXPECT_EQ(storedSlots(stored()), (std::vector<std::int64_t>{2, 7}));
}

TEST_F(DashboardControllerTest, SelectingTheTransferSlotAsksForItsPermission) {
    StaffPermissionMap permissions = StaffPermissions::_recommendedStaffPermissions();
    // Starting from the recommended permissions and denying a single one ties the PIN request
    // below to that permission.
    permissions.set("useGtc", false);
    settingsStore().setBool("billingAdminEnabled", true);
    settingsStore().setString("billingAdminPin", "4321");
    settingsStore().setString("billingStaffPermissions",
                              StaffPermissions::_encodeStaffPermissions(permissions));
    BillingDashboardController& c = open();
    ui.pinAnswers = {false};
    run(c._selectSlot(0));
    // A refused PIN leaves the previous selection in place. Slot 4 is then selected with no
    // further PIN answer queued.
    EXPECT_EQ(c.selectedSlot(), 1);
    EXPECT_EQ(ui.pinRequests[0].reason, "use Stock Transfer");
    run(c._selectSlot(4));
    EXPECT_EQ(c.selectedSlot(), 4);
}

TEST_F(DashboardControllerTest, RenamingToBlanksRemovesTheCustomName) {
    BillingDashboardController& c = open();
    ui.names = {std::string("  Window  ")};
    run(c._renameSlot(3));
    // The blanks around the name are trimmed before it is saved, so a name of blanks alone becomes
    // empty and counts as no name.
    EXPECT_EQ(c._slotLabel(3), "Window");
    EXPECT_EQ(ui.renameRequests[0].currentName, "Bill3");
    ui.names = {std::string("   ")};
    run(c._renameSlot(3));
    EXPECT_EQ(c._slotLabel(3), "Bill 3");
    // Slots 0 and -1 have fixed labels of their own and lie outside the numbered sections.
    EXPECT_EQ(c._slotLabel(0), "Stock Transfer");
    EXPECT_EQ(c._slotLabel(-1), "Purchase");
    // The entry has to leave the saved map altogether, not remain there with an empty name.
    EXPECT_EQ(
        SlotLayout::_decodeSlotNames(settingsStore().getString("billingSlotNames")).contains(3),
        false);
}

// The saved sections cover 12 + 8 = 20 slots, but a draft is stored in slot 27. The last section
// takes the missing 7 and grows to 15, so the restored bill stays reachable.
TEST_F(DashboardControllerTest, TheLayoutGrowsToCoverARestoredSlot) {
    settingsStore().setString("billingSlotSections",
                              R"([{"name":"Bill","count":12},{"name":"Room","count":8}])");
    settingsStore().setString("billingSlotNames", R"({"2":"Front"})");
    BillingStoreSnapshot initial;
    initial.drafts = {storedDraft(27, {billLine("Tea", 1)})};
    seed(initial);
    BillingDashboardController& c = open();
    EXPECT_EQ(c.slotCount(), 27);
    EXPECT_EQ(c.slotSections(), (std::vector<SlotSectionConfig>{{"Bill", 12}, {"Room", 15}}));
    EXPECT_EQ(c._slotLabel(2), "Front");
    // Numbers start again in each section: slot 21 is 21 - 12 = 9 in Room, and slot 27 is 15. The
    // custom name of slot 2 outlives the growth.
    EXPECT_EQ(c._slotLabel(21), "Room9");
    EXPECT_EQ(c._slotLabel(27), "Room15");
    // Written in the background, the sections last.
    const std::string grown = R"([{"name":"Bill","count":12},{"name":"Room","count":15}])";
    // Waiting for the sections is enough: they are written last, so the slot count can be read
    // below without another wait.
    EXPECT_TRUE(spinUntil([&] { return settingsStore().getString("billingSlotSections") == grown; },
                          std::chrono::seconds(5)));
    EXPECT_EQ(settingsStore().getInt("billingSlotCount"), 27);

    // Reducing below the open draft is refused.
    ui.slotSettings = {SlotSettingsAnswer{{{"Bill", 10}}, false}};
    run(c._openSlotSettings());
    EXPECT_EQ(ui.snacks.back(), "Finish or clear Bill 27 before reducing hold bills.");
    EXPECT_EQ(c.slotCount(), 27);

    // Applying a layout renames every slot after its section.
    ui.slotSettings = {SlotSettingsAnswer{{{"Hall", 30}}, true}};
    run(c._openSlotSettings());
    EXPECT_EQ(c.slotCount(), 30);
    EXPECT_TRUE(c.verticalSlots());
    // The custom name "Front" is gone as well, replaced by the section name and the position
    // within it.
    EXPECT_EQ(c._slotLabel(2), "Hall2");
    EXPECT_EQ(settingsStore().getInt("billingSlotCount"), 30);
    EXPECT_EQ(settingsStore().getBool("billingVerticalSlots"), true);
}

TEST_F(DashboardControllerTest, ThePresetChangesOnlyAfterItsLogIsCommitted) {
    BillingDashboardController& c = open();
    run(c._saveBusinessPreset("restaurant"));
    EXPECT_EQ(c.businessPreset(), "restaurant");
    EXPECT_EQ(settingsStore().getString("billingBusinessPreset"), "restaurant");
    const BillingStoreSnapshot after = stored();
    ASSERT_EQ(after.productLogs.size(), 1u);
    EXPECT_EQ(after.productLogs[0]->action, "preset_changed");
    EXPECT_EQ(after.productLogs[0]->productName, "Business preset");
    EXPECT_EQ(after.productLogs[0]->details, "Preset changed: General Retail -> Restaurant");
    EXPECT_EQ(after.productLogs[0]->time, Timestamp::local(2026, 3, 10, 14, 5, 30));

    // Choosing the same preset again writes nothing.
    const int saves = store.saves;
    run(c._saveBusinessPreset("restaurant"));
    // The number of saves is compared because a second log entry for an unchanged preset would be
    // a write too.
    EXPECT_EQ(store.saves, saves);

    // A refused commit leaves the preset and its setting as they were.
    const BillingStoreSnapshot now = stored();
    // Saving behind the controller's back raises the stored revision, so the revision the
    // controller still holds is out of date and its commit is refused.
    run(storeService.saveDraftsAndKotLogs(now.drafts, now.persistenceRevision, {}));
    EXPECT_THROW(run(c._saveBusinessPreset("liquor")), BillingStoreConflictException);
    EXPECT_EQ(c.businessPreset(), "restaurant");
    EXPECT_EQ(settingsStore().getString("billingBusinessPreset"), "restaurant");
}

// The setting is written before the change is logged: a refused write
// leaves no log entry telling of a change that did not happen.
TEST_F(DashboardControllerTest, ARefusedPresetSettingLogsNothing) {
    BillingDashboardController& c = open();
    const int saves = store.saves;
    // A folder that is not empty where the settings file is renamed to.
    const std::filesystem::path file = folder() / "settings" / "settings.json";
    // The file has to go first, since a directory cannot be created where a regular file stands.
    // The inner folder keeps the directory from being empty, so renaming a file onto it fails.
    std::filesystem::remove(file);
    std::filesystem::create_directories(file / "blocked");

    EXPECT_THROW(run(c._saveBusinessPreset("restaurant")), SettingsWriteError);
    EXPECT_EQ(c.businessPreset(), "general");
    // Tested as "not restaurant" because this setting was not written before, so there may be no
    // value at all to compare with.
    EXPECT_NE(settingsStore().getString("billingBusinessPreset"), "restaurant");
    EXPECT_EQ(store.saves, saves);
    EXPECT_TRUE(stored().productLogs.empty());
}

// Each case destroys the controller while its coroutine waits for a dialog. The resumed code must
// then return without touching the controller, the settings or the store, even though the dialog
// gives a usable answer.
TEST_F(DashboardControllerTest, AnAnswerAfterTheDashboardWentIsDropped) {
    BillingStoreSnapshot initial;
    initial.drafts = {storedDraft(1, {billLine("Tea", 2)}), storedDraft(2, {billLine("Bun", 1)})};
    seed(initial);
    const std::int64_t revision = stored().persistenceRevision;
    const struct {
        const char* name;
        std::function<QCoro::Task<void>(BillingDashboardController&)> start;
        std::function<void()> script;
    } cases[] = {
        {"merge", [](auto& c) { return c._mergeSelectedSlot(); }, [this] { ui.targets = {2}; }},
        {"shift", [](auto& c) { return c._shiftSelectedSlot(); }, [this] { ui.targets = {5}; }},
        {"rename", [](auto& c) { return c._renameSlot(1); },
         [this] { ui.names = {std::string("Front")}; }},
        {"item discount", [](auto& c) { return c._editSelectedItemDiscount(0); },
         [this] {
             ui.discounts = {ItemDiscountAnswer{"amount", 1}};
         }},
        {"billing date", [](auto& c) { return c._openBillingDatePicker(); },
         [this] { ui.dates = {Timestamp::local(2026, 3, 9)}; }},
        {"slot settings", [](auto& c) { return c._openSlotSettings(); },
         [this] {
             ui.slotSettings = {SlotSettingsAnswer{{{"Hall", 30}}, true}};
         }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // This case starts with no open bills, so the stored drafts are emptied here. The cases
        // before it need Tea in slot 1 and therefore have to stay ahead of it in the list.
        if (std::string(test.name) == "billing date") {
            run(storeService.saveDraftsAndKotLogs({}, stored().persistenceRevision, {}));
        }
        BillingDashboardController& c = open();
        test.script();
        // Set after open(), so it is the controller just opened that goes away when the dialog
        // appears.
        ui.whileOpen = [this] { dashboard.reset(); };
        run(test.start(c));
        EXPECT_FALSE(dashboard);
    }
    EXPECT_FALSE(settingsStore().getString("billingSlotNames").value_or("").find("Front") !=
                 std::string::npos);
    EXPECT_FALSE(settingsStore().getInt("billingSlotCount") == 30);
    // The drafts are gone because of the save made before the billing date case, not because of a
    // dropped answer.
    EXPECT_EQ(stored().drafts.size(), 0u);
    EXPECT_GE(stored().persistenceRevision, revision);
}

}  // namespace
}  // namespace lumbrisk::testing

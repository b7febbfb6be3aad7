/*
 * Checks the gates that stand before protected dashboard actions: staff permissions, the admin PIN
 * prompt with its timed unlock, and the lock on closed days. A fixture test writes settings and
 * stored records, opens a controller, queues PIN answers in ui.pinAnswers and runs a gate to its
 * result. It then reads ui.pinRequests, ui.snacks and ui.overlays to see whether a prompt or
 * message appeared. The request list grows through a whole test, so its size tells a fresh prompt
 * from an unlock still in force. The DayCloseLookup tests need no controller and check how a close
 * is matched to a day.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "dashboard/controller/day_close_lookup.h"
#include "dashboard/core/staff_permissions.h"

#include "dashboard/dashboard_controller_support.h"

namespace lumbrisk::testing {
namespace {

// Microseconds in one second, the unit in which the test clock is moved.
constexpr std::int64_t kGateSecond = 1'000'000;

// adminOn and seedClosedDay prepare settings and stored records, so the tests call them before
// opening a controller. require goes through the dashboard pointer and therefore comes after
// open().
class DashboardGatesTest : public DashboardControllerTest {
protected:
    // Admin Control on with a PIN and the given staff permission map.
    void adminOn(
        StaffPermissionMap permissions = StaffPermissions::_recommendedStaffPermissions()) {
        settingsStore().setBool("billingAdminEnabled", true);
        settingsStore().setString("billingAdminPin", "4321");
        settingsStore().setString("billingStaffPermissions",
                                  StaffPermissions::_encodeStaffPermissions(permissions));
    }
    // Runs the gate to its end and returns its answer; true lets the action go on. The reason is
    // the text that later appears in the PIN request.
    bool require(std::string key, std::string reason) {
        return run(dashboard->_requireStaffPermission(std::move(key), std::move(reason)));
    }
    // The only close is on 10 March 2026, so 9 March serves the tests as an open day.
    void seedClosedDay() {
        BillingStoreSnapshot initial;
        initial.dayCloses = {dayClose("dc", Timestamp::local(2026, 3, 10))};
        seed(initial);
    }
};

// With Admin Control off there is no PIN to ask for, so permission and admin checks pass without a
// prompt. The closed-day lock is the exception and refuses instead. The last check shows that the
// lock looks at the day of the bill being changed.
TEST_F(DashboardGatesTest, AdminControlOffLetsEveryPermissionThroughButLocksClosedDays) {
    seedClosedDay();
    BillingDashboardController& c = open();
    EXPECT_TRUE(require("deleteProducts", "delete product"));
    EXPECT_TRUE(run(c._requireAdminAccess("open Owner Verification")));
    EXPECT_TRUE(ui.pinRequests.empty());
    EXPECT_FALSE(
        run(c._requireClosedDayUnlock(Timestamp::local(2026, 3, 10, 9, 0), "save paid bill")));
    EXPECT_EQ(ui.snacks.back(),
              "Closed day 10 Mar 2026 is locked. Turn on Admin Control to unlock corrections.");
    EXPECT_TRUE(
        run(c._requireClosedDayUnlock(Timestamp::local(2026, 3, 9, 9, 0), "save paid bill")));
}

TEST_F(DashboardGatesTest, APinUnlocksTheSectionRowForFiveMinutesOnTheMonotonicClock) {
    adminOn();
    BillingDashboardController& c = open();
    EXPECT_TRUE(c._staffPermissionAllowed("savePaidBills"));
    EXPECT_FALSE(c._staffPermissionAllowed("applyDiscount"));

    ui.pinAnswers = {true};
    EXPECT_TRUE(require("applyDiscount", "apply discount"));
    ASSERT_EQ(ui.pinRequests.size(), 1u);
    EXPECT_EQ(ui.pinRequests[0].reason, "apply discount");
    EXPECT_EQ(ui.pinRequests[0].storedPin, "4321");
    // An open prompt turns further ones away, as a later test shows, so the flag has to drop once
    // the PIN is answered.
    EXPECT_FALSE(c.isAdminPromptOpen());

    // Inside the window: no prompt, also after the wall clock jumps back.
    clock.advance(299 * kGateSecond);
    clock.setNow(clock.nowMicros() - 3600 * kGateSecond);
    EXPECT_TRUE(require("applyDiscount", "apply discount"));
    EXPECT_EQ(ui.pinRequests.size(), 1u);
    // The window ends 300 s after the grant.
    clock.advance(2 * kGateSecond);
    ui.pinAnswers = {false};
    EXPECT_FALSE(require("applyDiscount", "apply discount"));
    EXPECT_EQ(ui.pinRequests.size(), 2u);
}

// Selecting section 0 while it is already shown is no change, so the unlock survives and the
// request count stays at 1.
TEST_F(DashboardGatesTest, ASectionChangeEndsTheUnlockAndReselectingKeepsIt) {
    adminOn();
    BillingDashboardController& c = open();
    ui.pinAnswers = {true};
    EXPECT_TRUE(require("applyDiscount", "apply discount"));
    c._selectSection(0);
    EXPECT_TRUE(require("applyDiscount", "apply discount"));
    EXPECT_EQ(ui.pinRequests.size(), 1u);
    // The section is 0 again afterwards, yet the unlock must be gone. Comparing the section at the
    // grant with the current one would miss this; the change itself has to clear it.
    c._selectSection(3);
    c._selectSection(0);
    ui.pinAnswers = {true};
    EXPECT_TRUE(require("applyDiscount", "apply discount"));
    EXPECT_EQ(ui.pinRequests.size(), 2u);
}

TEST_F(DashboardGatesTest, APinForAViewPermissionUnlocksItsRowButNeverDeletions) {
    StaffPermissionMap permissions = StaffPermissions::_recommendedStaffPermissions();
    // Both permissions are switched off so that neither gate can pass on the staff map alone. The
    // second then passes with the count still at 1, which only the unlock explains.
    permissions.set("viewProducts", false);
    permissions.set("addEditProducts", false);
    adminOn(permissions);
    BillingDashboardController& c = open();
    // The section is chosen before the PIN is given, because a change afterwards would end the
    // unlock.
    c._selectSection(3);
    ui.pinAnswers = {true};
    EXPECT_TRUE(require("viewProducts", "open products"));
    EXPECT_TRUE(require("addEditProducts", "edit product"));
    EXPECT_EQ(ui.pinRequests.size(), 1u);
    ui.pinAnswers = {false};
    EXPECT_FALSE(require("deleteProducts", "delete product"));
    EXPECT_EQ(ui.pinRequests.size(), 2u);
}

// The hook pauses the app while the prompt is open, which clears the unlock state. A correct PIN
// given to that prompt must then count as no, or it would restore access just after it was taken
// away. The next request works normally.
TEST_F(DashboardGatesTest, APromptOvertakenByAClearingAnswersNo) {
    adminOn();
    BillingDashboardController& c = open();
    ui.pinAnswers = {true};
    ui.whileOpen = [&c] { c._didChangeAppLifecycleState(AppLifecycleState::paused); };
    EXPECT_FALSE(require("applyDiscount", "apply discount"));
    ui.pinAnswers = {true};
    EXPECT_TRUE(require("applyDiscount", "apply discount"));

    // Leaving the foreground ends the unlock.
    c._didChangeAppLifecycleState(AppLifecycleState::hidden);
    c._didChangeAppLifecycleState(AppLifecycleState::resumed);
    ui.pinAnswers = {false};
    EXPECT_FALSE(require("applyDiscount", "apply discount"));
    // One overtaken prompt, one granted and one refused after the return to the foreground make
    // three.
    EXPECT_EQ(ui.pinRequests.size(), 3u);
}

TEST_F(DashboardGatesTest, ASecondPromptWhileOneIsOpenAnswersNoAtOnce) {
    adminOn();
    BillingDashboardController& c = open();
    // Starts empty, so the comparison with false also proves that the nested call ran. The single
    // queued answer belongs to the outer prompt, and the request count of 1 shows that the inner
    // one did not reach the user.
    std::optional<bool> inner;
    ui.pinAnswers = {true};
    ui.whileOpen = [&] { inner = run(c._requireAdminAccess("close day")); };
    EXPECT_TRUE(run(c._requireAdminAccess("apply discount")));
    EXPECT_EQ(inner, false);
    EXPECT_EQ(ui.pinRequests.size(), 1u);
}

TEST_F(DashboardGatesTest, AdminControlWithoutAPinRefuses) {
    adminOn();
    // Overwrites the PIN that adminOn stored. Text made only of spaces counts as no PIN, and the
    // refusal comes before any prompt opens.
    settingsStore().setString("billingAdminPin", "   ");
    BillingDashboardController& c = open();
    EXPECT_FALSE(run(c._requireAdminAccess("apply discount")));
    EXPECT_EQ(ui.snacks.back(), "Set an admin PIN first.");
    EXPECT_TRUE(ui.pinRequests.empty());
}

// Unlike the section unlock, a PIN for a closed day covers one change only: the same call made
// twice asks twice. The prompt's reason gains the closed date. Staff who hold unlockClosedDay pass
// without a prompt, so the count stays at 2.
TEST_F(DashboardGatesTest, AClosedDayAsksForEveryChangeUnlessStaffMayUnlock) {
    seedClosedDay();
    adminOn();
    BillingDashboardController& c = open();
    const Timestamp when = Timestamp::local(2026, 3, 10, 11, 0);
    ui.pinAnswers = {true, false};
    EXPECT_TRUE(run(c._requireClosedDayUnlock(when, "change item discount")));
    EXPECT_FALSE(run(c._requireClosedDayUnlock(when, "change item discount")));
    ASSERT_EQ(ui.pinRequests.size(), 2u);
    EXPECT_EQ(ui.pinRequests[0].reason, "change item discount on closed day 10 Mar 2026");
    EXPECT_EQ(ui.snacks.back(), "Closed day 10 Mar 2026 is locked.");

    StaffPermissionMap permissions = StaffPermissions::_recommendedStaffPermissions();
    permissions.set("unlockClosedDay", true);
    adminOn(permissions);
    BillingDashboardController& staff = open();
    EXPECT_TRUE(run(staff._requireClosedDayUnlock(when, "save paid bill")));
    EXPECT_EQ(ui.pinRequests.size(), 2u);
}

TEST_F(DashboardGatesTest, BeforeTheHistoryTheGateReadsDayClosesAndShifts) {
    seedClosedDay();
    BillingStaffShift shift;
    shift.id = "s1";
    shift.staffName = "Asha";
    shift.openedAt = Timestamp::local(2026, 3, 10, 8, 0);
    // Builds on the stored snapshot so that the closed day seeded above is still in what gets
    // saved.
    BillingStoreSnapshot withShift = stored();
    withShift.staffShifts = {shared(shift)};
    run(storeService.save(withShift));

    // Essential store only: the snapshot holds neither table.
    BillingDashboardController& c = make();
    EXPECT_FALSE(c.historyLoaded());
    EXPECT_FALSE(
        run(c._requireClosedDayUnlock(Timestamp::local(2026, 3, 10, 12, 0), "save paid bill")));
    EXPECT_EQ(ui.snacks.back(),
              "Closed day 10 Mar 2026 is locked. Turn on Admin Control to unlock corrections.");
    // Counted before the shift is asked for, so the one read belongs to the closed-day gate.
    EXPECT_EQ(store.dayTableReads, 1);
    const auto active = run(c._activeStaffShift());
    // The result has two layers. The outer one is empty when the tables cannot be read, as the
    // last check of this test shows; the inner pointer leads to the open shift. Both are tested
    // before the name is read.
    ASSERT_TRUE(active && *active);
    EXPECT_EQ((*active)->staffName, "Asha");

    // Unreadable tables refuse the action with a message.
    store.failDayTables = true;
    // 9 March is not closed and would pass if the tables could be read. Without them the gate
    // cannot tell, so it refuses.
    EXPECT_FALSE(run(c._requireClosedDayUnlock(Timestamp::local(2026, 3, 9), "save paid bill")));
    EXPECT_EQ(ui.overlays.back(),
              "Closed days and staff shifts could not be read. Nothing was changed. Please try "
              "again.");
    EXPECT_FALSE(run(c._activeStaffShift()));
}

// Slot 3 passes silently while 0 and -1 each add a message, hence exactly two overlays.
TEST_F(DashboardGatesTest, BillActionsRefuseTheTransferAndPurchaseSlots) {
    BillingDashboardController& c = open();
    EXPECT_TRUE(c._billActionSlotAllowed(3));
    EXPECT_FALSE(c._billActionSlotAllowed(0));
    EXPECT_FALSE(c._billActionSlotAllowed(-1));
    EXPECT_EQ(ui.overlays,
              (std::vector<std::string>{"Select a hold bill first.", "Select a hold bill first."}));
}

// The day of a close is found without a date conversion per close; the
// answer must still be the day keys' own, also across days of 23, 25 and 0
// hours and between local and UTC values.
TEST(DayCloseLookup, SameDateKeyAgreesWithTheKeysInEveryZone) {
    // The tests' zone comes back however the test ends.
    struct ZoneBack {
        // TZ belongs to the whole process, and a failing ASSERT_EQ returns early, so a plain reset
        // at the end of the test could be skipped and later tests would run in the wrong zone.
        // tzset makes the C library read the variable again.
        ~ZoneBack() {
            setenv("TZ", "Asia/Kolkata", 1);
            tzset();
        }
    } zoneBack;
    struct Zone {
        const char* name;
        int year, month, day;
    };
    // The Berlin ranges cross the 23-hour day of 29 March and the 25-hour day of 25 October. Apia
    // skipped 30 December 2011 altogether, and Kiritimati lies 14 hours ahead of UTC.
    for (const Zone& z :
         {Zone{"Europe/Berlin", 2026, 3, 27}, Zone{"Europe/Berlin", 2026, 10, 23},
          Zone{"Pacific/Kiritimati", 2026, 6, 1}, Zone{"Pacific/Apia", 2011, 12, 27}}) {
        setenv("TZ", z.name, 1);
        tzset();
        // Every three hours for six days, on the hour and a microsecond
        // before it, local and UTC.
        std::vector<Timestamp> times;
        std::vector<std::string> keys;
        // Must follow tzset, since local midnight depends on the zone just set.
        const Timestamp first = Timestamp::local(z.year, z.month, z.day);
        for (int step = 0; step < 8 * 6; ++step) {
            const Timestamp at = first.addSeconds(step * 3 * 3600LL);
            for (const Timestamp& t :
                 {at, at.addMicros(-1), at.toUtc(), at.addMicros(-1).toUtc()}) {
                times.push_back(t);
                keys.push_back(dateKey(t));
            }
        }
        // 48 steps with four values each give 192 times, so 36,864 ordered pairs per zone. Each
        // pair is tried both ways round, and each time against itself. ASSERT_EQ stops at the
        // first mismatch instead of printing thousands.
        for (std::size_t i = 0; i < times.size(); ++i) {
            for (std::size_t j = 0; j < times.size(); ++j) {
                ASSERT_EQ(sameDateKey(times[i], times[j]), keys[i] == keys[j])
                    << z.name << " " << times[i].toText() << " " << times[j].toText();
            }
        }
    }
}

TEST(DayCloseLookup, FindsTheNewestCloseOfTheDayAmongAYear) {
    RecordList<BillingDayClose> closes;
    // The month stays at 1 and the day runs past 31, relying on Timestamp::local to carry it over:
    // day 41 is 10 February and day 365 is 31 December. Counting down puts the newest close first.
    for (int day = 365; day >= 1; --day) {
        closes.push_back(dayClose("dc" + std::to_string(day), Timestamp::local(2025, 1, day)));
    }
    // A second close of 10 Feb, put in front as a later save would.
    closes.insert(closes.begin(), dayClose("again", Timestamp::local(2025, 2, 10)));
    // Both "again" and "dc41" fall on this day; the one nearer the front must win.
    EXPECT_EQ(dayCloseOf(closes, Timestamp::local(2025, 2, 10, 23, 59))->id, "again");
    EXPECT_EQ(dayCloseOf(closes, Timestamp::local(2025, 12, 31, 0, 0))->id, "dc365");
    EXPECT_EQ(dayCloseOf(closes, Timestamp::local(2025, 1, 1, 12).toUtc())->id, "dc1");
    // A day without a close gives nullptr, as does an empty list, so callers must test the result
    // before using it.
    EXPECT_EQ(dayCloseOf(closes, Timestamp::local(2026, 1, 1)), nullptr);
    EXPECT_EQ(dayCloseOf({}, Timestamp::local(2025, 3, 1)), nullptr);
}

}  // namespace
}  // namespace lumbrisk::testing

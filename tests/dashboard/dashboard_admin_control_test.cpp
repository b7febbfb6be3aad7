/*
 * Drives DashboardAdminControl through its settings dialog, PIN prompt, lockout and owner-password
 * reset, with scripted ports in place of the dialogs and the account check. A test usually writes
 * the stored settings, opens the dashboard, queues the answers the dialogs will give and then runs
 * the coroutines to their end. Results are read back from the recorded requests, the snacks and
 * the stored settings. The settings store outlives the dashboard, so closing and reopening it
 * shows what was really carried over. Two table tests call the static form checks directly and
 * need no dashboard.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dashboard/controller/dashboard_admin_control.h"
#include "dashboard/core/admin_pin_rules.h"
#include "dashboard/core/staff_permissions.h"

#include "dashboard/dashboard_controller_support.h"

namespace lumbrisk::testing {
namespace {

// Clock values are in microseconds, so 30 * kSecond is 30,000,000; the stored lock time is in
// milliseconds, hence the division by 1000 where it is compared.
constexpr std::int64_t kSecond = 1'000'000;

// The Admin Control dialogs, scripted: the settings dialog answers from a
// queue; the reset dialog submits its scripted forms in turn until one is
// accepted (answers true) or the forms run out (Cancel, false).
class ScriptedAdminUi final : public AdminControlUiPort {
public:
    struct ResetForm {
        std::string email, password, newPin, confirmation;
    };

    // The request is recorded before the answer is chosen, so the size of settingsRequests tells
    // how often the dialog was opened. An empty queue answers nullopt, the same as a queued
    // nullopt.
    QCoro::Task<std::optional<AdminSettingsResult>> editAdminSettings(
        AdminSettingsRequest request) override {
        settingsRequests.push_back(request);
        std::optional<AdminSettingsResult> answer;
        if (!settingsAnswers.empty()) {
            answer = std::move(settingsAnswers.front());
            settingsAnswers.pop_front();
        }
        co_return answer;
    }
    // The email is recorded once for each opening of the dialog, not for each form, so two refused
    // forms leave one entry in resetEmails and two in resetErrors.
    QCoro::Task<bool> resetAdminPin(AdminPinResetRequest request) override {
        resetEmails.push_back(request.email);
        while (!resetForms.empty()) {
            // Copied out before pop_front destroys the queued element, because the strings are
            // still needed for the submit below.
            ResetForm form = resetForms.front();
            resetForms.pop_front();
            auto submitting =
                request.submit(form.email, SecretText(form.password), SecretText(form.newPin),
                               SecretText(form.confirmation));
            // No text means the form was accepted. A text is the refusal the user would read; it
            // is kept and the next form is tried in the same dialog.
            std::optional<std::string> error = co_await submitting;
            if (!error) {
                co_return true;
            }
            resetErrors.push_back(*error);
        }
        co_return false;
    }

    std::deque<std::optional<AdminSettingsResult>> settingsAnswers;
    std::vector<AdminSettingsRequest> settingsRequests;
    std::deque<ResetForm> resetForms;
    std::vector<std::string> resetEmails;
    std::vector<std::string> resetErrors;
};

// Stands in for the owner's account. Each credential check is written down as "address|password",
// so an empty `calls` proves that the account was never asked.
class FakeAccount final : public AdminAccountPort {
public:
    QCoro::Task<std::optional<std::string>> signedInEmail() override {
        std::optional<std::string> copy = email;
        co_return copy;
    }
    QCoro::Task<OwnerAccountCheck> verifyStoreAccountCredentials(std::string address,
                                                                 SecretText password) override {
        calls.push_back(address + "|" + std::string(password.view()));
        // Queued answers go first, and `answer` serves once they run out: after two queued
        // refusals a third check would be accepted by default.
        OwnerAccountCheck copy = answer;
        if (!answers.empty()) {
            copy = answers.front();
            answers.pop_front();
        }
        co_return copy;
    }
    std::optional<std::string> email = "owner@shop.in";
    OwnerAccountCheck answer{true, std::nullopt};
    std::deque<OwnerAccountCheck> answers;  // before `answer`, in turn
    std::vector<std::string> calls;
};

// The settings as a kill leaves them: the first `allowed` writes reach the
// file, and the process is gone before any later one.
class KilledAfterWrites final : public DashboardSettingsPort {
public:
    // Keeps only a reference, so the real settings must outlive this object, and this object must
    // outlive the dashboard that writes through it.
    explicit KilledAfterWrites(DashboardSettingsPort& real) : _real(real) {}

    // From now on only `writes` more writes happen.
    void killAfter(int writes) { _allowed = writes; }

    // Reads pass through even after the kill, so the running code goes on seeing what the real
    // settings hold.
    std::optional<std::string> getString(const std::string& key) const override {
        return _real.getString(key);
    }
    std::optional<bool> getBool(const std::string& key) const override {
        return _real.getBool(key);
    }
    std::optional<std::int64_t> getInt(const std::string& key) const override {
        return _real.getInt(key);
    }
    QCoro::Task<void> setString(std::string key, std::string value) override {
        return alive() ? _real.setString(std::move(key), std::move(value)) : gone();
    }
    QCoro::Task<void> setBool(std::string key, bool value) override {
        return alive() ? _real.setBool(std::move(key), value) : gone();
    }
    QCoro::Task<void> setInt(std::string key, std::int64_t value) override {
        return alive() ? _real.setInt(std::move(key), value) : gone();
    }
    // The whole list counts as one write: its values are all passed on or all dropped. The test of
    // the fifth wrong PIN rests on this.
    QCoro::Task<void> setInts(std::vector<std::pair<std::string, std::int64_t>> values) override {
        return alive() ? _real.setInts(std::move(values)) : gone();
    }

private:
    // Without a limit each write passes. With one, the call itself uses up a write, so it must be
    // made exactly once per write: after killAfter(1) the first call sees 1 and passes, the next
    // sees 0 and fails, and later ones see negative numbers and fail too.
    bool alive() { return !_allowed || (*_allowed)-- > 0; }
    // A dropped write completes like a good one, so the caller gets no error and carries on as if
    // it were stored.
    static QCoro::Task<void> gone() { co_return; }

    DashboardSettingsPort& _real;
    std::optional<int> _allowed;
};

// Adds Admin Control to the dashboard of the base fixture. verify() and the direct calls through
// `admin` need openWithAdmin() first.
class DashboardAdminControlTest : public DashboardControllerTest {
protected:
    // Writes to the store directly, past the dashboard. Call it before opening; a dashboard
    // already open has to run _loadSlotSettings to pick the change up.
    void adminOn(std::string storedPin) {
        settingsStore().setBool("billingAdminEnabled", true);
        settingsStore().setString("billingAdminPin", std::move(storedPin));
    }
    DashboardAdminControl& openWithAdmin() {
        BillingDashboardController& c = open();
        // Owned by the dashboard, so it is not deleted here. After dashboard.reset() the pointer
        // is stale until `admin` is set again.
        admin = new DashboardAdminControl(c, adminUi, account);
        return *admin;
    }
    std::string storedPin() { return settingsStore().getString("billingAdminPin").value_or(""); }
    AdminPinCheck verify(std::string entry) {
        return run(admin->_verifyAdminPin(SecretText(std::move(entry))));
    }

    ScriptedAdminUi adminUi;
    FakeAccount account;
    DashboardAdminControl* admin = nullptr;  // the dashboard's child
};

// A bad typed PIN is refused even when a good one is stored: "123" over "4321" does not fall back
// to the stored PIN. A blank entry is accepted only if a PIN is stored already, and the spaces
// around " 12345678 " are cut off.
TEST(AdminSettingsSaveCheck, RefusesOnlyWhatWouldTurnAdminOnWithoutAValidPin) {
    struct Case {
        bool enabled;
        const char* typed;
        const char* stored;
        bool refused;
        // The PIN the save should store, where blank means that no new one was given. It is not
        // looked at in refused rows.
        const char* pin;
    };
    const Case cases[] = {
        {true, "", "", true, ""},
        {true, "123", "", true, ""},
        {true, "123", "4321", true, ""},
        {true, "0007", "", false, "0007"},
        {true, " 12345678 ", "", false, "12345678"},
        {true, "", "4321", false, ""},
        // Off: an invalid typed text is dropped, never stored.
        {false, "12", "", false, ""},
        {false, "12ab", "4321", false, ""},
        {false, "9876", "", false, "9876"},
        {false, "", "", false, ""},
    };
    for (const Case& c : cases) {
        const AdminSettingsSaveCheck check =
            DashboardAdminControl::_checkAdminSettingsSave(c.enabled, c.typed, c.stored);
        EXPECT_EQ(check.error.has_value(), c.refused) << c.typed << " / " << c.stored;
        if (c.refused) {
            EXPECT_EQ(*check.error, "Admin PIN must be at least 4 digits.");
        } else {
            EXPECT_EQ(check.pin, c.pin) << c.typed;
        }
    }
}

// Rows carry later mistakes as well, so the message shows which check comes first: the second row
// also has a blank password, a short PIN and a wrong confirmation, yet only the email is reported.
// In the last row " 1234" and "1234 " match because both are trimmed before they are compared.
TEST(AdminPinResetForm, ChecksInOrder) {
    struct Case {
        const char* email;
        const char* password;
        const char* pin;
        const char* confirmation;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {" ", "pw", "1234", "1234", "Enter the store owner email address."},
        {"owner.shop.in", "", "12", "1", "Enter the store owner email address."},
        {"owner@shop.in", "  ", "12", "1", "Enter the store account password."},
        {"owner@shop.in", "pw", "123", "123", "New Admin PIN must be at least 4 digits."},
        {"owner@shop.in", "pw", "1234", "1243", "Admin PIN confirmation does not match."},
        {" owner@shop.in ", " pw ", " 1234", "1234 ", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DashboardAdminControl::_adminPinResetFormError(c.email, c.password, c.pin,
                                                                 c.confirmation),
                  c.error)
            << c.email << " " << c.pin << " " << c.confirmation;
    }
}

TEST_F(DashboardAdminControlTest, OffOpensWithoutAPinAndSaveKeepsTheStoredPin) {
    // A PIN is stored while the switch is off, so the dialog must open without asking for it.
    settingsStore().setString("billingAdminPin", "4321");
    DashboardAdminControl& a = openWithAdmin();
    BillingDashboardController& c = *dashboard;
    // An unlock held before the save, so that its loss can be seen at the end.
    c.sectionAccess().grant("applyDiscount", 0);
    StaffPermissionMap permissions = StaffPermissions::_recommendedStaffPermissions();
    permissions.set("applyDiscount", true);
    adminUi.settingsAnswers.emplace_back(AdminSettingsResult{false, "", permissions});
    run(a._openAdminSettingsDialog());

    EXPECT_TRUE(ui.pinRequests.empty());
    ASSERT_EQ(adminUi.settingsRequests.size(), 1u);
    EXPECT_FALSE(adminUi.settingsRequests[0].enabled);
    EXPECT_EQ(adminUi.settingsRequests[0].storedPin, "4321");
    EXPECT_EQ(ui.snacks.back(), "Admin control off.");
    // The blank PIN in the answer means "keep what is stored", not "remove it".
    EXPECT_EQ(storedPin(), "4321");
    EXPECT_EQ(settingsStore().getBool("billingAdminEnabled"), false);
    // The decoded map comes back normalized, so the expected side is normalized before the two are
    // compared.
    EXPECT_EQ(StaffPermissions::_decodeStaffPermissions(
                  settingsStore().getString("billingStaffPermissions")),
              StaffPermissions::_normalizeStaffPermissions(permissions));
    EXPECT_TRUE(*c.staffPermissions().find("applyDiscount"));
    // Every save clears the section unlocks.
    EXPECT_FALSE(c.sectionAccess().allows("applyDiscount", 0));
}

// The PIN "0007" shows that leading zeros survive: a PIN is text and is never turned into a
// number.
TEST_F(DashboardAdminControlTest, TurningOnHashesTheNewPinAndItUnlocksThePrompt) {
    DashboardAdminControl& a = openWithAdmin();
    BillingDashboardController& c = *dashboard;
    adminUi.settingsAnswers.emplace_back(
        AdminSettingsResult{true, "0007", StaffPermissions::_recommendedStaffPermissions()});
    run(a._openAdminSettingsDialog());

    EXPECT_EQ(ui.snacks.back(), "Admin control enabled.");
    EXPECT_TRUE(c.adminEnabled());
    const std::string stored = storedPin();
    EXPECT_FALSE(AdminPinRules::_isLegacyStoredPin(stored));
    // The stored text is no longer the PIN itself, so it can only be tested through
    // _adminPinMatches.
    EXPECT_TRUE(AdminPinRules::_adminPinMatches("0007", stored));

    // Now the dialog asks the PIN first; the prompt checks through Admin
    // Control. A refused prompt opens nothing.
    ui.pinAnswers = {false};
    run(a._openAdminSettingsDialog());
    ASSERT_EQ(ui.pinRequests.size(), 1u);
    EXPECT_EQ(ui.pinRequests[0].reason, "change admin control settings");
    ASSERT_TRUE(ui.pinRequests[0].verify);
    ASSERT_TRUE(ui.pinRequests[0].reset);
    // Still the one request from the first opening, which came before Admin Control was on.
    EXPECT_EQ(adminUi.settingsRequests.size(), 1u);
    // The recorded request keeps its callbacks, so the check can be run here after the prompt has
    // already answered false.
    EXPECT_EQ(run(ui.pinRequests[0].verify("0007")).outcome, AdminPinCheck::Outcome::accepted);
    const AdminPinCheck wrong = run(ui.pinRequests[0].verify("7000"));
    EXPECT_EQ(wrong.outcome, AdminPinCheck::Outcome::wrong);
    EXPECT_EQ(wrong.message, "Wrong PIN");
}

TEST_F(DashboardAdminControlTest, AFailedSettingsWriteChangesNothingAndSaysSo) {
    DashboardAdminControl& a = openWithAdmin();
    BillingDashboardController& c = *dashboard;
    // A folder where the settings file should be: every write fails.
    std::filesystem::remove_all(folder() / "settings");
    std::filesystem::create_directories(folder() / "settings" / "settings.json");
    const bool saved = run(a._saveAdminSettings(
        true, "5555", StaffPermissions::_recommendedStaffPermissions(), std::nullopt));
    EXPECT_FALSE(saved);
    // The state in memory must not run ahead of the file: had the switch been set before the write
    // failed, Admin Control would be on with no PIN stored.
    EXPECT_FALSE(c.adminEnabled());
    // The failure is shown as an overlay, and no snack may claim that the settings were saved.
    ASSERT_FALSE(ui.overlays.empty());
    EXPECT_TRUE(ui.snacks.empty());
}

TEST_F(DashboardAdminControlTest, APlainStoredPinUnlocksOnceAndIsStoredAgainHashed) {
    adminOn("4321");
    openWithAdmin();
    // The spaces around the entry are ignored when it is compared.
    const AdminPinCheck check = verify("  4321 ");
    EXPECT_EQ(check.outcome, AdminPinCheck::Outcome::accepted);
    const std::string stored = storedPin();
    EXPECT_FALSE(AdminPinRules::_isLegacyStoredPin(stored));
    EXPECT_TRUE(AdminPinRules::_adminPinMatches("4321", stored));
    // The same PIN still unlocks, now against the hash.
    EXPECT_EQ(verify("4321").outcome, AdminPinCheck::Outcome::accepted);
    // The second unlock leaves the stored text as it was; only a PIN still in plain form is
    // written again.
    EXPECT_EQ(storedPin(), stored);
}

TEST_F(DashboardAdminControlTest, WrongPinsLockThePromptOnTheMonotonicClock) {
    adminOn("4321");
    openWithAdmin();
    // Four wrong tries only count; the fifth one sets the lock of one minute.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(verify("1111").message, "Wrong PIN");
    }
    const AdminPinCheck fifth = verify("1111");
    EXPECT_EQ(fifth.outcome, AdminPinCheck::Outcome::locked);
    EXPECT_EQ(fifth.message, "Too many wrong PINs. Try again in 1 min.");

    // While locked even the right PIN is not checked; moving the wall
    // clock does not help.
    clock.setNow(clock.nowMicros() + 3600 * kSecond);
    // advance() does move the time the lock runs on: 60 s less 30 s leaves the 30 s in the
    // message.
    clock.advance(30 * kSecond);
    const AdminPinCheck locked = verify("4321");
    EXPECT_EQ(locked.outcome, AdminPinCheck::Outcome::locked);
    EXPECT_EQ(locked.message, "Too many wrong PINs. Try again in 30 s.");
    // Proof that the right PIN was not checked: had it been accepted, the plain text would have
    // been replaced by a hash.
    EXPECT_TRUE(AdminPinRules::_isLegacyStoredPin(storedPin()));

    // 30 s and 30 s make up the full minute, so the lock is over and the right PIN also sets the
    // count of failures back to 0.
    clock.advance(30 * kSecond);
    EXPECT_EQ(verify("4321").outcome, AdminPinCheck::Outcome::accepted);
    EXPECT_EQ(admin->lockout().failures(), 0);
}

TEST_F(DashboardAdminControlTest, TheLockOutOutlivesTheScreenAndTheRun) {
    adminOn("4321");
    openWithAdmin();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(verify("1111").message, "Wrong PIN");
    }
    // Billing Mode closed and opened again in the same run: no fresh tries.
    dashboard.reset();
    openWithAdmin();
    EXPECT_EQ(verify("1111").message, "Too many wrong PINs. Try again in 1 min.");
    clock.advance(10 * kSecond);

    // The settings file carries the lock to the next run, on the wall clock.
    SettingsStore reread(folder() / "settings" / "settings.json");
    // The lock was set for 60 s and 10 s have passed, so it ends 50 s from now.
    EXPECT_EQ(reread.getInt(AdminPinLockout::kLockoutUntilKey),
              (clock.nowMicros() + 50 * kSecond) / 1000);
    EXPECT_EQ(reread.getInt(AdminPinLockout::kLockoutLevelKey), 1);

    // A restart: a new run state, read from the settings store.
    dashboard.reset();
    // Drops all that was held in memory, so from here the lock can come only from the settings
    // file.
    runState = BillingRunState{};
    openWithAdmin();
    clock.advance(20 * kSecond);
    // 10 s before the restart and 20 s after it leave 30 s of the minute, and even the right PIN
    // has to wait.
    EXPECT_EQ(verify("4321").message, "Too many wrong PINs. Try again in 30 s.");
    clock.advance(30 * kSecond);
    EXPECT_EQ(verify("4321").outcome, AdminPinCheck::Outcome::accepted);
    EXPECT_TRUE(admin->lockout().isClear());
    // An accepted PIN stores zeros for the lock, so the next run does not bring it back.
    EXPECT_EQ(settingsStore().getInt(AdminPinLockout::kLockoutUntilKey), 0);
    EXPECT_EQ(settingsStore().getInt(AdminPinLockout::kLockoutLevelKey), 0);
}

// The fifth wrong PIN stores "no failures, locked" as one write: a kill at
// any point leaves the file with the four failures or with the lock, never
// with neither.
TEST_F(DashboardAdminControlTest, AKillAtTheFifthWrongPinKeepsTheFailuresOrTheLock) {
    for (int writes = 0; writes <= 3; ++writes) {
        SCOPED_TRACE(writes);
        // Each round has to start with no failures, so both the run state and the stored lock
        // values of the round before are cleared.
        runState = BillingRunState{};
        settingsStore().apply({{AdminPinLockout::kFailedAttemptsKey, std::nullopt},
                               {AdminPinLockout::kLockoutLevelKey, std::nullopt},
                               {AdminPinLockout::kLockoutUntilKey, std::nullopt}});
        adminOn("4321");
        KilledAfterWrites killable(settings);
        // Put together by hand so that the dashboard writes through `killable`. The slot settings
        // and the store are loaded before Admin Control is made.
        dashboard = std::make_unique<BillingDashboardController>(
            DashboardPorts{store, killable, printing, cloud, usage, ui, clock, runState});
        dashboard->_loadSlotSettings();
        run(dashboard->_loadBillingStore());
        waitForHistory();
        admin = new DashboardAdminControl(*dashboard, adminUi, account);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(verify("1111").message, "Wrong PIN");
        }
        // Set only after the four wrong PINs, so their count has already reached the real
        // settings.
        killable.killAfter(writes);
        // The prompt locks in this run even when the write is lost.
        EXPECT_EQ(verify("1111").outcome, AdminPinCheck::Outcome::locked);

        // Brings the writes that got through to the file before it is read again.
        settingsStore().flush();
        SettingsStore reread(folder() / "settings" / "settings.json");
        const std::int64_t failures =
            reread.getInt(AdminPinLockout::kFailedAttemptsKey).value_or(0);
        const std::int64_t level = reread.getInt(AdminPinLockout::kLockoutLevelKey).value_or(0);
        const std::int64_t until = reread.getInt(AdminPinLockout::kLockoutUntilKey).value_or(0);
        const bool counting = failures == 4 && level == 0 && until == 0;
        const bool locked = failures == 0 && level == 1 && until > 0;
        EXPECT_TRUE(counting || locked) << failures << " " << level << " " << until;
        // With no write let through, the four failures stay; one is enough for the lock. If the
        // count were cleared and the lock set in two writes, the round with one write would find
        // neither.
        EXPECT_EQ(locked, writes > 0);
        dashboard.reset();  // before the port it was given
        // Lets queued events run while `killable` still exists; it goes away at the end of this
        // round.
        spinEventLoop();
    }
}

TEST_F(DashboardAdminControlTest, ResetWithAMismatchingConfirmationNeverCallsTheCloud) {
    adminOn("4321");
    openWithAdmin();
    adminUi.resetForms = {{"owner@shop.in", "secret", "2468", "2469"}};
    EXPECT_FALSE(run(admin->_recoverAdminPinWithOwnerPassword()));
    // The dialog is handed the signed-in email to start from.
    EXPECT_EQ(adminUi.resetEmails, std::vector<std::string>{"owner@shop.in"});
    EXPECT_EQ(adminUi.resetErrors,
              std::vector<std::string>{"Admin PIN confirmation does not match."});
    // The form is checked before the account is asked, so a simple typing mistake costs no call.
    EXPECT_TRUE(account.calls.empty());
    EXPECT_EQ(storedPin(), "4321");
}

TEST_F(DashboardAdminControlTest, RefusedAccountsShowTheirTextAndChangeNothing) {
    adminOn("4321");
    openWithAdmin();
    // With nobody signed in the dialog still opens, with an empty email.
    account.email.reset();
    adminUi.resetForms = {{"owner@shop.in", "bad", "2468", "2468"},
                          {"owner@shop.in", "bad", "2468", "2468"}};
    // The second refusal brings no text of its own.
    account.answers = {{false, "This owner account does not match this store."},
                       {false, std::nullopt}};
    EXPECT_FALSE(run(admin->_recoverAdminPinWithOwnerPassword()));
    EXPECT_EQ(adminUi.resetEmails, std::vector<std::string>{""});
    // The first refusal is shown in its own words; the second has none, so a general text takes
    // its place.
    EXPECT_EQ(adminUi.resetErrors,
              (std::vector<std::string>{"This owner account does not match this store.",
                                        "Unable to verify store account."}));
    EXPECT_EQ(storedPin(), "4321");
    EXPECT_TRUE(ui.snacks.empty());
}

TEST_F(DashboardAdminControlTest, ASuccessfulResetFromThePromptLogsItButTheActionStillWaits) {
    settingsStore().setBool("billingAdminEnabled", false);
    settingsStore().setString("billingAdminPin", "4321");
    openWithAdmin();
    BillingDashboardController& c = *dashboard;
    // Admin Control was off: a reset turns it on.
    adminOn("4321");
    // The settings were changed behind the open dashboard, so they are read again.
    c._loadSlotSettings();
    ASSERT_TRUE(c.adminEnabled());
    adminUi.resetForms = {{" owner@shop.in ", "secret", "2468", "2468"}};

    // The prompt's reset button runs the reset, then the prompt answers
    // true; the gate still refuses, because saving cleared the unlocks.
    ui.whileOpen = [&] { EXPECT_TRUE(run(ui.pinRequests.back().reset())); };
    ui.pinAnswers = {true};
    EXPECT_FALSE(run(c._requireAdminAccess("delete product")));

    // The email reaches the account check without the spaces typed around it.
    EXPECT_EQ(account.calls, std::vector<std::string>{"owner@shop.in|secret"});
    EXPECT_EQ(ui.snacks,
              std::vector<std::string>{"Admin PIN reset. Retry the action with your new PIN."});
    EXPECT_TRUE(c.adminEnabled());
    EXPECT_TRUE(AdminPinRules::_adminPinMatches("2468", storedPin()));
    const BillingStoreSnapshot after = stored();
    // The refused action leaves no entry of its own; the only one is for the reset.
    ASSERT_EQ(after.productLogs.size(), 1u);
    const BillingProductLog& log = *after.productLogs[0];
    EXPECT_EQ(log.action, "security_changed");
    // The entry is about no product, so the id is empty and the name field says what happened.
    EXPECT_EQ(log.productId, "");
    EXPECT_EQ(log.productName, "Admin PIN reset");
    EXPECT_EQ(log.details,
              "Admin PIN was reset after owner password verification for owner@shop.in.");
    // Dated by the active billing date of the dashboard.
    EXPECT_EQ(log.time.dateOnly(), c.activeBillingDate().dateOnly());
}

}  // namespace
}  // namespace lumbrisk::testing

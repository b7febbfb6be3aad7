/*
 * Drives the controllers for PIN setup, verification, recovery and change, and compares the error
 * text, the fields and the completion signals after each run. They work through a FakePinSecurity
 * built on a temporary account, which can be told to refuse or throw. Tests also call
 * account.security directly to set a PIN or add failed attempts, and the controllers see the
 * result because the state is shared. Time moves by hand through the fixture's clock, so lockouts
 * expire without waiting.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "core/clock.h"
#include "fake_pin_security.h"
#include "startup/controllers/change_pin_controller.h"
#include "startup/controllers/pin_recovery_controller.h"
#include "startup/controllers/pin_setup_controller.h"
#include "startup/controllers/pin_verification_controller.h"

namespace lumbrisk {
namespace {

using namespace std::chrono_literals;
using testing::FakePinSecurity;
using testing::run;
using testing::TempAccount;

// The clock counts in microseconds, so 59 * kSecond is 59 seconds.
constexpr std::int64_t kSecond = 1000000;

// Members are built in declaration order: the clock before the scope that uses it, and the account
// before the security made from it. Reordering them would hand a constructor an object that does
// not exist yet.
class PinControllersTest : public ::testing::Test {
protected:
    PinControllersTest()
        : clock(1767225600LL * kSecond, 0),
          scoped(clock),
          security(std::make_shared<FakePinSecurity>(account.security)) {}

    ManualClock clock;
    ScopedClock scoped;
    TempAccount account;
    std::shared_ptr<FakePinSecurity> security;
};

// The order is empty, then format, then match. "123" typed twice matches but still fails on its
// format, and three spaces against "1234" report an empty PIN, not a mismatch.
TEST_F(PinControllersTest, SetupChecksInOrder) {
    struct Case {
        const char* pin;
        const char* confirm;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"", "", "PIN cannot be empty"},
        {"   ", "1234", "PIN cannot be empty"},
        {"123", "123", "PIN must be exactly 4 digits"},
        {"12a4", "12a4", "PIN must be exactly 4 digits"},
        {"1234", "1243", "New PINs do not match"},
        {"1234", "", "New PINs do not match"},
    };
    int completions = 0;
    PinSetupController setup(security, [&] { ++completions; });
    for (const Case& test : cases) {
        SCOPED_TRACE(test.pin);
        setup.pin = test.pin;
        setup.confirmPin = test.confirm;
        run(setup._setupPin());
        EXPECT_EQ(setup.error().toStdString(), test.error);
    }
    EXPECT_EQ(completions, 0);
    // No refused row may leave a trace in the settings, so a restart would not take the setup for
    // finished.
    EXPECT_FALSE(account.settings.contains("appSetupComplete"));
}

TEST_F(PinControllersTest, SetupFailures) {
    // Neither a refusal nor an exception may report completion, so the callback itself fails the
    // test.
    PinSetupController setup(security, [] { FAIL() << "completed"; });
    setup.pin = "1234";
    setup.confirmPin = "1234";
    security->setupAnswer = false;
    run(setup._setupPin());
    EXPECT_EQ(setup.error(), "Failed to set PIN");
    // Handed to the service, the PINs are typed anew.
    EXPECT_EQ(setup.pin, "");
    EXPECT_EQ(setup.confirmPin, "");
    // setupAnswer is still false here, so the "Error: " text shows that the exception was reported
    // and not the plain refusal.
    security->setupThrows = true;
    setup.pin = setup.confirmPin = "1234";
    run(setup._setupPin());
    EXPECT_EQ(setup.error(), "Error: disk full");
    EXPECT_FALSE(setup.busy());
}

TEST(PinLockoutTextTest, RoundsUpToWholeMinutes) {
    const std::vector<std::pair<std::chrono::microseconds, const char*>> cases = {
        {59500ms, "1 minute"}, {400ms, "1 minute"},       {0ms, "1 minute"},
        {60s, "1 minute"},     {61s, "2 minutes"},        {300s, "5 minutes"},
        {3600s, "60 minutes"}, {3599999ms, "60 minutes"},
    };
    // Part of a minute counts as a whole one: 61 s gives 2 minutes and 3599999 ms gives 60. The
    // least is 1 minute, even with 0 ms left, so the text never says 0.
    for (const auto& [left, text] : cases) {
        EXPECT_EQ(PinVerificationController::_lockoutMessage(left).toStdString(),
                  std::string("Too many failed attempts. Try again in ") + text + ".")
            << left.count();
    }
}

TEST_F(PinControllersTest, PromptCountsAttemptsAndLocksOut) {
    ASSERT_TRUE(run(account.security.setupPin("1234")));
    PinVerificationController prompt(security);
    int verified = 0;
    QObject::connect(&prompt, &PinVerificationController::verified, [&] { ++verified; });

    prompt.pin = "";
    run(prompt._verifyPin());
    EXPECT_EQ(prompt.error(), "PIN cannot be empty");
    prompt.pin = "12345";
    run(prompt._verifyPin());
    EXPECT_EQ(prompt.error(), "PIN must be exactly 4 digits");
    EXPECT_FALSE(account.settings.contains("pinFailedAttempts"));  // not counted

    // Five wrong PINs lock the prompt. The first four count down from 4 to 1 remaining, and the
    // fifth, after the loop, gets the lockout text instead of "0 attempts remaining".
    for (int remaining = 4; remaining >= 1; --remaining) {
        prompt.pin = "9999";
        run(prompt._verifyPin());
        EXPECT_EQ(prompt.error(),
                  QStringLiteral("Incorrect PIN (%1 attempts remaining)").arg(remaining));
        EXPECT_EQ(prompt.pin, "");
    }
    prompt.pin = "9999";
    run(prompt._verifyPin());
    EXPECT_EQ(prompt.error(), "Too many failed attempts. Try again in 1 minute.");
    EXPECT_EQ(prompt.pin, "");

    // A new prompt opened during the lockout says so at once.
    clock.advance(1 * kSecond);
    PinVerificationController again(security);
    run(again._loadAttemptStatus());
    EXPECT_EQ(again.error(), "Too many failed attempts. Try again in 1 minute.");
    // The right PIN is not looked at while locked.
    again.pin = " 1234 ";
    run(again._verifyPin());
    EXPECT_EQ(again.error(), "Too many failed attempts. Try again in 1 minute.");

    // With the second already passed, this makes 60 in all, so the first lockout has just ended
    // and a new prompt opens without an error.
    clock.advance(59 * kSecond);
    PinVerificationController after(security);
    run(after._loadAttemptStatus());
    EXPECT_EQ(after.error(), "");
    // The second lockout is five minutes long.
    for (int i = 0; i < 5; ++i) {
        after.pin = "0000";
        run(after._verifyPin());
    }
    EXPECT_EQ(after.error(), "Too many failed attempts. Try again in 5 minutes.");
    // Of the 300 seconds one is left, which is rounded up to 1 minute. The next second ends the
    // lockout.
    clock.advance(299 * kSecond);
    run(after._loadAttemptStatus());
    EXPECT_EQ(after.error(), "Too many failed attempts. Try again in 1 minute.");
    clock.advance(1 * kSecond);

    // The first prompt still shows its old lockout text; a right PIN has to clear that and emit
    // verified once.
    prompt.pin = "1234";
    run(prompt._verifyPin());
    EXPECT_EQ(verified, 1);
    EXPECT_EQ(prompt.error(), "");
}

TEST_F(PinControllersTest, RecoveryChecksAndOutcomes) {
    PinRecoveryController recovery(security);
    int recovered = 0;
    QObject::connect(&recovery, &PinRecoveryController::recovered, [&] { ++recovered; });
    struct Case {
        const char* email;
        const char* pin;
        const char* confirm;
        const char* error;
    };
    // A blank address and one without an @ get the same text. The address is looked at before the
    // PINs, and the PIN format before the match.
    for (const Case& test : std::vector<Case>{
             {"  ", "1234", "1234", "Enter the store owner email address."},
             {"owner.ravi.in", "1234", "1234", "Enter the store owner email address."},
             {"o@r.in", "12", "12", "PIN must be exactly 4 digits"},
             {"o@r.in", "1234", "4321", "New PINs do not match"},
         }) {
        recovery.email = test.email;
        recovery.newPin = test.pin;
        recovery.confirmPin = test.confirm;
        run(recovery._recoverPin());
        EXPECT_EQ(recovery.error().toStdString(), test.error);
    }
    // The refused rows stopped at the controller; none reached the service.
    EXPECT_TRUE(security->resets.empty());

    // The spaces show what is trimmed: the address and both PINs are, so " 1234" and "1234 "
    // match, while the password is passed on exactly as typed.
    recovery.email = " o@r.in ";
    recovery.password = " pw ";
    recovery.newPin = " 1234";
    recovery.confirmPin = "1234 ";
    security->resetResult = {false, "This owner account does not match this store."};
    run(recovery._recoverPin());
    EXPECT_EQ(recovery.error(), "This owner account does not match this store.");
    EXPECT_EQ(security->resets.back(), (std::array<std::string, 3>{"o@r.in", " pw ", "1234"}));
    // Handed to the service, the password and the PINs are typed anew.
    EXPECT_EQ(recovery.email, " o@r.in ");
    // The joined text is empty just when all three fields are.
    EXPECT_EQ(recovery.password + recovery.newPin + recovery.confirmPin, "");
    const auto retype = [&] {
        recovery.password = " pw ";
        recovery.newPin = recovery.confirmPin = "1234";
    };
    // With no message from the service, the controller falls back to a text of its own.
    security->resetResult = {false, std::nullopt};
    retype();
    run(recovery._recoverPin());
    EXPECT_EQ(recovery.error(), "Unable to reset PIN.");
    security->resetThrows = true;
    retype();
    run(recovery._recoverPin());
    EXPECT_EQ(recovery.error(), "Error: no network");
    EXPECT_FALSE(recovery.busy());
    EXPECT_EQ(recovered, 0);
}

// With no owner signed in, the account line says so and the address field stays empty for typing.
TEST_F(PinControllersTest, RecoveryWithoutSignedInOwner) {
    PinRecoveryController recovery(security);
    run(recovery._loadSignedInEmail());
    EXPECT_EQ(recovery.accountLine(), "Account: Not available");
    EXPECT_EQ(recovery.email, "");
}

TEST_F(PinControllersTest, ChangePinChecksAndLockedState) {
    ASSERT_TRUE(run(account.security.setupPin("1234")));
    ChangePinController change(security);
    int changed = 0;
    QObject::connect(&change, &ChangePinController::pinChanged, [&] { ++changed; });
    struct Case {
        const char* current;
        const char* pin;
        const char* confirm;
        const char* error;
    };
    // The last row has a current PIN of two digits. It goes to the service as a wrong attempt, so
    // its length is not given away by a format error.
    for (const Case& test : std::vector<Case>{
             {" ", "5678", "5678", "Current PIN cannot be empty"},
             {"1234", "", "", "PIN cannot be empty"},
             {"1234", "56a8", "56a8", "PIN must be exactly 4 digits"},
             {"1234", "5678", "5679", "New PINs do not match"},
             {"12", "5678", "5678", "Incorrect PIN"},  // counted, not format-tested
         }) {
        change.currentPin = test.current;
        change.newPin = test.pin;
        change.confirmPin = test.confirm;
        run(change._changePin());
        EXPECT_EQ(change.error().toStdString(), test.error);
    }
    EXPECT_EQ(account.settings.getInt("pinFailedAttempts"), 1);
    // One attempt is already counted from the rows above, so these four make five and start the
    // lockout.
    for (int i = 0; i < 4; ++i) {
        run(account.security.verifyPinAttempt("0000"));
    }
    // Locked: the right current PIN is refused with the plain text.
    change.currentPin = "1234";
    change.newPin = change.confirmPin = "5678";
    run(change._changePin());
    EXPECT_EQ(change.error(), "Incorrect PIN");
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(change.currentPin + change.newPin + change.confirmPin, "");
    // One second past the one-minute lockout, the same input that was just refused has to succeed.
    clock.advance(61 * kSecond);
    change.currentPin = "1234";
    change.newPin = change.confirmPin = "5678";
    run(change._changePin());
    EXPECT_EQ(changed, 1);
    // Asks the service itself, so the test sees that the new PIN was stored and not just that the
    // signal came.
    EXPECT_TRUE(run(account.security.verifyPin("5678")));
}

}  // namespace
}  // namespace lumbrisk

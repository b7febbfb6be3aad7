#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

#include "core/clock.h"
#include "startup/form_parts.h"
#include "startup/pin_dialogs.h"
#include "startup/pin_setup_screen.h"
#include "startup_ui_support.h"

namespace lumbrisk {
namespace {

using namespace std::chrono_literals;
using testing::findVisible;
using testing::Gate;
using testing::run;
using testing::TempStores;
using testing::waitForDialog;

constexpr std::int64_t kSecond = 1000000;

// The real SecurityService, with single operations replaced where a test
// needs an outcome the local store cannot give.
class FakePinSecurity : public PinSecurity {
public:
    explicit FakePinSecurity(SecurityService& service) : PinSecurity(service), _service(service) {}

    QCoro::Task<bool> setupPin(std::string pin) override {
        if (setupThrows) {
            throw std::runtime_error("disk full");
        }
        if (setupAnswer) {
            co_return *setupAnswer;
        }
        co_return co_await PinSecurity::setupPin(std::move(pin));
    }
    QCoro::Task<PinRecoveryResult> resetPinWithStoreCredentials(std::string email,
                                                                std::string password,
                                                                std::string newPin) override {
        resets.push_back({email, password, newPin});
        co_await gate.wait();
        if (resetThrows) {
            throw std::runtime_error("no network");
        }
        if (resetResult.ok) {
            co_await _service.setupPin(newPin);
        }
        co_return resetResult;
    }
    QCoro::Task<std::optional<std::string>> sendPasswordResetForStoreEmail(
        std::string email) override {
        mails.push_back(email);
        co_return mailFailure;
    }
    QCoro::Task<std::optional<std::string>> getSignedInEmailAsync() override {
        co_await emailGate.wait();
        co_return signedInEmail;
    }

    std::optional<bool> setupAnswer;
    bool setupThrows = false;
    bool resetThrows = false;
    PinRecoveryResult resetResult{true, std::nullopt};
    std::vector<std::array<std::string, 3>> resets;
    std::vector<std::string> mails;
    std::optional<std::string> mailFailure;
    std::optional<std::string> signedInEmail;
    Gate gate;
    Gate emailGate;

private:
    SecurityService& _service;
};

class PinScreensTest : public ::testing::Test {
protected:
    PinScreensTest()
        : clock(1767225600LL * kSecond, 0),
          scoped(clock),
          security(std::make_shared<FakePinSecurity>(stores.security())) {
        host.resize(900, 700);
        host.show();
    }

    ManualClock clock;
    ScopedClock scoped;
    TempStores stores;
    std::shared_ptr<FakePinSecurity> security;
    QWidget host;
};

// --- setup --------------------------------------------------------------------

TEST_F(PinScreensTest, SetupChecksInOrder) {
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
    EXPECT_FALSE(stores.settings().contains("appSetupComplete"));
}

TEST_F(PinScreensTest, SetupStoresTheTrimmedPinAndRestarts) {
    int completions = 0;
    auto* screen = new PinSetupScreen([&] { ++completions; }, security, &host);
    screen->resize(host.size());
    screen->show();
    EXPECT_EQ(screen->objectName(), "pinSetupScreen");
    EXPECT_EQ(findVisible<QLabel>(screen, "pinSetupTitle")->text(), "Welcome to LUMBRISK");
    EXPECT_EQ(findVisible<QLabel>(screen, "pinSetupFootnote")->text(),
              "Forgot PIN? Use \"Forgot PIN?\" and verify your store account.");
    auto* pin = findVisible<QLineEdit>(screen, "setupPinField");
    EXPECT_EQ(pin->placeholderText(), "0000");
    EXPECT_EQ(pin->maxLength(), 4);
    EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
    QTest::keyClicks(pin, " 482");
    EXPECT_EQ(pin->displayText(), QString(4, QChar(kHiddenCharacter)));
    QTest::keyClicks(findVisible<QLineEdit>(screen, "setupConfirmPinField"), "482 ");
    QTest::keyClick(findVisible<QLineEdit>(screen, "setupConfirmPinField"), Qt::Key_Return);
    EXPECT_EQ(findVisible<QLabel>(screen, "setupPinError")->text(), "PIN must be exactly 4 digits");

    pin->setText("4821");
    findVisible<QLineEdit>(screen, "setupConfirmPinField")->setText("4821 ");
    QTest::keyClick(findVisible<QLineEdit>(screen, "setupConfirmPinField"), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return completions == 1; }, 10000));
    EXPECT_TRUE(run(stores.security().verifyPin("4821")));
    EXPECT_EQ(stores.settings().getBool("appSetupComplete"), true);
    auto* snack = host.findChild<QLabel*>("snackBar");
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->text(), "PIN set successfully!");
}

TEST_F(PinScreensTest, SetupFailures) {
    PinSetupController setup(security, [] { FAIL() << "completed"; });
    setup.pin = "1234";
    setup.confirmPin = "1234";
    security->setupAnswer = false;
    run(setup._setupPin());
    EXPECT_EQ(setup.error(), "Failed to set PIN");
    security->setupThrows = true;
    run(setup._setupPin());
    EXPECT_EQ(setup.error(), "Error: disk full");
    EXPECT_FALSE(setup.busy());
}

// --- prompt -------------------------------------------------------------------

TEST(PinLockoutTextTest, RoundsUpToWholeMinutes) {
    const std::vector<std::pair<std::chrono::microseconds, const char*>> cases = {
        {59500ms, "1 minute"}, {400ms, "1 minute"},       {0ms, "1 minute"},
        {60s, "1 minute"},     {61s, "2 minutes"},        {300s, "5 minutes"},
        {3600s, "60 minutes"}, {3599999ms, "60 minutes"},
    };
    for (const auto& [left, text] : cases) {
        EXPECT_EQ(PinVerificationController::_lockoutMessage(left).toStdString(),
                  std::string("Too many failed attempts. Try again in ") + text + ".")
            << left.count();
    }
}

TEST_F(PinScreensTest, PromptCountsAttemptsAndLocksOut) {
    ASSERT_TRUE(run(stores.security().setupPin("1234")));
    PinVerificationController prompt(security);
    int verified = 0;
    QObject::connect(&prompt, &PinVerificationController::verified, [&] { ++verified; });

    prompt.pin = "";
    run(prompt._verifyPin());
    EXPECT_EQ(prompt.error(), "PIN cannot be empty");
    prompt.pin = "12345";
    run(prompt._verifyPin());
    EXPECT_EQ(prompt.error(), "PIN must be exactly 4 digits");
    EXPECT_FALSE(stores.settings().contains("pinFailedAttempts"));  // not counted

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
    clock.advance(299 * kSecond);
    run(after._loadAttemptStatus());
    EXPECT_EQ(after.error(), "Too many failed attempts. Try again in 1 minute.");
    clock.advance(1 * kSecond);

    prompt.pin = "1234";
    run(prompt._verifyPin());
    EXPECT_EQ(verified, 1);
    EXPECT_EQ(prompt.error(), "");
}

TEST_F(PinScreensTest, PromptDialogAnswersTrueOnlyAfterAVerifiedPin) {
    ASSERT_TRUE(run(stores.security().setupPin("1234")));
    std::optional<bool> answer;
    auto task = testing::storeResult(PinVerificationDialog::show(&host, security), answer);
    auto* dialog = waitForDialog<PinVerificationDialog>("pinVerificationDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("pinPromptText")->text(),
              "Please verify your PIN to proceed");
    EXPECT_EQ(dialog->findChild<QPushButton*>("forgotPinButton")->text(),
              "Forgot PIN? Reset with owner password");
    auto* field = dialog->findChild<QLineEdit*>("pinField");
    QTest::keyClicks(field, "1111");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialog->findChild<QLabel*>("pinError")->text().startsWith("Incorrect"); },
        10000));
    EXPECT_EQ(field->text(), "");
    QTest::keyClicks(field, "1234");
    QTest::mouseClick(dialog->findChild<QPushButton*>("pinVerify"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
    EXPECT_TRUE(*answer);

    answer.reset();
    task = testing::storeResult(PinVerificationDialog::show(&host, security), answer);
    dialog = waitForDialog<PinVerificationDialog>("pinVerificationDialog");
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton*>("pinCancel"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
}

TEST_F(PinScreensTest, ForgotPinFromThePromptGrantsAccess) {
    ASSERT_TRUE(run(stores.security().setupPin("1234")));
    for (int i = 0; i < 5; ++i) {
        run(stores.security().verifyPinAttempt("0000"));
    }
    security->signedInEmail = "owner@ravi.in";
    std::optional<bool> answer;
    auto task = testing::storeResult(PinVerificationDialog::show(&host, security), answer);
    auto* prompt = waitForDialog<PinVerificationDialog>("pinVerificationDialog");
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return prompt->findChild<QLabel*>("pinError")->text() ==
               "Too many failed attempts. Try again in 1 minute.";
    }));
    QTest::mouseClick(prompt->findChild<QPushButton*>("forgotPinButton"), Qt::LeftButton);
    auto* recovery = waitForDialog("pinRecoveryDialog");
    ASSERT_NE(recovery, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return recovery->findChild<QLabel*>("recoveryAccount")->text() == "Account: owner@ravi.in";
    }));
    EXPECT_EQ(recovery->findChild<QLineEdit*>("recoveryEmail")->text(), "owner@ravi.in");
    QTest::keyClicks(recovery->findChild<QLineEdit*>("recoveryPassword"), "secret1");
    QTest::keyClicks(recovery->findChild<QLineEdit*>("recoveryNewPin"), "5678");
    QTest::keyClicks(recovery->findChild<QLineEdit*>("recoveryConfirmPin"), "5678");
    QTest::mouseClick(recovery->findChild<QPushButton*>("recoveryResetPin"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
    EXPECT_TRUE(*answer);
    EXPECT_EQ(security->resets.size(), 1u);
    EXPECT_EQ(security->resets[0],
              (std::array<std::string, 3>{"owner@ravi.in", "secret1", "5678"}));
    EXPECT_EQ(testing::openDialog("pinRecoveryDialog"), nullptr);
    EXPECT_EQ(testing::openDialog("pinVerificationDialog"), nullptr);
    auto* snack = host.findChild<QLabel*>("snackBar");
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->text(), "PIN reset successful. Access granted.");
}

// --- recovery -----------------------------------------------------------------

TEST_F(PinScreensTest, RecoveryChecksAndOutcomes) {
    PinRecoveryController recovery(security);
    int recovered = 0;
    QObject::connect(&recovery, &PinRecoveryController::recovered, [&] { ++recovered; });
    struct Case {
        const char* email;
        const char* pin;
        const char* confirm;
        const char* error;
    };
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
    EXPECT_TRUE(security->resets.empty());

    recovery.email = " o@r.in ";
    recovery.password = " pw ";
    recovery.newPin = " 1234";
    recovery.confirmPin = "1234 ";
    security->resetResult = {false, "This owner account does not match this store."};
    run(recovery._recoverPin());
    EXPECT_EQ(recovery.error(), "This owner account does not match this store.");
    EXPECT_EQ(security->resets.back(), (std::array<std::string, 3>{"o@r.in", " pw ", "1234"}));
    security->resetResult = {false, std::nullopt};
    run(recovery._recoverPin());
    EXPECT_EQ(recovery.error(), "Unable to reset PIN.");
    security->resetThrows = true;
    run(recovery._recoverPin());
    EXPECT_EQ(recovery.error(), "Error: no network");
    EXPECT_FALSE(recovery.busy());
    EXPECT_EQ(recovered, 0);
}

TEST_F(PinScreensTest, RecoveryDialogKeepsWhatWasTypedAndSendsResetMail) {
    security->emailGate.hold();
    security->signedInEmail = "owner@ravi.in";
    std::optional<bool> answer;
    auto task = testing::storeResult(PinRecoveryDialog::show(&host, security), answer);
    auto* dialog = waitForDialog("pinRecoveryDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("recoveryAccount")->text(), "Account: Not available");
    auto* email = dialog->findChild<QLineEdit*>("recoveryEmail");
    QTest::keyClicks(email, "other@ravi.in");
    security->emailGate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return dialog->findChild<QLabel*>("recoveryAccount")->text() == "Account: owner@ravi.in";
    }));
    EXPECT_EQ(email->text(), "other@ravi.in");

    auto* password = dialog->findChild<QLineEdit*>("recoveryPassword");
    auto* eye = password->findChild<QAction*>("recoveryPasswordToggle");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(eye->toolTip(), "Show password");
    eye->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(eye->toolTip(), "Hide password");

    security->mailFailure = "Enter a valid store account email.";
    QTest::mouseClick(dialog->findChild<QPushButton*>("recoveryResetPassword"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return dialog->findChild<QLabel*>("recoveryError")->text() ==
               "Enter a valid store account email.";
    }));
    security->mailFailure.reset();
    QTest::mouseClick(dialog->findChild<QPushButton*>("recoveryResetPassword"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.findChild<QLabel*>("snackBar") != nullptr; }));
    EXPECT_EQ(host.findChild<QLabel*>("snackBar")->text(),
              "Reset email sent. If you do not see it, check your spam/junk folder or add our "
              "email to your contacts.");
    EXPECT_EQ(security->mails, (std::vector<std::string>{"other@ravi.in", "other@ravi.in"}));
    EXPECT_EQ(dialog->findChild<QLabel*>("recoveryError")->text(), "");

    // While a reset runs, Cancel and the fields wait.
    security->gate.hold();
    QTest::keyClicks(dialog->findChild<QLineEdit*>("recoveryNewPin"), "1111");
    QTest::keyClicks(dialog->findChild<QLineEdit*>("recoveryConfirmPin"), "1111");
    QTest::mouseClick(dialog->findChild<QPushButton*>("recoveryResetPin"), Qt::LeftButton);
    EXPECT_FALSE(dialog->findChild<QPushButton*>("recoveryCancel")->isEnabled());
    EXPECT_FALSE(email->isEnabled());
    EXPECT_FALSE(eye->isEnabled() && password->isEnabled());
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    security->resetResult = {false, "Incorrect email or password."};
    security->gate.release();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialog->findChild<QPushButton*>("recoveryCancel")->isEnabled(); }));
    EXPECT_EQ(dialog->findChild<QLabel*>("recoveryError")->text(), "Incorrect email or password.");
    QTest::mouseClick(dialog->findChild<QPushButton*>("recoveryCancel"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
}

TEST_F(PinScreensTest, RecoveryWithoutSignedInOwner) {
    PinRecoveryController recovery(security);
    run(recovery._loadSignedInEmail());
    EXPECT_EQ(recovery.accountLine(), "Account: Not available");
    EXPECT_EQ(recovery.email, "");
}

// --- change -------------------------------------------------------------------

TEST_F(PinScreensTest, ChangePinChecksAndLockedState) {
    ASSERT_TRUE(run(stores.security().setupPin("1234")));
    ChangePinController change(security);
    int changed = 0;
    QObject::connect(&change, &ChangePinController::pinChanged, [&] { ++changed; });
    struct Case {
        const char* current;
        const char* pin;
        const char* confirm;
        const char* error;
    };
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
    EXPECT_EQ(stores.settings().getInt("pinFailedAttempts"), 1);
    for (int i = 0; i < 4; ++i) {
        run(stores.security().verifyPinAttempt("0000"));
    }
    // Locked: the right current PIN is refused with the plain text.
    change.currentPin = "1234";
    change.newPin = change.confirmPin = "5678";
    run(change._changePin());
    EXPECT_EQ(change.error(), "Incorrect PIN");
    EXPECT_EQ(changed, 0);
    clock.advance(61 * kSecond);
    run(change._changePin());
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(run(stores.security().verifyPin("5678")));
}

TEST_F(PinScreensTest, ChangeDialogClosesWithASnackBar) {
    ASSERT_TRUE(run(stores.security().setupPin("1234")));
    bool done = false;
    auto task = testing::markDone(ChangePinDialog::show(&host, security), done);
    auto* dialog = waitForDialog("changePinDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QPushButton*>("forgotCurrentPinButton")->text(),
              "Forgot current PIN?");
    QTest::keyClicks(dialog->findChild<QLineEdit*>("changeCurrentPin"), "1234");
    QTest::keyClicks(dialog->findChild<QLineEdit*>("changeNewPin"), "2468");
    QTest::keyClicks(dialog->findChild<QLineEdit*>("changeConfirmPin"), "2468");
    QTest::mouseClick(dialog->findChild<QPushButton*>("changeSave"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    EXPECT_EQ(host.findChild<QLabel*>("snackBar")->text(), "PIN changed successfully");
    EXPECT_TRUE(run(stores.security().verifyPin("2468")));
}

TEST_F(PinScreensTest, ChangeDialogForgotCurrentPin) {
    ASSERT_TRUE(run(stores.security().setupPin("1234")));
    bool done = false;
    auto task = testing::markDone(ChangePinDialog::show(&host, security), done);
    auto* dialog = waitForDialog("changePinDialog");
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton*>("forgotCurrentPinButton"), Qt::LeftButton);
    auto* recovery = waitForDialog("pinRecoveryDialog");
    ASSERT_NE(recovery, nullptr);
    QTest::keyClicks(recovery->findChild<QLineEdit*>("recoveryEmail"), "o@r.in");
    QTest::keyClicks(recovery->findChild<QLineEdit*>("recoveryNewPin"), "7777");
    QTest::keyClicks(recovery->findChild<QLineEdit*>("recoveryConfirmPin"), "7777");
    QTest::mouseClick(recovery->findChild<QPushButton*>("recoveryResetPin"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    EXPECT_EQ(host.findChild<QLabel*>("snackBar")->text(), "PIN reset successful.");
    EXPECT_TRUE(run(stores.security().verifyPin("7777")));
}

}  // namespace
}  // namespace lumbrisk

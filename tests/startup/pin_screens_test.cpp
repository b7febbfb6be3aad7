/*
 * Drives the PIN setup, verification, recovery and change screens with simulated keys and clicks,
 * over a PIN store in temporary storage wrapped by a fake whose replies a test can set or hold
 * back. Screens and dialogs sit on the fixture's host window, and widgets are looked up by object
 * name. A dialog is shown through a task: the test waits for it to appear, acts on it, then spins
 * the event loop until the task delivers its answer. Outcomes are read from error texts, the snack
 * bar, keyboard focus and the store itself.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

#include "core/clock.h"
#include "fake_pin_security.h"
#include "startup/views/change_pin_dialog.h"
#include "startup/views/pin_recovery_dialog.h"
#include "startup/views/pin_setup_screen.h"
#include "startup/views/pin_verification_dialog.h"
#include "startup_ui_support.h"
#include "support/paced_keys.h"
#include "ui/widgets/form_field.h"

namespace lumbrisk {
namespace {

using namespace std::chrono_literals;
using testing::FakePinSecurity;
using testing::findVisible;
using testing::run;
using testing::TempStores;
using testing::waitForDialog;

// Turns whole seconds into the clock's unit. The start time, 1767225600 * 1000000, is far beyond
// 32 bits, hence the 64-bit type.
constexpr std::int64_t kSecond = 1000000;

// GoogleTest builds a new fixture for each test, so a PIN set or a flag changed on the fake in one
// test does not reach the next.
class PinScreensTest : public ::testing::Test {
protected:
    PinScreensTest()
        : clock(1767225600LL * kSecond, 0),
          scoped(clock),
          security(std::make_shared<FakePinSecurity>(stores.security())) {
        host.resize(900, 700);
        // Qt counts a child widget as visible only while its window is shown, so the host has to
        // be up before a test looks for visible fields.
        host.show();
    }

    // The declaration order matters. The clock comes before the scope that refers to it, and the
    // stores before the fake that is built from them. Destruction runs backwards, so the host and
    // the screens it owns go first, while the fake, the stores and the clock still exist.
    ManualClock clock;
    ScopedClock scoped;
    TempStores stores;
    // Shared with the screens, while the test keeps its own pointer to set replies and read back
    // what was recorded.
    std::shared_ptr<FakePinSecurity> security;
    QWidget host;
};

// A dialog over a start-up screen is drawn inside the screen's window, never
// a window of its own the window system hands the keys to.
void expectDrawnIn(const QWidget* dialog, const QWidget* window) {
    // A QDialog counts as a window by default even when it has a parent, so passing the host as
    // parent is not enough to meet this. The object name in the message tells which dialog failed.
    EXPECT_FALSE(dialog->isWindow()) << dialog->objectName().toStdString();
    EXPECT_EQ(dialog->window(), window) << dialog->objectName().toStdString();
}

// --- setup --------------------------------------------------------------------

TEST_F(PinScreensTest, SetupStoresTheTrimmedPinAndRestarts) {
    int completions = 0;
    // The host is the parent and deletes the screen in the fixture's teardown, so the test must
    // not delete it.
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
    // Typed at a person's pace: a run at a scanner's is refused unchecked.
    testing::PacedKeys keys;
    // Four characters that trim to three digits. The field still shows four masks, because the
    // space stays in the text, but the PIN counts as 482. The second field's "482 " trims to the
    // same, so the length is the only thing left to complain about.
    keys.typeInto(pin, " 482");
    EXPECT_EQ(pin->displayText(), QString(4, QChar(kHiddenCharacter)));
    keys.typeInto(findVisible<QLineEdit>(screen, "setupConfirmPinField"), "482 ");
    keys.pressInto(findVisible<QLineEdit>(screen, "setupConfirmPinField"), Qt::Key_Return);
    EXPECT_EQ(findVisible<QLabel>(screen, "setupPinError")->text(), "PIN must be exactly 4 digits");

    // Setting the text sends no key events, so typing pace plays no part here. The trailing space
    // in the second field must not make the two PINs differ.
    pin->setText("4821");
    findVisible<QLineEdit>(screen, "setupConfirmPinField")->setText("4821 ");
    QTest::keyClick(findVisible<QLineEdit>(screen, "setupConfirmPinField"), Qt::Key_Return);
    // The wait runs the event loop, which the PIN work needs to finish. Comparing with exactly 1
    // also rejects a callback that ran twice before the check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return completions == 1; }, 60000));
    // The message first: checking the PIN spins the event loop, and on a busy
    // machine that can outlast the bar's own timer.
    auto* snack = host.findChild<QLabel*>("snackBar");
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->text(), "PIN set successfully!");
    // Asked of the store and not of the fake, so it shows that the PIN was really saved.
    EXPECT_TRUE(run(stores.security().verifyPin("4821")));
    EXPECT_EQ(stores.settings().getBool("appSetupComplete"), true);
}

TEST_F(PinScreensTest, PromptDialogAnswersTrueOnlyAfterAVerifiedPin) {
    ASSERT_TRUE(run(stores.security().setupPin("1234")));
    // Empty means the dialog has not answered yet, which a plain bool could not tell apart from a
    // false answer.
    std::optional<bool> answer;
    auto task = testing::storeResult(PinVerificationDialog::show(&host, security), answer);
    auto* dialog = waitForDialog<PinVerificationDialog>("pinVerificationDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("pinPromptText")->text(),
              "Please verify your PIN to proceed");
    EXPECT_EQ(dialog->findChild<QPushButton*>("forgotPinButton")->text(),
              "Forgot PIN? Reset with owner password");
    auto* field = dialog->findChild<QLineEdit*>("pinField");
    testing::PacedKeys keys;
    keys.typeInto(field, "1111");
    keys.pressInto(field, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialog->findChild<QLabel*>("pinError")->text().startsWith("Incorrect"); },
        10000));
    // The wrong PIN has to be cleared, or the four-digit field would still be full of 1111 and
    // drop the digits typed next.
    EXPECT_EQ(field->text(), "");
    // Typed without pacing and submitted with the button instead of Return; the PIN must still be
    // checked.
    QTest::keyClicks(field, "1234");
    QTest::mouseClick(dialog->findChild<QPushButton*>("pinVerify"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 60000));
    EXPECT_TRUE(*answer);

    // Without the reset, the true from the first dialog would satisfy the next wait at once and
    // the cancelled dialog would never be tested.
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
    // Uses up the attempts directly on the store, so the prompt opens already locked. The point is
    // that recovery stays reachable in that state.
    for (int i = 0; i < 5; ++i) {
        run(stores.security().verifyPinAttempt("0000"));
    }
    // Set before the prompt opens, so that the recovery dialog can find the account and fill in
    // its email field.
    security->signedInEmail = "owner@ravi.in";
    std::optional<bool> answer;
    auto task = testing::storeResult(PinVerificationDialog::show(&host, security), answer);
    auto* prompt = waitForDialog<PinVerificationDialog>("pinVerificationDialog");
    ASSERT_NE(prompt, nullptr);
    expectDrawnIn(prompt, &host);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return prompt->findChild<QLabel*>("pinError")->text() ==
               "Too many failed attempts. Try again in 1 minute.";
    }));
    QTest::mouseClick(prompt->findChild<QPushButton*>("forgotPinButton"), Qt::LeftButton);
    auto* recovery = waitForDialog("pinRecoveryDialog");
    ASSERT_NE(recovery, nullptr);
    expectDrawnIn(recovery, &host);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return recovery->findChild<QLabel*>("recoveryAccount")->text() == "Account: owner@ravi.in";
    }));
    EXPECT_EQ(recovery->findChild<QLineEdit*>("recoveryEmail")->text(), "owner@ravi.in");
    QTest::keyClicks(recovery->findChild<QLineEdit*>("recoveryPassword"), "secret1");
    QTest::keyClicks(recovery->findChild<QLineEdit*>("recoveryNewPin"), "5678");
    QTest::keyClicks(recovery->findChild<QLineEdit*>("recoveryConfirmPin"), "5678");
    QTest::mouseClick(recovery->findChild<QPushButton*>("recoveryResetPin"), Qt::LeftButton);
    // Nothing more is clicked in the prompt: the finished reset alone must make it answer true,
    // although its own PIN check is still locked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 60000));
    EXPECT_TRUE(*answer);
    EXPECT_EQ(security->resets.size(), 1u);
    // The fake records each reset as email, password and new PIN, in that order.
    EXPECT_EQ(security->resets[0],
              (std::array<std::string, 3>{"owner@ravi.in", "secret1", "5678"}));
    // Both layers must be gone, the recovery dialog and the prompt beneath it.
    EXPECT_EQ(testing::openDialog("pinRecoveryDialog"), nullptr);
    EXPECT_EQ(testing::openDialog("pinVerificationDialog"), nullptr);
    auto* snack = host.findChild<QLabel*>("snackBar");
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->text(), "PIN reset successful. Access granted.");
}

// --- recovery -----------------------------------------------------------------

TEST_F(PinScreensTest, RecoveryDialogKeepsWhatWasTypedAndSendsResetMail) {
    // Held before the dialog is shown, so the email lookup is still pending while the test types.
    // That makes the late arrival of the account certain and not a matter of timing.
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
    // The late account email updates the label but must not overwrite typed text. An untouched
    // field is filled in, as the test before this one checks.
    EXPECT_EQ(email->text(), "other@ravi.in");

    auto* password = dialog->findChild<QLineEdit*>("recoveryPassword");
    // The eye is an action belonging to the line edit, so it is looked up under the password field
    // and not under the dialog.
    auto* eye = password->findChild<QAction*>("recoveryPasswordToggle");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(eye->toolTip(), "Show password");
    eye->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(eye->toolTip(), "Hide password");

    // Makes the fake fail mail requests with this text, which the dialog has to show unchanged.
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
    // Two entries because the fake records the failed request as well as the successful one. Both
    // carry the typed address, not the signed-in one.
    EXPECT_EQ(security->mails, (std::vector<std::string>{"other@ravi.in", "other@ravi.in"}));
    EXPECT_EQ(dialog->findChild<QLabel*>("recoveryError")->text(), "");

    // While a reset runs, Cancel and the fields wait.
    security->gate.hold();
    QTest::keyClicks(dialog->findChild<QLineEdit*>("recoveryNewPin"), "1111");
    QTest::keyClicks(dialog->findChild<QLineEdit*>("recoveryConfirmPin"), "1111");
    QTest::mouseClick(dialog->findChild<QPushButton*>("recoveryResetPin"), Qt::LeftButton);
    EXPECT_FALSE(dialog->findChild<QPushButton*>("recoveryCancel")->isEnabled());
    EXPECT_FALSE(email->isEnabled());
    // Passes when either one is disabled, since the eye sits inside the field and a disabled field
    // takes no clicks for it.
    EXPECT_FALSE(eye->isEnabled() && password->isEnabled());
    // Escape ends in the same call on a dialog, so disabling the Cancel button alone would not
    // keep it open.
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    // Set while the reset is still held, so that it ends in failure once the gate opens.
    security->resetResult = {false, "Incorrect email or password."};
    security->gate.release();
    // Cancel coming back is the sign that the reset has ended; only then is the error text read.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialog->findChild<QPushButton*>("recoveryCancel")->isEnabled(); }));
    EXPECT_EQ(dialog->findChild<QLabel*>("recoveryError")->text(), "Incorrect email or password.");
    QTest::mouseClick(dialog->findChild<QPushButton*>("recoveryCancel"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
}

TEST_F(PinScreensTest, ChangeDialogClosesWithASnackBar) {
    ASSERT_TRUE(run(stores.security().setupPin("1234")));
    bool done = false;
    // Only the end of this dialog is tracked, not a yes or no. Whether the PIN changed is read
    // from the snack bar and the store.
    auto task = testing::markDone(ChangePinDialog::show(&host, security), done);
    auto* dialog = waitForDialog("changePinDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QPushButton*>("forgotCurrentPinButton")->text(),
              "Forgot current PIN?");
    QTest::keyClicks(dialog->findChild<QLineEdit*>("changeCurrentPin"), "1234");
    QTest::keyClicks(dialog->findChild<QLineEdit*>("changeNewPin"), "2468");
    QTest::keyClicks(dialog->findChild<QLineEdit*>("changeConfirmPin"), "2468");
    QTest::mouseClick(dialog->findChild<QPushButton*>("changeSave"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 60000));
    EXPECT_EQ(host.findChild<QLabel*>("snackBar")->text(), "PIN changed successfully");
    EXPECT_TRUE(run(stores.security().verifyPin("2468")));
}

TEST_F(PinScreensTest, ChangeDialogForgotCurrentPin) {
    ASSERT_TRUE(run(stores.security().setupPin("1234")));
    bool done = false;
    auto task = testing::markDone(ChangePinDialog::show(&host, security), done);
    auto* dialog = waitForDialog("changePinDialog");
    ASSERT_NE(dialog, nullptr);
    expectDrawnIn(dialog, &host);
    QTest::mouseClick(dialog->findChild<QPushButton*>("forgotCurrentPinButton"), Qt::LeftButton);
    auto* recovery = waitForDialog("pinRecoveryDialog");
    ASSERT_NE(recovery, nullptr);
    expectDrawnIn(recovery, &host);
    // No signed-in account is set in this test, so the email has to be typed.
    QTest::keyClicks(recovery->findChild<QLineEdit*>("recoveryEmail"), "o@r.in");
    QTest::keyClicks(recovery->findChild<QLineEdit*>("recoveryNewPin"), "7777");
    QTest::keyClicks(recovery->findChild<QLineEdit*>("recoveryConfirmPin"), "7777");
    QTest::mouseClick(recovery->findChild<QPushButton*>("recoveryResetPin"), Qt::LeftButton);
    // Save is never clicked: a successful reset must end the change dialog too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 60000));
    // The prompt's message adds "Access granted." after a reset; here nothing was waiting for
    // access, so it is left out.
    EXPECT_EQ(host.findChild<QLabel*>("snackBar")->text(), "PIN reset successful.");
    // The fake passes a successful reset on to the store it wraps, so the new PIN can be checked
    // there.
    EXPECT_TRUE(run(stores.security().verifyPin("7777")));
}

// --- keyboard focus -----------------------------------------------------------

TEST_F(PinScreensTest, AfterAWrongPinTheNextPinIsTypedIntoTheField) {
    ASSERT_TRUE(run(stores.security().setupPin("1234")));
    std::optional<bool> answer;
    auto task = testing::storeResult(PinVerificationDialog::show(&host, security), answer);
    auto* dialog = waitForDialog<PinVerificationDialog>("pinVerificationDialog");
    ASSERT_NE(dialog, nullptr);
    // Qt gives a widget keyboard focus only in an active window, so the focus checks below would
    // fail before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    auto* field = dialog->findChild<QLineEdit*>("pinField");
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    // Typed where the focus is, as a user would.
    testing::PacedKeys keys;
    keys.typeInto(QApplication::focusWidget(), "1111");
    keys.pressInto(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialog->findChild<QLabel*>("pinError")->text().startsWith("Incorrect"); },
        10000));
    // The error text can appear before the focus is back, and keys sent too early would go to
    // another widget.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    keys.typeInto(QApplication::focusWidget(), "1234");
    keys.pressInto(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 60000));
    EXPECT_TRUE(*answer);
}

TEST_F(PinScreensTest, SetupOpensOnThePinAndReturnsToTheFieldInError) {
    auto* screen = new PinSetupScreen([] {}, security, &host);
    screen->resize(host.size());
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    auto* pin = findVisible<QLineEdit>(screen, "setupPinField");
    auto* confirm = findVisible<QLineEdit>(screen, "setupConfirmPinField");
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->hasFocus(); }));
    QTest::keyClicks(pin, "4821");
    // Differs from 4821 in the last digit only, so the length is right and the mismatch is
    // reported. The focus then belongs in the second field.
    QTest::keyClicks(confirm, "4822");
    QTest::keyClick(confirm, Qt::Key_Return);
    EXPECT_EQ(findVisible<QLabel>(screen, "setupPinError")->text(), "New PINs do not match");
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirm->hasFocus(); }));
    // Moves the focus off the confirmation field, so the second half does not start from the first
    // error's state. The PIN 48 is too short and also differs from the confirmation; the length is
    // what gets reported, with the focus on the first field.
    pin->setFocus();
    pin->setText("48");
    QTest::mouseClick(findVisible<QPushButton>(screen, "setPinButton"), Qt::LeftButton);
    EXPECT_EQ(findVisible<QLabel>(screen, "setupPinError")->text(), "PIN must be exactly 4 digits");
    ASSERT_TRUE(QTest::qWaitFor([&] { return pin->hasFocus(); }));
}

}  // namespace
}  // namespace lumbrisk

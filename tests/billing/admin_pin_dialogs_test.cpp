/*
 * Drives the admin PIN prompt and the PIN reset form as real widgets: the tests type keys, click
 * buttons, then read labels, fields and dialog results. The verify and submit callbacks of a
 * request play the service; they answer through ready-made coroutines and record in the test's
 * locals what they were given. A check may end after the key press returns, so the tests spin the
 * event loop until the dialog is no longer busy or has closed. Text copied from a PIN field before
 * it is submitted or left shows afterwards whether its storage was overwritten. A prompt started
 * through askAdminPin is a task, and its dialog has to be closed before the task can be run to its
 * end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "billing/admin/admin_pin_dialogs.h"
#include "billing/admin/admin_settings_dialog.h"
#include "billing/billing_views_support.h"
#include "support/shown_layers.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/key_road.h"

#include "support/event_loop.h"
#include "support/paced_keys.h"
#include "support/task_runner.h"

namespace lumbrisk::testing {

using billing_views_test::grabIfAsked;
namespace {

// The callbacks must return a task even when the answer is known at once. The value is taken by
// copy, so the coroutine owns it and does not depend on the caller's local, such as `next` in the
// verify callback below.
QCoro::Task<AdminPinCheck> answerCheck(AdminPinCheck check) {
    co_return check;
}

// An error text stands for a refused reset and nullopt for a successful one.
QCoro::Task<std::optional<std::string>> answerError(std::optional<std::string> error) {
    co_return error;
}

// Every character of `text` is a zero: its storage was overwritten.
bool overwritten(const QString& text) {
    // std::all_of is true for an empty range, so without the first test a copy that was empty from
    // the start would pass as overwritten.
    return !text.isEmpty() &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() == 0; });
}

TEST(AdminPinDialogView, WrongThenLockedThenRight) {
    // One answer is taken from the front for each check. The test submits three times, and a
    // fourth check would call front() on an empty vector, so a new submission below needs a new
    // answer here.
    std::vector<AdminPinCheck> answers = {
        {AdminPinCheck::Outcome::wrong, "Wrong PIN"},
        {AdminPinCheck::Outcome::locked, "Too many wrong PINs. Try again in 1 min."},
        {AdminPinCheck::Outcome::accepted, ""}};
    std::vector<std::string> entries;
    AdminPinRequest request;
    request.reason = "delete product";
    request.storedPin = "unused";
    // The entry is copied into a std::string because the parameter ends with this call. The
    // vectors captured by reference are declared before the dialog and so outlive it.
    request.verify = [&](SecretText entry) {
        entries.emplace_back(entry.view());
        AdminPinCheck next = answers.front();
        answers.erase(answers.begin());
        return answerCheck(next);
    };
    AdminPinDialog dialog(request);
    dialog.resize(420, 300);
    dialog.show();
    EXPECT_EQ(dialog.findChild<QLabel*>("adminPinReason")->text(), "Required to delete product.");
    QLineEdit* pin = dialog.pinField()->edit();
    testing::PacedKeys keys;
    keys.typeInto(pin, "12a34");
    EXPECT_EQ(pin->text(), "1234");  // digits only
    // Checked, the field's text is overwritten where it is stored (a copy
    // taken before shares that storage) and the field is empty: the next
    // PIN is typed anew.
    QString typed = pin->text();
    keys.pressInto(pin, Qt::Key_Return);
    // The result of the wait is not tested here; if the time ran out, the expectations on the
    // error label and the field would fail and tell it.
    spinUntil([&] { return !dialog.isBusy(); }, std::chrono::seconds(10));
    EXPECT_EQ(dialog.findChild<QLabel*>("adminPinError")->text(), "Wrong PIN");
    EXPECT_EQ(pin->text(), "");
    EXPECT_TRUE(overwritten(typed));
    grabIfAsked(&dialog, QStringLiteral("admin_pin_wrong"));
    keys.typeInto(pin, "5678");
    // Taken again before submitting: the earlier copy still holds the zeros of the first PIN, and
    // after the check the field is empty.
    typed = pin->text();
    // The first try goes by Return, this one by the Enter key and the third by the button, so the
    // three ways to submit are each run once.
    keys.pressInto(pin, Qt::Key_Enter);
    spinUntil([&] { return !dialog.isBusy(); }, std::chrono::seconds(10));
    EXPECT_EQ(dialog.findChild<QLabel*>("adminPinError")->text(),
              "Too many wrong PINs. Try again in 1 min.");
    EXPECT_EQ(pin->text(), "");
    EXPECT_TRUE(overwritten(typed));
    // The dialog takes another PIN after a locked answer and hands it to verify again. Whether a
    // try counts during a lock is decided by verify, not by the dialog.
    QTest::keyClicks(pin, "2468");
    typed = pin->text();
    QTest::mouseClick(dialog.findChild<QPushButton*>("unlockButton"), Qt::LeftButton);
    // Waits for Accepted instead of for the end of the check, since Accepted is what closes the
    // prompt with a yes; a QDialog starts out with the result Rejected.
    EXPECT_TRUE(
        spinUntil([&] { return dialog.result() == QDialog::Accepted; }, std::chrono::seconds(10)));
    EXPECT_EQ(pin->text(), "");
    EXPECT_TRUE(overwritten(typed));
    // Three entries in order prove that each submission reached verify once, and that the letter
    // in "12a34" was dropped before the check.
    EXPECT_EQ(entries, (std::vector<std::string>{"1234", "5678", "2468"}));
}

// Closed unchecked (Cancel, Escape) or gone, the prompt leaves nothing of a
// typed PIN in its field.
TEST(AdminPinDialogView, APinTypedAndLeftIsOverwrittenAsThePromptCloses) {
    // Each case gives one way to leave the prompt; the name goes into the trace of a failure.
    const struct {
        const char* name;
        std::function<void(AdminPinDialog&)> leave;
    } cases[] = {
        {"Cancel", [](AdminPinDialog& d) { d.findChild<QPushButton*>("cancelButton")->click(); }},
        {"Escape",
         [](AdminPinDialog& d) { QTest::keyClick(d.pinField()->edit(), Qt::Key_Escape); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdminPinRequest request;
        request.reason = "open logs";
        // Leaving the prompt must not check the typed PIN, so a call here fails the test. It still
        // returns a value, so the dialog would get its answer and the test could go on.
        request.verify = [](SecretText) -> QCoro::Task<AdminPinCheck> {
            ADD_FAILURE() << "checked";
            co_return AdminPinCheck{};
        };
        AdminPinDialog dialog(request);
        dialog.show();
        QTest::keyClicks(dialog.pinField()->edit(), "9753");
        // Shares its storage with the field. If the field were merely cleared, this copy would
        // keep "9753" and overwritten() would be false.
        const QString typed = dialog.pinField()->edit()->text();
        c.leave(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(dialog.pinField()->edit()->text(), "");
        EXPECT_TRUE(overwritten(typed));
    }
    // Deleted while open.
    auto* dialog = new AdminPinDialog(AdminPinRequest{});
    dialog->show();
    QTest::keyClicks(dialog->pinField()->edit(), "8642");
    const QString typed = dialog->pinField()->edit()->text();
    // The prompt is on the heap so that the test chooses the moment it dies. `typed` holds a
    // reference to the shared text, so reading it after the delete is valid.
    delete dialog;
    EXPECT_TRUE(overwritten(typed));
}

// The prompt comes up on its own (a manual item asks for it), drawn in the
// window with the keys from the moment it shows: a PIN typed as it comes up
// goes into its field, and the key road keeps nothing of it.
TEST(AdminPinDialogView, APinTypedAsThePromptComesUpReachesItsField) {
    installDialogFirstFieldFocus();
    QWidget screen;
    screen.resize(800, 600);
    screen.show();
    QApplication::setActiveWindow(&screen);
    // The digits are later sent to this window's handle, so the test stops here if the window
    // never becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    std::vector<std::string> entries;
    AdminPinRequest request;
    request.reason = "add a manual item";
    request.storedPin = "unused";
    request.verify = [&](SecretText entry) {
        entries.emplace_back(entry.view());
        return answerCheck({AdminPinCheck::Outcome::accepted, ""});
    };
    // The prompt has to be on screen when this call returns, because the search that follows does
    // not spin the event loop. The task is kept until the end of the test, where it is run to its
    // result.
    QCoro::Task<bool> prompt = askAdminPin(&screen, request);
    // A QPointer turns null when the dialog is deleted, which may happen once the PIN is accepted;
    // the code after the Return key therefore tests it before use.
    QPointer<QDialog> shown;
    for (QWidget* top : lumbrisk::testing::shownLayers()) {
        if (top->objectName() == QLatin1String("adminPinDialog") && top->isVisible()) {
            shown = qobject_cast<QDialog*>(top);
        }
    }
    ASSERT_NE(shown, nullptr);
    // What the road holds of each digit as it reads it, before the prompt
    // takes it: the run and a copy of its text (sharing its storage).
    std::vector<std::shared_ptr<const KeyRun>> runs;
    std::vector<QString> texts;
    // Declared after the vectors that the callback writes to, so it is destroyed before them.
    QObject probe;
    KeyRoad::add(
        KeyStage::openingHold, "runProbe", &screen,
        [&](KeyVisit& visit) {
            // Lets through a press at its first stop that carries text and a run, so a digit is
            // recorded once and not again at a later stop or on its release.
            if (visit.isPress() && visit.firstStop && visit.reading.text &&
                visit.reading.runSoFar) {
                EXPECT_EQ(visit.reading.target, KeyTarget::secretField)
                    << "read as typed into the prompt's field";
                runs.push_back(visit.reading.runSoFar);
                texts.push_back(visit.reading.runSoFar->text());
            }
            // False leaves the key to go on its way: the digits still reach the prompt, as the
            // entry "2468" shows at the end.
            return false;
        },
        KeyReach::windowAndAbove, &probe);
    // The prompt is a widget inside the screen's window and has no window of its own, which is why
    // the keys are sent to the screen's window handle.
    EXPECT_FALSE(shown->isWindow());
    // A person's PIN: 60 ms a key, its Enter too.
    testing::PacedKeys keys;
    for (const Qt::Key key : {Qt::Key_2, Qt::Key_4, Qt::Key_6, Qt::Key_8}) {
        keys.pressInto(screen.windowHandle(), key);
    }
    // One run for each of the four digits. With none recorded, the loop below would pass without
    // having looked at anything.
    ASSERT_EQ(runs.size(), 4u);
    // A run counts as keeping something if just one of its text, keys or stops is left.
    const auto keeps = [](const KeyRun& run) {
        return !run.text().isEmpty() || !run.keys().empty() || !run.stops().empty();
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        // The two records show different moments: runs[i] is the shared run as it stands now,
        // after the last digit, while texts[i] is its text as the digit was read. Both must be
        // empty.
        EXPECT_TRUE(runs[i]->secret());
        EXPECT_FALSE(keeps(*runs[i]));
        EXPECT_TRUE(texts[i].isEmpty()) << texts[i].toStdString();
    }
    // Looked at before Return is pressed, while the PIN is typed but not yet submitted.
    ASSERT_NE(KeyRoad::runNow(), nullptr);
    EXPECT_FALSE(keeps(*KeyRoad::runNow()));
    keys.pressInto(screen.windowHandle(), Qt::Key_Return);
    spinUntil([&] { return shown.isNull() || !shown->isVisible(); }, std::chrono::seconds(10));
    EXPECT_EQ(entries, (std::vector<std::string>{"2468"}));
    // If the wait ran out and the prompt still stands, it is closed here, so that running the task
    // below can come to an end.
    if (shown) {
        shown->reject();
    }
    // Finishes the task while `screen` and `entries`, which the prompt and its callback use, are
    // still alive.
    run(std::move(prompt));
}

// One dialog goes through three submissions: a mismatch stopped in the form (0 calls), a refusal
// by the service (1 call) and a success (2 calls).
TEST(AdminPinRecoveryDialogView, FormChecksStayLocalAndTheServiceTextShows) {
    int calls = 0;
    AdminPinResetRequest request;
    // Without an e-mail in the request, the account label asks for one to be entered by hand.
    request.email = "";
    // The answer depends on the count: the first call returns the error text, the second nullopt,
    // which lets the dialog close as accepted.
    request.submit = [&](std::string, SecretText, SecretText, SecretText) {
        ++calls;
        return answerError(
            calls == 1 ? std::optional<std::string>("This owner account does not match this store.")
                       : std::nullopt);
    };
    AdminPinRecoveryDialog dialog(request);
    dialog.resize(420, 560);
    dialog.show();
    EXPECT_EQ(dialog.findChild<QLabel*>("recoveryAccount")->text(),
              "Account session was not found. Enter the owner email manually.");
    dialog.emailField()->edit()->setText("owner@shop.in");
    dialog.passwordField()->edit()->setText("secret");
    testing::PacedKeys keys;
    keys.typeInto(dialog.newPinField()->edit(), "2468");
    keys.typeInto(dialog.confirmField()->edit(), "2469");
    // 2468 against 2469: the form finds the difference itself, so `calls` is still 0 below.
    keys.pressInto(dialog.confirmField()->edit(), Qt::Key_Return);
    spinUntil([&] { return !dialog.isBusy(); }, std::chrono::seconds(10));
    EXPECT_EQ(dialog.errorText(), "Admin PIN confirmation does not match.");
    EXPECT_EQ(calls, 0);

    // Correcting the confirmation is enough for the next try to get through, so a refusal by the
    // form, unlike one by the service, leaves the new PIN in its field.
    dialog.confirmField()->edit()->setText("2468");
    QTest::mouseClick(dialog.findChild<QPushButton*>("resetAdminPinButton"), Qt::LeftButton);
    // "Not busy" is also true before a submission begins, so the wait asks for the call as well.
    spinUntil([&] { return calls == 1 && !dialog.isBusy(); }, std::chrono::seconds(10));
    EXPECT_EQ(dialog.errorText(), "This owner account does not match this store.");
    EXPECT_TRUE(dialog.findChild<QPushButton*>("cancelButton")->isEnabled());
    grabIfAsked(&dialog, QStringLiteral("admin_pin_reset_error"));
    // Checked, the password and the PINs are typed anew; the e-mail stays.
    EXPECT_EQ(dialog.emailField()->edit()->text(), "owner@shop.in");
    for (FormField* secret :
         {dialog.passwordField(), dialog.newPinField(), dialog.confirmField()}) {
        EXPECT_EQ(secret->edit()->text(), "") << secret->edit()->objectName().toStdString();
    }
    // The three emptied fields are filled again but not the e-mail, so the second call relies on
    // the address kept from the first.
    dialog.passwordField()->edit()->setText("secret");
    QTest::keyClicks(dialog.newPinField()->edit(), "2468");
    QTest::keyClicks(dialog.confirmField()->edit(), "2468");

    QTest::mouseClick(dialog.findChild<QPushButton*>("resetAdminPinButton"), Qt::LeftButton);
    EXPECT_TRUE(
        spinUntil([&] { return dialog.result() == QDialog::Accepted; }, std::chrono::seconds(10)));
    EXPECT_EQ(calls, 2);
}

// "Forgot Admin PIN?" opens the reset as the prompt's child: above it,
// modal over it, with its first field taking the keys; closed, it gives
// the keys back to the prompt.
TEST(AdminPinRecoveryDialogView, FromThePromptItOpensAsThePromptsChildWithTheKeys) {
    installDialogFirstFieldFocus();
    QWidget screen;
    screen.resize(800, 600);
    screen.show();
    // The reset callback below holds a reference to this object, so it must live until the
    // prompt's task is finished.
    AdminControlWidgetUi ui(&screen, {}, {});
    AdminPinRequest request;
    request.reason = "open logs";
    request.storedPin = "1234";
    // This lambda is a coroutine with a capture: `ui` is read through the closure object, not from
    // the coroutine's own frame, so the closure must still exist when the body resumes after
    // co_await.
    request.reset = [&ui]() -> QCoro::Task<bool> {
        AdminPinResetRequest reset;
        reset.email = "owner@shop.in";
        reset.submit = [](std::string, SecretText, SecretText, SecretText) {
            return answerError(std::nullopt);
        };
        auto asking = ui.resetAdminPin(std::move(reset));
        const bool done = co_await asking;
        co_return done;
    };
    QCoro::Task<bool> prompt = askAdminPin(&screen, request);
    // Returns visible dialogs alone and nullptr otherwise, so the same search serves to wait for a
    // dialog to appear and for it to go.
    const auto dialogNamed = [](const char* name) -> QDialog* {
        for (QWidget* top : lumbrisk::testing::shownLayers()) {
            if (top->objectName() == QLatin1String(name) && top->isVisible()) {
                return qobject_cast<QDialog*>(top);
            }
        }
        return nullptr;
    };
    QDialog* pin = nullptr;
    // The predicate also stores the dialog it finds, so `pin` is set when the wait succeeds.
    ASSERT_TRUE(spinUntil([&] { return (pin = dialogNamed("adminPinDialog")) != nullptr; },
                          std::chrono::seconds(10)));
    QApplication::setActiveWindow(pin);
    pin->findChild<QPushButton*>("adminPinResetButton")->click();
    QDialog* recovery = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (recovery = dialogNamed("adminPinRecoveryDialog")) != nullptr; },
                  std::chrono::seconds(10)));
    EXPECT_EQ(layerBelow(recovery), pin);
    EXPECT_EQ(dialogAnsweringOver(&screen), recovery);
    // Asks the reset dialog for its own focus child instead of asking QApplication, so the result
    // does not depend on which window is active.
    ASSERT_TRUE(spinUntil(
        [&] {
            return recovery->focusWidget() ==
                   recovery->findChild<QLineEdit*>(QStringLiteral("ownerEmailField"));
        },
        std::chrono::seconds(10)));

    recovery->findChild<QPushButton*>("cancelButton")->click();
    ASSERT_TRUE(spinUntil([&] { return dialogNamed("adminPinRecoveryDialog") == nullptr; },
                          std::chrono::seconds(10)));
    // The prompt is again the question being answered over the screen (the
    // window manager gives it the keys back).
    EXPECT_EQ(dialogAnsweringOver(&screen), pin);
    auto* cancel = pin->findChild<QPushButton*>("cancelButton");
    // click() does nothing on a disabled button. Without this wait the prompt could stay open and
    // its task below would not end.
    ASSERT_TRUE(spinUntil([&] { return cancel->isEnabled(); }, std::chrono::seconds(10)));
    cancel->click();
    // The reset was cancelled and then the prompt itself, so the task answers false.
    EXPECT_FALSE(run(std::move(prompt)));
}

}  // namespace
}  // namespace lumbrisk::testing

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "billing/admin/admin_pin_dialogs.h"
#include "billing/billing_views_support.h"

#include "support/event_loop.h"

namespace lumbrisk::testing {

using billing_views_test::grabIfAsked;
namespace {

QCoro::Task<AdminPinCheck> answerCheck(AdminPinCheck check) {
    co_return check;
}

QCoro::Task<std::optional<std::string>> answerError(std::optional<std::string> error) {
    co_return error;
}

TEST(AdminPinDialogView, WrongThenLockedThenRight) {
    std::vector<AdminPinCheck> answers = {
        {AdminPinCheck::Outcome::wrong, "Wrong PIN"},
        {AdminPinCheck::Outcome::locked, "Too many wrong PINs. Try again in 1 min."},
        {AdminPinCheck::Outcome::accepted, ""}};
    std::vector<std::string> entries;
    AdminPinRequest request;
    request.reason = "delete product";
    request.storedPin = "unused";
    request.verify = [&](std::string entry) {
        entries.push_back(entry);
        AdminPinCheck next = answers.front();
        answers.erase(answers.begin());
        return answerCheck(next);
    };
    AdminPinDialog dialog(request);
    dialog.resize(420, 300);
    dialog.show();
    EXPECT_EQ(dialog.findChild<QLabel*>("adminPinReason")->text(), "Required to delete product.");
    QLineEdit* pin = dialog.pinField()->edit();
    QTest::keyClicks(pin, "12a34");
    EXPECT_EQ(pin->text(), "1234");  // digits only
    QTest::keyClick(pin, Qt::Key_Return);
    spinUntil([&] { return !dialog.isBusy(); }, std::chrono::seconds(10));
    EXPECT_EQ(dialog.findChild<QLabel*>("adminPinError")->text(), "Wrong PIN");
    grabIfAsked(&dialog, QStringLiteral("admin_pin_wrong"));
    QTest::keyClick(pin, Qt::Key_Enter);
    spinUntil([&] { return !dialog.isBusy(); }, std::chrono::seconds(10));
    EXPECT_EQ(dialog.findChild<QLabel*>("adminPinError")->text(),
              "Too many wrong PINs. Try again in 1 min.");
    QTest::mouseClick(dialog.findChild<QPushButton*>("unlockButton"), Qt::LeftButton);
    EXPECT_TRUE(
        spinUntil([&] { return dialog.result() == QDialog::Accepted; }, std::chrono::seconds(10)));
    EXPECT_EQ(entries, (std::vector<std::string>{"1234", "1234", "1234"}));
}

TEST(AdminPinRecoveryDialogView, FormChecksStayLocalAndTheServiceTextShows) {
    int calls = 0;
    AdminPinResetRequest request;
    request.email = "";
    request.submit = [&](std::string, std::string, std::string, std::string) {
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
    QTest::keyClicks(dialog.newPinField()->edit(), "2468");
    QTest::keyClicks(dialog.confirmField()->edit(), "2469");
    QTest::keyClick(dialog.confirmField()->edit(), Qt::Key_Return);
    spinUntil([&] { return !dialog.isBusy(); }, std::chrono::seconds(10));
    EXPECT_EQ(dialog.errorText(), "Admin PIN confirmation does not match.");
    EXPECT_EQ(calls, 0);

    dialog.confirmField()->edit()->setText("2468");
    QTest::mouseClick(dialog.findChild<QPushButton*>("resetAdminPinButton"), Qt::LeftButton);
    spinUntil([&] { return calls == 1 && !dialog.isBusy(); }, std::chrono::seconds(10));
    EXPECT_EQ(dialog.errorText(), "This owner account does not match this store.");
    EXPECT_TRUE(dialog.findChild<QPushButton*>("cancelButton")->isEnabled());
    grabIfAsked(&dialog, QStringLiteral("admin_pin_reset_error"));

    QTest::mouseClick(dialog.findChild<QPushButton*>("resetAdminPinButton"), Qt::LeftButton);
    EXPECT_TRUE(
        spinUntil([&] { return dialog.result() == QDialog::Accepted; }, std::chrono::seconds(10)));
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace lumbrisk::testing

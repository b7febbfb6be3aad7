/*
 * Exercises the dashboard's flow services at two levels. The first test feeds a
 * SecurityAdminAccount with canned coroutine answers, while the fixture tests run the real
 * application objects and drive the admin and sales-return dialogs by clicks and keys. Those
 * screen tests share an order: settings or store records are seeded first, then the screen is
 * opened, then each dialog is waited for before its controls are looked up. Outcomes are read back
 * from the controller, the settings or the lock-out counter, since they arrive through the event
 * loop and not by the time a click returns.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <stdexcept>

#include "account/security_service.h"
#include "billing/admin/admin_pin_dialogs.h"
#include "billing/admin/admin_settings_dialog.h"
#include "dashboard/controller/dashboard_admin_control.h"
#include "dashboard/controller/dashboard_sales_adjustments.h"
#include "dashboard/core/admin_pin_rules.h"
#include "dashboard/views/dashboard_flow_services.h"

#include "dashboard/dashboard_screen_support.h"
#include "dashboard/dashboard_test_records.h"
#include "support/paced_keys.h"

namespace lumbrisk::testing {
namespace {

using test::records;

// Upper limit for the spinUntil waits below, which end as soon as their condition holds.
constexpr std::chrono::seconds kWait{10};

// The co_return makes this a coroutine, so the exception is kept in the task and surfaces when the
// task is awaited, not where the function is called.
QCoro::Task<std::optional<std::string>> emailAnswer(bool fail) {
    if (fail) {
        throw std::runtime_error("session file unreadable");
    }
    co_return std::string("owner@shop.in");
}

// Kind 0 gives success without a message, 2 throws, and other values give a refusal that carries
// its own message.
QCoro::Task<PinRecoveryResult> checkAnswer(int kind) {
    if (kind == 2) {
        throw std::runtime_error("network stack gone");
    }
    co_return kind == 0 ? PinRecoveryResult{true, std::nullopt}
                        : PinRecoveryResult{false, "This owner account does not match this store."};
}

TEST(SecurityAdminAccount, HandsOnTheAccountsAnswersAndNeverThrows) {
    bool failEmail = false;
    int kind = 0;
    std::vector<std::pair<std::string, std::string>> asked;
    OwnerAccountCalls calls;
    // Both calls capture by reference, so changing failEmail or kind later changes the next answer
    // without building a new adapter.
    calls.signedInEmail = [&] { return emailAnswer(failEmail); };
    calls.verifyStoreAccountCredentials = [&](std::string email, SecretText password) {
        // Keeps a plain copy of the password, so the exact characters can be compared after the
        // call has finished.
        asked.emplace_back(email, std::string(password.view()));
        return checkAnswer(kind);
    };
    SecurityAdminAccount account(calls);
    EXPECT_EQ(run(account.signedInEmail()), "owner@shop.in");
    failEmail = true;
    EXPECT_EQ(run(account.signedInEmail()), std::nullopt);

    // The spaces around "pw" are deliberate: this first request is the one compared at the end,
    // and trimming would show there.
    const OwnerAccountCheck ok = run(account.verifyStoreAccountCredentials("o@s.in", " pw "));
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.message, std::nullopt);
    kind = 1;
    // A refusal's own message has to come through unchanged, unlike a thrown error, which is
    // replaced by a general one.
    EXPECT_EQ(run(account.verifyStoreAccountCredentials("o@s.in", "pw")).message,
              "This owner account does not match this store.");
    kind = 2;
    const OwnerAccountCheck thrown = run(account.verifyStoreAccountCredentials("o@s.in", "pw"));
    EXPECT_FALSE(thrown.ok);
    EXPECT_EQ(thrown.message, "Unable to verify store account.");
    // The password goes as typed.
    EXPECT_EQ(asked.front(), (std::pair<std::string, std::string>{"o@s.in", " pw "}));

    // With no calls set at all, the adapter still answers: no email, and a check that is not ok.
    SecurityAdminAccount empty{OwnerAccountCalls{}};
    EXPECT_EQ(run(empty.signedInEmail()), std::nullopt);
    EXPECT_FALSE(run(empty.verifyStoreAccountCredentials("o@s.in", "pw")).ok);
}

using DashboardFlowsTest = DashboardScreenTest;

TEST_F(DashboardFlowsTest, TheProgramsSecurityServiceAnswersThroughTheAdapter) {
    SecurityAdminAccount account(OwnerAccountCalls::of(app().security));
    // Refused before any network call.
    EXPECT_EQ(run(account.verifyStoreAccountCredentials("o@s.in", "   ")).message,
              "Store account password cannot be empty.");
    // Nobody has signed in within this test, so there is no email to report.
    EXPECT_EQ(run(account.signedInEmail()), std::nullopt);
}

TEST_F(DashboardFlowsTest, AdminEntryOpensTheSettingsAtOnceWhileAdminControlIsOff) {
    BillingDashboardScreen& screen = open();
    ASSERT_NE(screen.context().adminControl, nullptr);
    ASSERT_NE(screen.context().salesAdjustments, nullptr);
    QTest::mouseClick(screen.findChild<QToolButton*>("dashboardAdmin"), Qt::LeftButton);
    QDialog* settings = waitForDialog("adminSettingsDialog");
    ASSERT_NE(settings, nullptr);
    // Checked only after the settings have appeared, so a PIN prompt shown ahead of them would
    // have had its chance to open.
    EXPECT_EQ(openDialog("adminPinDialog"), nullptr);

    // Turn it on with a PIN: saved, and the dashboard knows.
    settings->findChild<QCheckBox*>("adminEnabledSwitch")->setChecked(true);
    QTest::keyClicks(static_cast<AdminSettingsDialog*>(settings)->pinField()->edit(), "2468");
    QTest::mouseClick(settings->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return controller().adminEnabled(); }, kWait));
    // The controller's flag alone would not prove the save, so the stored setting is read too.
    EXPECT_EQ(app().settings.getBool("billingAdminEnabled"), true);
}

TEST_F(DashboardFlowsTest, AdminEntryAsksThePinFirstAndChecksItThroughAdminControl) {
    // The pieces join into one JSON object: the first literal ends with the quote that opens the
    // PIN value, the hash follows, and the last literal adds the closing quote and brace.
    seedSettings(R"({"billingAdminEnabled":true,"billingAdminPin":")" +
                 AdminPinRules::_hashAdminPin("2468") + R"("})");
    BillingDashboardScreen& screen = open();
    ASSERT_TRUE(controller().adminEnabled());
    QTest::mouseClick(screen.findChild<QToolButton*>("dashboardAdmin"), Qt::LeftButton);
    QDialog* prompt = waitForDialog("adminPinDialog");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(openDialog("adminSettingsDialog"), nullptr);
    auto* pinDialog = static_cast<AdminPinDialog*>(prompt);
    QLineEdit* pin = pinDialog->pinField()->edit();
    // A person's PIN: a run at a scanner's pace is refused unchecked.
    testing::PacedKeys keys;
    keys.typeInto(pin, "1111");
    keys.pressInto(pin, Qt::Key_Return);
    // The wrong PIN is counted by Admin Control's lock-out.
    EXPECT_TRUE(
        spinUntil([&] { return screen.context().adminControl->lockout().failures() == 1; }, kWait));
    // The dialog must finish with the refused PIN before the second attempt is entered.
    EXPECT_TRUE(spinUntil([&] { return !pinDialog->isBusy(); }, kWait));
    // setText puts the whole PIN in without any digit key events, so typing pace plays no part;
    // only Return is sent as a key.
    pin->setText("2468");
    QTest::keyClick(pin, Qt::Key_Return);
    QDialog* settings = waitForDialog("adminSettingsDialog", 10000);
    ASSERT_NE(settings, nullptr);
    // The right PIN clears the count, which stood at 1 after the wrong one.
    EXPECT_EQ(screen.context().adminControl->lockout().failures(), 0);
    QTest::mouseClick(settings->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return openDialog("adminSettingsDialog") == nullptr; }, kWait));
}

TEST_F(DashboardFlowsTest, ASalesReturnRunsThroughTheDialogsAndPutsStockBack) {
    BillingProduct tea = test::product("p1", "Tea");
    tea.counterStock = 5;
    tea.salePrice = 10;
    BillingBill bill =
        test::bill("b1", {test::soldLine("Tea", 2, 10)}, Timestamp::local(2026, 3, 10, 10, 0));
    // Ties the sold line to the seeded product, whose counter stock is checked at the end.
    bill.items[0].productId = "p1";
    bill.billNumber = 7;
    BillingStoreSnapshot snapshot;
    snapshot.products = records<BillingProduct>({tea});
    snapshot.bills = records<BillingBill>({bill});
    seed(std::move(snapshot));
    BillingDashboardScreen& screen = open();

    // Starts the flow directly with the bill, without going through a button on a page.
    openSalesReturn(screen.context(), bill);
    QDialog* returning = waitForDialog("salesReturnDialog");
    ASSERT_NE(returning, nullptr);
    QTest::mouseClick(returning->findChild<QPushButton*>("returnAll"), Qt::LeftButton);
    QTest::mouseClick(returning->findChild<QPushButton*>("returnConfirm"), Qt::LeftButton);
    QDialog* mode = waitForDialog("refundModeDialog");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->findChild<QPushButton*>("refundCredit"), nullptr);  // a paid bill
    QTest::mouseClick(mode->findChild<QPushButton*>("refundCash"), Qt::LeftButton);
    EXPECT_TRUE(
        spinUntil([&] { return controller().storeSnapshot().salesReturns.size() == 1; }, kWait));
    const BillingSalesReturn& saved = *controller().storeSnapshot().salesReturns.front();
    EXPECT_EQ(saved.refundMode, "cash");
    // Everything sold is returned: 2 at 10 each refunds 20, and the counter stock goes from 5 to
    // 7.
    EXPECT_DOUBLE_EQ(saved.cashRefund, 20);
    EXPECT_DOUBLE_EQ(controller().storeSnapshot().products.front()->counterStock, 7);
    QLabel* snack = nullptr;
    // The condition also stores the label it finds, so its text can be read after the wait.
    EXPECT_TRUE(spinUntil(
        [&] { return (snack = screen.window()->findChild<QLabel*>("snackBar")) != nullptr; },
        kWait));
    EXPECT_EQ(snack->text(), "Sales return saved for Bill #7.");
}

}  // namespace
}  // namespace lumbrisk::testing

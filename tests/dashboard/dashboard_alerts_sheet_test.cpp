/*
 * Opens the alerts sheet over a real window and works it as a user would, finding its widgets by
 * object name. One test follows the folders and the owner notice through to the callback and the
 * end of the dialog; the other checks the sheet without alerts. The object names are thus part of
 * what the sheet must keep.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "dashboard/views/dashboard_alerts_sheet.h"

namespace lumbrisk {
namespace {

// Subtitle and hint are fixed, since the tests read only titles and counts.
BillingAlert alert(BillingAlertFolder folder, std::string title) {
    return BillingAlert{folder, std::move(title), "Counter 3 / Min 4",
                        "Includes 2 in active unsaved bills."};
}

// Null if no sheet is open under the window, so callers assert on it first.
QDialog* sheetOf(QWidget& window) {
    return window.findChild<QDialog*>(QStringLiteral("billingAlertsSheet"));
}

TEST(AlertsSheet, FoldersCollapsedAtFirstAndTheOwnerNoticeOpensVerification) {
    auto window = std::make_unique<QWidget>();
    window->resize(900, 700);
    window->show();
    int opened = 0;
    showBillingAlertsSheet(
        window.get(),
        {alert(BillingAlertFolder::owner, "Ravi: deletion awaiting owner review"),
         alert(BillingAlertFolder::counter, "Tea counter stock low")},
        [&] { ++opened; });
    QDialog* sheet = sheetOf(*window);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("billingAlertsCount"))->text(),
              "2 active alerts");
    auto* counter = sheet->findChild<QToolButton*>(QStringLiteral("billingAlertsCounterHeader"));
    ASSERT_NE(counter, nullptr);
    EXPECT_TRUE(counter->text().contains("1 active counter alert"));
    // The singular text is also the start of "1 active counter alerts", so the check above alone
    // would let a wrong plural pass.
    EXPECT_FALSE(counter->text().contains("alerts"));
    EXPECT_TRUE(sheet->findChild<QToolButton*>(QStringLiteral("billingAlertsGodownHeader"))
                    ->text()
                    .contains("No godown stock alerts"));
    QWidget* body = sheet->findChild<QWidget*>(QStringLiteral("billingAlertsCounterBody"));
    // isVisibleTo asks whether the body would show if the sheet did, so the answer depends on the
    // folder and not on the sheet being on screen.
    EXPECT_FALSE(body->isVisibleTo(sheet));
    counter->click();
    EXPECT_TRUE(body->isVisibleTo(sheet));
    // Owner alerts are counted on the notice, not listed as tiles.
    int titles = 0;
    for (QLabel* label : sheet->findChildren<QLabel*>(QStringLiteral("billingAlertTitle"))) {
        ++titles;
        EXPECT_EQ(label->text(), "Tea counter stock low");
    }
    EXPECT_EQ(titles, 1);

    // Turns null by itself when the dialog is destroyed, which a plain pointer could not show.
    QPointer<QDialog> guard(sheet);
    auto* review = sheet->findChild<QPushButton*>(QStringLiteral("openOwnerVerification"));
    ASSERT_NE(review, nullptr);
    review->click();
    // Waits with the event loop running, as the callback need not come within the click itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened == 1; }));
    // Objects given to deleteLater go only when this event is delivered, so it is sent here before
    // the guard is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST(AlertsSheet, NoAlertsShowsTheEmptyState) {
    auto window = std::make_unique<QWidget>();
    window->resize(900, 700);
    window->show();
    showBillingAlertsSheet(window.get(), {}, {});
    QDialog* sheet = sheetOf(*window);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("billingAlertsCount"))->text(),
              "No active alerts right now.");
    EXPECT_NE(sheet->findChild<QWidget*>(QStringLiteral("billingAlertsEmpty")), nullptr);
    sheet->findChild<QToolButton*>(QStringLiteral("billingAlertsClose"))->click();
}

}  // namespace
}  // namespace lumbrisk

/*
 * Drives the real dashboard screen to see what a user sees of slot printing: the overlay during a
 * print and the message after a failed KOT. Widgets are looked up by object name, and the event
 * loop has to turn before a change in state shows up in them.
 */
#include <QLabel>
#include <QTest>

#include "dashboard/controller/dashboard_slot_prints.h"
#include "dashboard_controller_support.h"
#include "dashboard_screen_support.h"

namespace lumbrisk::testing {
namespace {

// Searches from the top-level window, so a snack bar placed outside the screen widget is found
// too.
bool snackShown(QWidget* screen, const QString& text) {
    for (QLabel* label : screen->window()->findChildren<QLabel*>("snackBar")) {
        if (label->text() == text) {
            return true;
        }
    }
    return false;
}

TEST_F(DashboardScreenTest, PrintingOverlayCoversTheScreenWhileAPrintRuns) {
    BillingDashboardScreen& screen = open(1280);
    DashboardSlotPrints* prints = screen.context().slotPrints;
    ASSERT_NE(prints, nullptr);
    EXPECT_EQ(findVisible<QWidget>(&screen, "printProgressOverlay"), nullptr);

    QWidget* overlay = nullptr;
    QString message;
    QRect covered;
    // The overlay is read from inside the job, since it is gone once the print has ended; the text
    // and geometry are copied out for the checks below. The named function also keeps the lambda's
    // captures alive while its coroutine runs.
    std::function<QCoro::Task<bool>()> job = [&]() -> QCoro::Task<bool> {
        spinEventLoop();
        overlay = findVisible<QWidget>(&screen, "printProgressOverlay");
        if (overlay) {
            covered = overlay->geometry();
            message = findVisible<QLabel>(overlay, "printProgressMessage")->text();
            EXPECT_EQ(findVisible<QLabel>(overlay, "printProgressTitle")->text(), "Printing");
        }
        co_return true;
    };
    EXPECT_TRUE(run(prints->_withPrintProgress<bool>("Sending slip to printer...", job)));
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(message, "Sending slip to printer...");
    EXPECT_EQ(covered, screen.rect());
    spinEventLoop();
    EXPECT_EQ(findVisible<QWidget>(&screen, "printProgressOverlay"), nullptr);
}

TEST_F(DashboardScreenTest, KotKeyOnTheBillingPageRunsTheKotPrint) {
    BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
    snapshot.drafts = {storedDraft(1, {billLine("Dal", 2, 40, "Kitchen")})};
    seed(std::move(snapshot));
    BillingDashboardScreen& screen = open(1280);
    QWidget* page = findVisible<QWidget>(&screen, "billingPage");
    ASSERT_NE(page, nullptr);

    // No printer is chosen in this store: the KOT reports its failure and
    // marks nothing.
    QTest::keyClick(page, Qt::Key_F7);
    const QString failed =
        QString::fromStdString("KOT print failed for " + controller()._slotLabel(1) + ".");
    // The print may finish after keyClick returns, so the snack is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return snackShown(&screen, failed); }));
    EXPECT_EQ(controller().drafts().find(1)->items()[0]->kotPrintedQuantity(), 0);
}

}  // namespace
}  // namespace lumbrisk::testing

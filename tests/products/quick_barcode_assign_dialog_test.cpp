/*
 * Runs the dialog as a user would, with synthetic key presses and mouse clicks, and reads the
 * outcome from its child widgets. A fixture builds the dialog on a fake dashboard, which it calls
 * through two callbacks: one records a save and answers it, the other records overlay messages. A
 * save without a delay finishes inside the key press, so tests can check straight afterwards; a
 * delayed one needs the event loop to run first.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include <qcoro/qcorotimer.h>

#include "products/core/products_catalogue.h"
#include "products/views/quick_barcode_assign_dialog.h"

#include "products/product_samples.h"

namespace lumbrisk {
namespace {

using testing::sampleProduct;

// The dashboard's save as the dialog sees it: answers `answer`, after
// `delayMs` when set, and logs what it was given; overlay messages logged.
struct FakeDashboard {
    DashboardCommitResult answer = DashboardCommitResult::stored();
    int delayMs = 0;
    std::vector<BillingProduct> saved;
    std::vector<std::string> overlays;

    QuickBarcodeAssignPorts ports() {
        QuickBarcodeAssignPorts p;
        // A coroutine lambda reads its captures through the closure even after resuming, so both
        // the dashboard and the stored callback must outlive a pending save.
        p.upsertProduct = [this](BillingProduct product) -> QCoro::Task<DashboardCommitResult> {
            // Logged before the wait and the answer, so an entry means that a save was asked for,
            // not that it succeeded.
            saved.push_back(product);
            if (delayMs > 0) {
                QTimer timer;
                timer.setSingleShot(true);
                timer.start(delayMs);
                // Hands control back to the event loop until the timer fires; the timer lives in
                // the coroutine frame meanwhile.
                co_await timer;
            }
            co_return answer;
        };
        p.showOverlayMessage = [this](const std::string& text) { overlays.push_back(text); };
        return p;
    }
};

QuickBarcodeAssignRequest request() {
    // Not in display order: the dialog goes through rice, oil, then soap. Toor Dal has a code, so
    // it is not offered but makes 8901 a taken barcode.
    const ProductList products = {sampleProduct("soap", "Dettol Soap", "Personal Care"),
                                  sampleProduct("oil", "Sunflower Oil", "Grocery"),
                                  sampleProduct("rice", "basmati Rice", "Grocery"),
                                  sampleProduct("dal", "Toor Dal", "Grocery", "8901")};
    return {ProductsCatalogue(products)._missingBarcodeProducts(), products};
}

struct DialogFixture {
    // Declared before the dialog so that it is destroyed after it; the dialog's callbacks point
    // here.
    FakeDashboard dashboard;
    std::unique_ptr<QuickBarcodeAssignDialog> dialog;

    DialogFixture() {
        dialog = std::make_unique<QuickBarcodeAssignDialog>(request(), dashboard.ports());
        dialog->show();
    }
    QLineEdit* barcode() const {
        return dialog->findChild<QLineEdit*>(QStringLiteral("quickBarcodeField"));
    }
    QLineEdit* search() const {
        return dialog->findChild<QLineEdit*>(QStringLiteral("quickBarcodeSearch"));
    }
    QString title() const {
        return dialog->findChild<QLabel*>(QStringLiteral("quickBarcodeTitle"))->text();
    }
    // Cuts everything from a less-than sign to the next greater-than sign, so that tests compare
    // the label's plain text without markup.
    QString badge() const {
        return dialog->findChild<QLabel*>(QStringLiteral("quickBarcodeAssigned"))
            ->text()
            .remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    }
    QPushButton* assignButton() const {
        return dialog->findChild<QPushButton*>(QStringLiteral("quickBarcodeAssign"));
    }
    void scan(const QString& code, Qt::Key enter = Qt::Key_Return,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QTest::keyClicks(barcode(), code);
        QTest::keyClick(barcode(), enter, modifiers);
    }
};

TEST(QuickBarcodeAssignDialogTest, ScannerEnterAssignsAndMovesOnUntilNoneRemain) {
    DialogFixture f;
    ASSERT_NE(f.barcode(), nullptr);
    EXPECT_EQ(f.dialog->windowTitle(), "Quick Barcode Assign");
    EXPECT_EQ(f.title(), "basmati Rice");
    EXPECT_EQ(f.badge(), "Assigned 0");

    // The spaces are dropped before saving, so this is stored as 8902.
    f.scan(QStringLiteral(" 89 02"));
    ASSERT_EQ(f.dashboard.saved.size(), 1u);
    EXPECT_EQ(f.dashboard.saved[0].id, "rice");
    EXPECT_EQ(f.dashboard.saved[0].barcode, "8902");
    EXPECT_EQ(f.barcode()->text(), "");
    EXPECT_EQ(f.title(), "Sunflower Oil");
    EXPECT_EQ(f.badge(), "Assigned 1");
    EXPECT_EQ(f.dashboard.overlays.back(), "Assigned barcode to basmati Rice. 2 remaining.");

    // Keypad Enter counts too; a code another product holds is refused and
    // selected so that the next scan replaces it.
    f.scan(QStringLiteral("8901"), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(f.dashboard.overlays.back(), "Barcode is already assigned to another product.");
    EXPECT_EQ(f.barcode()->selectedText(), "8901");
    EXPECT_EQ(f.dashboard.saved.size(), 1u);
    // Typed over the selected 8901; appended to it, the field would read 89018903.
    f.scan(QStringLiteral("8903"), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(f.dashboard.saved.back().id, "oil");
    EXPECT_EQ(f.dashboard.saved.back().barcode, "8903");
    EXPECT_TRUE(f.dialog->isVisible());

    // The last one closes the dialog with the count.
    QTest::mouseClick(f.assignButton(), Qt::LeftButton);
    // The oil save emptied the field, so the click finds nothing to assign.
    EXPECT_EQ(f.dashboard.overlays.back(), "Scan or enter a barcode first.");
    f.scan(QStringLiteral("8904"));
    EXPECT_EQ(f.dashboard.saved.back().id, "soap");
    EXPECT_FALSE(f.dialog->isVisible());
    // The fixture still owns the closed dialog, so the count can be read: three saves, with the
    // refused 8901 and the blank click left out.
    EXPECT_EQ(f.dialog->assignedCount(), 3);
}

TEST(QuickBarcodeAssignDialogTest, UpAndDownWrapFromEitherFieldButNotWithControl) {
    DialogFixture f;
    // Rows are rice 0, oil 1 and soap 2, so Up from the first row lands on the soap.
    QTest::keyClick(f.barcode(), Qt::Key_Up);
    EXPECT_EQ(f.title(), "Dettol Soap");
    QTest::keyClick(f.search(), Qt::Key_Down);
    EXPECT_EQ(f.title(), "basmati Rice");
    QTest::keyClick(f.barcode(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(f.title(), "basmati Rice");
    QTest::keyClick(f.barcode(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(f.title(), "Sunflower Oil");
    // The scan goes to the highlighted product.
    f.scan(QStringLiteral("77"));
    ASSERT_EQ(f.dashboard.saved.size(), 1u);
    EXPECT_EQ(f.dashboard.saved[0].id, "oil");
}

TEST(QuickBarcodeAssignDialogTest, EscapeEmptiesBarcodeThenSearchThenCloses) {
    DialogFixture f;
    QTest::keyClicks(f.search(), QStringLiteral("soap"));
    EXPECT_EQ(f.title(), "Dettol Soap");
    QTest::keyClicks(f.barcode(), QStringLiteral("123"));
    QTest::keyClick(f.barcode(), Qt::Key_Escape);
    EXPECT_EQ(f.barcode()->text(), "");
    EXPECT_EQ(f.search()->text(), "soap");
    EXPECT_TRUE(f.dialog->isVisible());
    // The barcode is empty by now, so Escape goes on to the search, and the full list is back on
    // its first row.
    QTest::keyClick(f.search(), Qt::Key_Escape);
    EXPECT_EQ(f.search()->text(), "");
    EXPECT_EQ(f.title(), "basmati Rice");
    EXPECT_TRUE(f.dialog->isVisible());
    QTest::keyClick(f.barcode(), Qt::Key_Escape);
    EXPECT_FALSE(f.dialog->isVisible());
    EXPECT_EQ(f.dialog->assignedCount(), 0);
}

TEST(QuickBarcodeAssignDialogTest, AFailedSaveKeepsTheScanAndShowsWhy) {
    DialogFixture f;
    f.dashboard.answer = DashboardCommitResult::failed("Store changed while saving.");
    f.dashboard.delayMs = 30;
    // The scan returns with the save suspended on its 30 ms timer, which leaves the button in its
    // busy state.
    f.scan(QStringLiteral("8902"));
    // A second Enter while the save is awaited is dropped.
    EXPECT_EQ(f.assignButton()->text(), "Saving...");
    EXPECT_FALSE(f.assignButton()->isEnabled());
    QTest::keyClick(f.barcode(), Qt::Key_Return);
    // Runs the event loop, so that the timer can fire, until the button text is back or five
    // seconds pass.
    QTRY_COMPARE_WITH_TIMEOUT(f.assignButton()->text(), QStringLiteral("Assign Barcode"), 5000);
    EXPECT_EQ(f.dashboard.saved.size(), 1u);
    EXPECT_EQ(f.barcode()->text(), "8902");
    EXPECT_EQ(f.title(), "basmati Rice");
    EXPECT_EQ(f.badge(), "Assigned 0");
    ASSERT_FALSE(f.dashboard.overlays.empty());
    EXPECT_EQ(f.dashboard.overlays.back(), "Store changed while saving.");
    EXPECT_TRUE(f.assignButton()->isEnabled());

    // The same scan saved on another try.
    f.dashboard.answer = DashboardCommitResult::stored();
    f.dashboard.delayMs = 0;
    // Enter alone is enough: the code saved is the text kept from the failed try.
    QTest::keyClick(f.barcode(), Qt::Key_Return);
    EXPECT_EQ(f.dashboard.saved.back().barcode, "8902");
    EXPECT_EQ(f.badge(), "Assigned 1");
    EXPECT_EQ(f.barcode()->text(), "");
}

}  // namespace
}  // namespace lumbrisk

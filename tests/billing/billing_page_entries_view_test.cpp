// An entry typed at the counter is the cashier's until it lands or is named:
// across a section change, a slot change under its question, an entry made
// before the products are in and a code that names nothing in a burst, on
// the real Billing Mode screen offscreen.
#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <optional>
#include <string>

#include "billing/page/views/billing_quantity_confirmation.h"
#include "billing_page_keys_support.h"
#include "dashboard/kit/dashboard_kit.h"

namespace lumbrisk::testing {
namespace {

class BillingPageEntriesTest : public BillingPageKeysTest {
protected:
    static void scan(const std::string& code) {
        for (const char digit : code) {
            QTest::keyClick(QApplication::focusWidget(), digit);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    BillingPage* shownPage() { return qobject_cast<BillingPage*>(_screen->currentPage()); }
    static std::string overlayText() {
        QWidget* message = currentOverlayMessage();
        auto* label = message ? message->findChild<QLabel*>("overlayMessageText") : nullptr;
        return label ? label->text().toStdString() : std::string();
    }
};

// Three scans while the disk is slow, then another section and back: all
// three land in the bill they were scanned for; Billing Mode does not close
// while they wait.
TEST_F(BillingPageEntriesTest, WaitingEntriesLandAcrossASectionChange) {
    BillingPage& page = openPage();
    Completion released;
    auto holding = holdStore(app().store, released);
    const std::shared_ptr<void> releaseOnFailure(nullptr, [&](void*) { released.complete(); });
    page.productField()->setFocus();
    for (const std::string& code : {kMilk, kBread, kTea}) {
        scan(code);
    }
    EXPECT_TRUE(page.controller().isAddingItem());

    _screen->findChild<QAbstractButton*>("dashboardBack")->click();
    spinEventLoop();
    EXPECT_EQ(openDialog<QDialog>("confirmDialog"), nullptr) << "no closing while entries wait";

    run(_screen->_selectBottomIndex(1));
    spinEventLoop();
    EXPECT_EQ(shownPage(), nullptr);
    run(_screen->_selectBottomIndex(0));
    released.complete();
    run(std::move(holding));
    ASSERT_NE(shownPage(), nullptr);
    settle(*shownPage());
    EXPECT_EQ(linesOf(1), (Lines{{"Milk", 1}, {"Bread", 1}, {"Tea", 1}}));
}

// A large quantity scanned on slot 1, the cashier on slot 2 by the time its
// question is answered: Confirm adds nothing to the bill out of sight, and
// the message names the entry; the scan made on slot 2 lands there.
TEST_F(BillingPageEntriesTest, AQuestionAnsweredOverAnotherBillAddsNothingAndNamesTheEntry) {
    BillingPage& page = openPage();
    retype(page.quantityField(), "1500");
    page.productField()->setFocus();
    scan(kMilk);
    run(page.controller().handleSlotTap(2));
    spinEventLoop();
    page.productField()->setFocus();
    scan(kBread);
    ASSERT_TRUE(fireTimer(&page.entryTyping().idleTimer()));
    auto* dialog = waitForDialog<LargeQuantityDialog>("largeQuantityDialog");
    ASSERT_NE(dialog, nullptr);
    dialog->checkBox()->setChecked(true);
    dialog->confirmButton()->click();
    QApplication::setActiveWindow(_host.get());
    settle(page);
    EXPECT_EQ(linesOf(1), Lines{});
    EXPECT_EQ(linesOf(2), (Lines{{"Bread", 1}}));
    EXPECT_EQ(overlayText(), "Milk \u00D71500 not added: the bill changed");
}

// A code that names nothing between two scans: the two land, and the
// message names the code.
TEST_F(BillingPageEntriesTest, AnUnknownCodeInABurstIsNamed) {
    BillingPage& page = openPage();
    page.productField()->setFocus();
    scan(kMilk);
    scan("8906999999999");
    scan(kBread);
    settle(page);
    EXPECT_EQ(linesOf(1), (Lines{{"Milk", 1}, {"Bread", 1}}));
    const auto* snack = _host->findChild<QLabel*>("snackBar");
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->text().toStdString().rfind("8906999999999: No exact product", 0), 0u)
        << snack->text().toStdString();
    EXPECT_EQ(page.productField()->text(), "");
}

// A scan typed right as a code that names nothing goes back into the field:
// the scan's first key replaces that text, and the field's selection made
// a frame later leaves the cashier's keys alone, so the whole code lands.
TEST_F(BillingPageEntriesTest, AScanTypedAsARefusedCodeIsPutBackLandsWhole) {
    BillingPage& page = openPage();
    page.productField()->setFocus();
    scan(kMilk);
    // The scanner's first key comes as the code is put back, before the
    // page's next frame.
    bool firstKeySent = false;
    QObject::connect(&page.controller(), &BillingPageController::focusProductRequested, _host.get(),
                     [&] {
                         if (!firstKeySent && page.productField()->text() == "8906999999999") {
                             firstKeySent = true;
                             QTest::keyClick(page.productField(), kBread.front());
                         }
                     });
    scan("8906999999999");
    ASSERT_TRUE(spinUntil([&] { return firstKeySent; }, std::chrono::seconds(10)));
    QCoreApplication::processEvents();
    for (const char digit : kBread.substr(1)) {
        QTest::keyClick(page.productField(), digit);
    }
    QTest::keyClick(page.productField(), Qt::Key_Return);
    settle(page);
    EXPECT_EQ(linesOf(1), (Lines{{"Milk", 1}, {"Bread", 1}}));
    EXPECT_EQ(page.productField()->text(), "");
}

}  // namespace
}  // namespace lumbrisk::testing

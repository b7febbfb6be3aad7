// Where the Billing page's keys go, on the real Billing Mode screen offscreen:
// a scan typed while a button has the focus lands as a line and presses
// nothing, a question of a queued entry takes only the keys pressed after it
// shows, and the page's keys give way to a focused drop-down.
#include <QAbstractItemView>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "billing/page/views/billing_page.h"
#include "billing/page/views/billing_page_keys.h"
#include "billing/page/views/billing_quantity_confirmation.h"
#include "billing/views/bill_item_tile.h"
#include "billing/views/billing_widget_kit.h"
#include "billing/views/current_bill_panel.h"
#include "billing_page_keys_support.h"
#include "dashboard_controller_support.h"
#include "dashboard_screen_support.h"
#include "support/stepped_time.h"
#include "ui/widgets/key_kit.h"
#include "widget_input.h"

namespace lumbrisk::testing {
namespace {

// A scanner types into whatever has the focus. On a line's "+", on the "−"
// of a one-piece line (which would remove it) and on Paid, the code goes to
// the product field and its Enter adds it there: no line is stepped, no
// payment opens. An Enter of the cashier's own still presses the button.
TEST_F(BillingPageKeysTest, AScanOnAFocusedButtonLandsAsALineAndPressesNothing) {
    BillingPage& page = openPage({billLine("Tea", 1, 12)});
    const struct {
        const char* name;
        std::function<QWidget*()> control;
    } cases[] = {
        {"a line's +", [&] { return lineButton(page, "Tea", "Increase quantity"); }},
        {"a one-piece line's minus", [&] { return lineButton(page, "Tea", "Decrease quantity"); }},
        {"Paid", [&] { return checkoutButton(page, "Paid"); }},
    };
    std::int64_t milk = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* control = c.control();
        ASSERT_NE(control, nullptr);
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        typeKeys(kMilk);
        EXPECT_TRUE(page.productField()->hasFocus());
        pressEnter();
        settle(page);
        ++milk;
        EXPECT_EQ(openDialog("paidPaymentDialog"), nullptr);
        EXPECT_EQ(linesOf(1), (Lines{{"Tea", 1}, {"Milk", milk}}));
        EXPECT_EQ(page.productField()->text().toStdString(), "");
    }

    QWidget* plus = lineButton(page, "Tea", "Increase quantity");
    ASSERT_NE(plus, nullptr);
    plus->setFocus(Qt::TabFocusReason);
    pressEnter();
    settle(page);
    EXPECT_EQ(linesOf(1), (Lines{{"Tea", 2}, {"Milk", milk}}));
}

// A question of a queued entry (here "Confirm large quantity") takes only
// the keys pressed after it shows. The next code, typed while the question's
// turn comes, stays in the product field; its Enter queues it behind the
// question instead of answering it; it lands once the question is answered.
TEST_F(BillingPageKeysTest, AQuestionTakesOnlyTheKeysPressedAfterItShows) {
    BillingPage& page = openPage();
    QTimer& idle = page.entryTyping().idleTimer();
    const struct {
        const char* name;
        std::int64_t slot;
        // A scan still being written when the large quantity is entered:
        // the question's turn then comes in the middle of the next code.
        bool turnMidCode;
        Lines landed;
    } cases[] = {
        {"the turn before the next code", 1, false, {{"Milk", 1500}, {"Bread", 1}}},
        {"the turn in the middle of the next code",
         2,
         true,
         {{"Tea", 1}, {"Milk", 1500}, {"Bread", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is active again after a dialog (the window manager's
        // part, done by hand here).
        QApplication::setActiveWindow(_host.get());
        run(controller()._selectSlot(c.slot));
        settle(page);
        // A slow disk: the store takes no write until released.
        Completion released;
        std::optional<QCoro::Task<void>> holding;
        if (c.turnMidCode) {
            holding.emplace(holdStore(app().store, released));
            page.productField()->setFocus();
            typeKeys(kTea);
            pressEnter();
        }
        const std::shared_ptr<void> releaseOnFailure(nullptr, [&](void*) { released.complete(); });

        retype(page.quantityField(), "1500");
        page.productField()->setFocus();
        typeKeys(kMilk);
        pressEnter();
        typeKeys(kBread.substr(0, 6));
        if (holding) {
            released.complete();
            run(std::move(*holding));
            ASSERT_TRUE(
                spinUntil([&] { return !linesOf(c.slot).empty(); }, std::chrono::seconds(30)));
            spinEventLoop();
        }
        typeKeys(kBread.substr(6));
        EXPECT_EQ(page.productField()->text().toStdString(), kBread);
        EXPECT_EQ(openDialog("largeQuantityDialog"), nullptr);
        pressEnter();
        spinEventLoop();
        EXPECT_EQ(openDialog("largeQuantityDialog"), nullptr) << "the Enter answered nothing";
        EXPECT_EQ(page.productField()->text().toStdString(), "");

        // Nobody types for a while: the question shows, on Cancel.
        ASSERT_TRUE(fireTimer(&idle));
        auto* dialog = waitForDialog<LargeQuantityDialog>("largeQuantityDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->focusWidget(), dialog->cancelButton());
        spinEventLoop();
        EXPECT_EQ(linesOf(c.slot).size(), c.landed.size() - 2) << "the next code waits";
        dialog->checkBox()->setChecked(true);
        dialog->confirmButton()->click();
        settle(page);
        EXPECT_EQ(linesOf(c.slot), c.landed);
    }
}

// The page's keys give way to a focused drop-down for the keys it uses
// (Alt+Down and F4 open its list, Alt+Up moves its choice); in a text field
// and on a button they stay the page's.
TEST_F(BillingPageKeysTest, PageKeysGiveWayToAFocusedDropDown) {
    BillingPage& page = openPage();
    run(page.controller().handleSlotTap(-1));
    spinEventLoop();
    auto* supplier = findVisible<QComboBox>(&page, "purchaseSupplier");
    ASSERT_NE(supplier, nullptr);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool opensList;  // else it moves the choice
    } keys[] = {{Qt::Key_Down, Qt::AltModifier, true},
                {Qt::Key_F4, Qt::NoModifier, true},
                {Qt::Key_Up, Qt::AltModifier, false}};
    for (const auto& key : keys) {
        SCOPED_TRACE(QKeySequence(key.key | key.modifiers).toString().toStdString());
        supplier->setFocus();
        QTest::keyClick(supplier, key.key, key.modifiers);
        EXPECT_EQ(supplier->view()->isVisible(), key.opensList);
        supplier->hidePopup();
        spinEventLoop();
        EXPECT_EQ(page.controller().entryQuantity(), 1);
        EXPECT_FALSE(page.controller().isAddingItem());
    }
    // Elsewhere Alt+Up steps the entry quantity.
    for (QWidget* where : {static_cast<QWidget*>(page.productField()), checkoutButton(page)}) {
        ASSERT_NE(where, nullptr);
        where->setFocus();
        QTest::keyClick(where, Qt::Key_Up, Qt::AltModifier);
    }
    spinEventLoop();
    EXPECT_EQ(page.controller().entryQuantity(), 3);
}

}  // namespace
}  // namespace lumbrisk::testing

// The Billing page on the real Billing Mode screen, offscreen: the key map
// reaches the page wherever the focus is, the focus returns to the product
// field after an add, and the large quantity dialog starts on "Cancel".
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <map>

#include "async/async_lock.h"
#include "async/completion.h"
#include "billing/billing_views_support.h"
#include "billing/core/entry_status_model.h"
#include "billing/core/slot_board_model.h"
#include "billing/page/views/billing_page.h"
#include "billing/page/views/billing_quantity_confirmation.h"
#include "billing/views/billing_widget_kit.h"
#include "billing/views/checkout_bar.h"
#include "billing/views/entry_status_views.h"
#include "billing/views/payment_dialogs.h"
#include "billing/views/slot_boards.h"
#include "dashboard_controller_support.h"
#include "dashboard_screen_support.h"
#include "ui/widgets/theme.h"

namespace lumbrisk::testing {
namespace {

std::shared_ptr<const BillingProduct> stockProduct(std::string id, std::string name, double price,
                                                   std::string barcode) {
    BillingProduct p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.salePrice = price;
    p.barcode = std::move(barcode);
    p.counterStock = 50;
    return std::make_shared<const BillingProduct>(std::move(p));
}

class BillingPageViewTest : public DashboardScreenTest {
protected:
    BillingPage& openPage(int width = 1280) {
        BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
        snapshot.products = {stockProduct("p1", "Milk", 30, "8901"),
                             stockProduct("p2", "Bread", 45, "7702")};
        seed(std::move(snapshot));
        BillingDashboardScreen& screen = open(width);
        auto* page = findVisible<BillingPage>(&screen, "billingPage");
        EXPECT_NE(page, nullptr);
        spinEventLoop();
        return *page;
    }
    const BillDraft* draft() { return controller().drafts().find(controller().selectedSlot()); }
    // Types into the product field and presses Enter, as a scanner does.
    void scan(BillingPage& page, const QString& code, Qt::KeyboardModifiers pad = {}) {
        page.productField()->setFocus();
        QTest::keyClicks(page.productField(), code);
        QTest::keyClick(page.productField(), pad ? Qt::Key_Enter : Qt::Key_Return, pad);
        ASSERT_TRUE(
            spinUntil([&] { return !page.controller().isAddingItem(); }, std::chrono::seconds(30)));
        spinEventLoop();
    }
};

TEST_F(BillingPageViewTest, ScansAddLinesAndTheFocusComesBack) {
    BillingPage& page = openPage();
    EXPECT_TRUE(page.desktop());
    scan(page, "8901");
    scan(page, "8901", Qt::KeypadModifier);
    ASSERT_TRUE(draft());
    ASSERT_EQ(draft()->items().size(), 1u);
    EXPECT_EQ(draft()->items()[0]->quantity(), 2);
    EXPECT_TRUE(page.productField()->hasFocus());
    EXPECT_EQ(page.productField()->text(), "");
    EXPECT_EQ(page.productField()->placeholderText(),
              "Type product or scan barcode, then press Enter");
}

// Ten codes back to back as a scanner sends them (key by key with the event
// loop running between, Enter, the next code at once) while the store is
// still busy with the first: every one lands, and the keys never leave the
// product field.
TEST_F(BillingPageViewTest, TenScansBackToBackAllLand) {
    BillingPage& page = openPage();
    page.productField()->setFocus();
    spinEventLoop();
    // A slow disk: the store takes no write until released.
    const auto holdStore = [](AsyncLock& lock, Completion released) -> QCoro::Task<void> {
        const AsyncLock::Guard guard = co_await lock.lock();
        auto waiting = released.wait();
        co_await waiting;
    };
    Completion released;
    auto holding = holdStore(app().store._storeLock(), released);
    const std::shared_ptr<void> releaseOnFailure(nullptr, [&](void*) { released.complete(); });
    for (int i = 0; i < 10; ++i) {
        for (const char key : std::string(i % 2 ? "7702" : "8901")) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_EQ(focused, page.productField()) << "scan " << i;
            QTest::keyClick(focused, key);
            QCoreApplication::processEvents();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(draft(), nullptr) << "nothing written yet";
    released.complete();
    run(std::move(holding));
    ASSERT_TRUE(
        spinUntil([&] { return !page.controller().isAddingItem(); }, std::chrono::seconds(30)));
    spinEventLoop();
    ASSERT_TRUE(draft());
    ASSERT_EQ(draft()->items().size(), 2u);
    EXPECT_EQ(draft()->items()[0]->productName(), "Milk");
    EXPECT_EQ(draft()->items()[0]->quantity(), 5);
    EXPECT_EQ(draft()->items()[1]->productName(), "Bread");
    EXPECT_EQ(draft()->items()[1]->quantity(), 5);
    EXPECT_TRUE(page.productField()->hasFocus());
    EXPECT_EQ(page.productField()->text(), "");
}

TEST_F(BillingPageViewTest, ShortcutsWorkFromAnyFieldWithExactModifiers) {
    BillingPage& page = openPage();
    page.rateField()->setFocus();
    spinEventLoop();
    // Alt+Up steps the entry quantity; keypad digits with Ctrl do nothing.
    QTest::keyClick(page.rateField(), Qt::Key_Up, Qt::AltModifier);
    QTest::keyClick(page.rateField(), Qt::Key_Up, Qt::AltModifier | Qt::KeypadModifier);
    spinEventLoop();
    EXPECT_EQ(page.controller().entryQuantity(), 3);
    QTest::keyClick(page.rateField(), Qt::Key_Down, Qt::AltModifier);
    spinEventLoop();
    EXPECT_EQ(page.controller().entryQuantity(), 2);
    // F2 takes the focus to the product field.
    QTest::keyClick(page.rateField(), Qt::Key_F2);
    spinEventLoop();
    EXPECT_TRUE(page.productField()->hasFocus());
    // Alt+Enter adds what the entry holds.
    QTest::keyClicks(page.productField(), "Bread");
    QTest::keyClick(page.productField(), Qt::Key_Return, Qt::AltModifier);
    ASSERT_TRUE(
        spinUntil([&] { return draft() && !draft()->isEmpty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(draft()->items()[0]->productName(), "Bread");
    EXPECT_EQ(draft()->items()[0]->quantity(), 2);
}

TEST_F(BillingPageViewTest, LargeQuantityDialogStartsOnCancel) {
    QWidget parent;
    parent.show();
    LargeQuantityDialog dialog("Milk", -1200, &parent);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    dialog.cancelButton()->setFocus();
    spinEventLoop();
    EXPECT_EQ(dialog.windowTitle(), "Confirm large quantity");
    EXPECT_TRUE(dialog.cancelButton()->hasFocus());
    EXPECT_FALSE(dialog.confirmButton()->isEnabled());
    dialog.checkBox()->setChecked(true);
    EXPECT_TRUE(dialog.confirmButton()->isEnabled());
    dialog.checkBox()->setChecked(false);
    EXPECT_FALSE(dialog.confirmButton()->isEnabled());
    // The Enter a scanner sends goes to the focused button: Cancel.
    QTest::keyClick(dialog.cancelButton(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(run(confirmLargeBillingQuantity(&parent, "Milk", 999)));
    EXPECT_TRUE(run(confirmLargeBillingQuantity(&parent, "Milk", -999)));
}

TEST_F(BillingPageViewTest, NarrowWindowsGetTheCompactLayout) {
    BillingPage& page = openPage(1100);
    EXPECT_FALSE(page.desktop());
    EXPECT_EQ(page.quantityField(), nullptr);
    EXPECT_EQ(page.productField()->placeholderText(), "Product / Barcode");
    resizeTo(1280);
    EXPECT_TRUE(page.desktop());
    EXPECT_NE(page.quantityField(), nullptr);
}

// The page is built before it is put on the screen: coming back to
// Billing on a wide window it takes that window's layout at once, the
// desktop bill bar and as many slot tiles per row as the grid has room for.
TEST_F(BillingPageViewTest, ReenteredOnAWideWindowTakesTheWideLayoutWithoutAResize) {
    openPage(1920);
    for (const auto& [key, section] : {std::pair{Qt::Key_2, 1}, std::pair{Qt::Key_1, 0}}) {
        QTest::keyClick(_screen, key, Qt::ControlModifier);
        ASSERT_TRUE(spinUntil([&] { return controller().selectedSectionIndex() == section; },
                              std::chrono::seconds(5)));
        spinEventLoop();
    }
    auto* page = findVisible<BillingPage>(_screen, "billingPage");
    ASSERT_NE(page, nullptr);
    auto* checkout = page->findChild<CheckoutBar*>();
    ASSERT_NE(checkout, nullptr);
    EXPECT_EQ(checkout->variant(), CheckoutBarVariant::desktop);
    auto* grid = page->findChild<QScrollArea*>("desktopSlotScroller");
    ASSERT_NE(grid, nullptr);
    const int columns = SlotBoardModel::tilesPerRow(grid->viewport()->width());
    EXPECT_GE(columns, 5);
    std::map<int, int> tilesPerRow;  // y -> tiles of the first bill section
    for (const SlotTileView* tile : grid->findChildren<SlotTileView*>()) {
        if (tile->isVisibleTo(grid) && tile->slot() >= 1) {
            ++tilesPerRow[tile->y()];
        }
    }
    ASSERT_FALSE(tilesPerRow.empty());
    EXPECT_EQ(tilesPerRow.begin()->second,
              std::min(columns, static_cast<int>(controller().slotCount())));
}

// More suggestions than the page has room for: the list gives way and
// scrolls, and the quantity row stays below it instead of over it.
TEST_F(BillingPageViewTest, ALongSuggestionListLeavesTheQuantityRowClear) {
    BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
    for (int i = 0; i < 20; ++i) {
        const std::string n = std::to_string(i);
        snapshot.products.push_back(stockProduct("p" + n, "Atta " + n, 30 + i, "880" + n));
    }
    seed(std::move(snapshot));
    BillingDashboardScreen& screen = open(1366);
    auto* page = findVisible<BillingPage>(&screen, "billingPage");
    ASSERT_NE(page, nullptr);
    page->productField()->setFocus();
    QTest::keyClicks(page->productField(), "atta");
    spinEventLoop();
    auto* strip = page->findChild<ProductSuggestionStrip*>();
    ASSERT_TRUE(strip && strip->isVisible());
    QWidget* quantity = page->quantityField();
    ASSERT_NE(quantity, nullptr);
    const int stripBottom = strip->mapTo(page, QPoint(0, strip->height())).y();
    EXPECT_LE(stripBottom, quantity->mapTo(page, QPoint()).y());
    EXPECT_GE(strip->height(), EntryStatusModel::suggestionBoxHeight(3));
}

// The quantity takes a signed whole number; letters typed there go nowhere.
TEST_F(BillingPageViewTest, QuantityFieldRefusesLetters) {
    BillingPage& page = openPage();
    QLineEdit* quantity = page.quantityField();
    ASSERT_NE(quantity, nullptr);
    quantity->setFocus();
    quantity->selectAll();
    QTest::keyClicks(quantity, "m2a-5sala");
    EXPECT_EQ(quantity->text(), "25");
    quantity->selectAll();
    QTest::keyClicks(quantity, "-3x");
    EXPECT_EQ(quantity->text(), "-3");
}

// A small counter PC: 1024 x 600 leaves 578 for the window. With the older
// date strip above the page and an open bill, the page never asks for more
// height than that (the window would grow past the screen and cut the bar):
// the parts above the checkout bar scroll, every checkout button stays whole
// in view, and the product field comes into view when it takes the focus.
// Where there is room the list fills the height and nothing scrolls.
TEST_F(BillingPageViewTest, OnAShortWindowThePartsScrollAndTheCheckoutBarStaysWhole) {
    seedSettings(R"({"billingActiveDate":"2026-03-07"})");
    BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
    snapshot.drafts = {
        storedDraft(1, {billLine("Tea", 2), billLine("Coffee", 1), billLine("Samosa", 3)})};
    seed(std::move(snapshot));
    BillingDashboardScreen& screen = open(1024);
    const auto resize = [&](int height) {
        _host->resize(1024, height);
        _navigator->resize(1024, height);
        spinEventLoop();
    };
    resize(578);
    ASSERT_NE(findVisible(&screen, "pastBillingDateWarning"), nullptr);
    auto* page = findVisible<BillingPage>(&screen, "billingPage");
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(page->desktop());
    auto* scroll = findVisible<QScrollArea>(page, "billingPageScroll");
    ASSERT_NE(scroll, nullptr);

    const auto checkFits = [&](const char* what) {
        SCOPED_TRACE(what);
        spinEventLoop();
        EXPECT_LE(screen.minimumSizeHint().height(), 578);
        EXPECT_EQ(screen.height(), 578);
        auto* bar = findVisible<CheckoutBar>(page, "checkoutBar");
        ASSERT_NE(bar, nullptr);
        int buttons = 0;
        for (const CheckoutButton* button : bar->findChildren<CheckoutButton*>()) {
            if (button->isVisibleTo(&screen)) {
                ++buttons;
                const QRect shown(button->mapTo(&screen, QPoint(0, 0)), button->size());
                EXPECT_TRUE(screen.rect().contains(shown)) << button->text().toStdString();
                EXPECT_GE(button->height(), button->minimumSizeHint().height());
            }
        }
        EXPECT_GT(buttons, 0);
    };
    const auto productFieldInView = [&] {
        const QRect field(page->productField()->mapTo(scroll->viewport(), QPoint(0, 0)),
                          page->productField()->size());
        return scroll->viewport()->rect().contains(field);
    };

    checkFits("older date and an open bill");
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // Guide mode's banner and the purchase table's details take more room.
    run(controller()._setGuideMode(true));
    run(controller()._selectSlot(-1));
    checkFits("guide mode and the purchase table");
    // From the purchase note at the foot of the parts, F2 brings the product
    // field back into view with the focus.
    auto* note = findVisible<QLineEdit>(page, "purchaseNote");
    ASSERT_NE(note, nullptr);
    note->setFocus(Qt::TabFocusReason);
    spinEventLoop();
    EXPECT_FALSE(productFieldInView());
    QTest::keyClick(note, Qt::Key_F2);
    ASSERT_TRUE(
        spinUntil([&] { return page->productField()->hasFocus(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(productFieldInView());

    // Where there is room the page fills the height as before.
    run(controller()._setGuideMode(false));
    run(controller()._selectSlot(1));
    resize(760);
    spinEventLoop();
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(scroll->widget()->height(), scroll->viewport()->height());

    // An unmaximised window on a 1366 x 768 screen takes the desktop layout
    // with its taller slot grid; its bill bar stays whole too.
    _host->resize(1366, 578);
    _navigator->resize(1366, 578);
    spinEventLoop();
    page = findVisible<BillingPage>(&screen, "billingPage");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->desktop());
    checkFits("desktop layout");
}

// The other sections on the same short window, in the program's own style
// (its paddings make the pages taller): a page taller than the room under
// the strip (Bills & Returns with its figures and list) scrolls in the body
// instead of growing the window.
TEST_F(BillingPageViewTest, OnAShortWindowEverySectionFitsUnderTheOlderDateStrip) {
    applyTheme(*qApp, true);
    const std::shared_ptr<void> plainStyleAfter(nullptr, [](void*) {
        qApp->setStyleSheet(QString());
        qApp->setPalette(QPalette());
    });
    seedSettings(R"({"billingActiveDate":"2026-03-07"})");
    BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
    snapshot.drafts = {storedDraft(1, {billLine("Tea", 2)})};
    seed(std::move(snapshot));
    BillingDashboardScreen& screen = open(1024);
    // As in the program's window, whose layout grows it to what the page asks.
    auto* hostLayout = new QVBoxLayout(_host.get());
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->addWidget(_navigator);
    _host->resize(1024, 578);
    spinEventLoop();
    ASSERT_NE(findVisible(&screen, "pastBillingDateWarning"), nullptr);
    for (const Qt::Key key :
         {Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_1}) {
        const int section = key - Qt::Key_1;
        QTest::keyClick(&screen, key, Qt::ControlModifier);
        ASSERT_TRUE(spinUntil([&] { return controller().selectedSectionIndex() == section; },
                              std::chrono::seconds(5)));
        spinEventLoop();
        EXPECT_EQ(_host->height(), 578) << section;
        EXPECT_LE(screen.minimumSizeHint().height(), 578) << section;
    }
}

TEST_F(BillingPageViewTest, F9PaysTheOpenBillInCashAndEmptiesTheSlot) {
    BillingPage& page = openPage();
    scan(page, "8901");
    scan(page, "8901");
    ASSERT_TRUE(draft());
    using billing_views_test::whenDialogShown;
    whenDialogShown<PaidPaymentDialog>("paidPaymentDialog", [](PaidPaymentDialog* d) {
        whenDialogShown<SaveBillConfirmationDialog>(
            "saveBillConfirmation", [](SaveBillConfirmationDialog* confirm) {
                confirm->findChild<QPushButton*>("saveOnlyButton")->click();
            });
        d->findChild<QPushButton*>("cashButton")->click();
    });
    QTest::keyClick(page.productField(), Qt::Key_F9);
    ASSERT_TRUE(spinUntil([&] { return !draft() && !controller().isSavingBill(); },
                          std::chrono::seconds(10)));
    const BillingStoreSnapshot stored = run(app().store.load(BillingStoreLoadScope::full));
    ASSERT_EQ(stored.bills.size(), 1u);
    EXPECT_EQ(stored.bills[0]->status, "paid");
    EXPECT_EQ(stored.bills[0]->total, 60);
    EXPECT_EQ(stored.bills[0]->cashPaid, 60);
    EXPECT_TRUE(stored.drafts.empty());
    EXPECT_EQ(stored.products[0]->counterStock, 48);
}

}  // namespace
}  // namespace lumbrisk::testing

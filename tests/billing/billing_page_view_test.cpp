// The Billing page on the real Billing Mode screen, offscreen: the key map
// reaches the page wherever the focus is, the focus returns to the product
// field after an add, the large quantity dialog starts on "Cancel", the
// bill's tiles follow its lines one by one, and a small screen keeps the
// bill in view.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <vector>

#include "async/async_lock.h"
#include "async/completion.h"
#include "billing/billing_views_support.h"
#include "billing/core/entry_status_model.h"
#include "billing/core/slot_board_model.h"
#include "billing/page/views/billing_page.h"
#include "billing/page/views/billing_quantity_confirmation.h"
#include "billing/page/views/modal_sheet.h"
#include "billing/views/billing_widget_kit.h"
#include "billing/views/checkout_bar.h"
#include "billing/views/current_bill_panel.h"
#include "billing/views/entry_status_views.h"
#include "billing/views/payment_dialogs.h"
#include "billing/views/slot_boards.h"
#include "billing_page_room.h"
#include "billing_page_support.h"
#include "dashboard_controller_support.h"
#include "dashboard_screen_support.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/key_kit.h"
#include "ui/widgets/theme.h"

namespace lumbrisk::testing {
namespace {

// A line of a token product, one of its two pieces' tokens printed.
BillItemRef tokenLine(std::string name, std::int64_t quantity) {
    BillItemFields fields;
    fields.productId = "p-" + name;
    fields.productName = std::move(name);
    fields.category = "General";
    fields.unit = "pcs";
    fields.rate = 10;
    fields.tokenEnabled = true;
    fields.tokenPrintedQuantity = 1;
    return BillItem::create(std::move(fields), quantity);
}

class BillingPageViewTest : public DashboardScreenTest {
protected:
    // Billing Mode over Milk and Bread, with `lines` open on slot 1.
    BillingPage& openPage(int width = 1280, std::vector<BillItemRef> lines = {}) {
        BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
        snapshot.products = {stockProduct("p1", "Milk", 30, "8901"),
                             stockProduct("p2", "Bread", 45, "7702")};
        if (!lines.empty()) {
            snapshot.drafts = {storedDraft(1, std::move(lines))};
        }
        seed(std::move(snapshot));
        BillingDashboardScreen& screen = open(width);
        auto* page = findVisible<BillingPage>(&screen, "billingPage");
        EXPECT_NE(page, nullptr);
        spinEventLoop();
        return *page;
    }
    // Billing Mode over `snapshot` on a small counter PC (1024 x 600 leaves
    // 578 for the window), with an older business date active.
    BillingDashboardScreen& openSmallWithOlderDate(BillingStoreSnapshot snapshot) {
        seedSettings(R"({"billingActiveDate":"2026-03-07"})");
        return openInWindow(std::move(snapshot), QSize(1024, 578));
    }
    // Billing Mode over `snapshot` in a window of `size`.
    BillingDashboardScreen& openInWindow(BillingStoreSnapshot snapshot, QSize size) {
        seed(std::move(snapshot));
        BillingDashboardScreen& screen = open(size.width());
        // As in the program's window, whose layout grows it to what the page
        // asks.
        auto* hostLayout = new QVBoxLayout(_host.get());
        hostLayout->setContentsMargins(0, 0, 0, 0);
        hostLayout->addWidget(_navigator);
        _host->resize(size);
        spinEventLoop();
        return screen;
    }
    // The program's own style (its paddings make the pages taller) until
    // the answer goes.
    static std::shared_ptr<void> programStyle(bool light) {
        applyTheme(*qApp, light);
        return std::shared_ptr<void>(nullptr, [](void*) {
            qApp->setStyleSheet(QString());
            qApp->setPalette(QPalette());
        });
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
    static CurrentBillList* billList(BillingPage& page) {
        for (CurrentBillList* list : page.findChildren<CurrentBillList*>()) {
            if (list->isVisible()) {
                return list;
            }
        }
        return nullptr;
    }
    void settle(BillingPage& page) { settlePage(page, controller()); }
    static void press(BillItemTile* tile, const char* button) {
        for (QToolButton* b : tile->findChildren<QToolButton*>("billIconButton")) {
            if (b->toolTip() == QLatin1String(button)) {
                b->click();
                return;
            }
        }
        ADD_FAILURE() << "no " << button << " button";
    }
};

using Tiles = std::vector<QPointer<BillItemTile>>;

Tiles tilesOf(const CurrentBillList& list) {
    Tiles out;
    for (BillItemTile* tile : list.tiles()) {
        out.emplace_back(tile);
    }
    return out;
}

std::vector<BillLineTileText> textsOf(const Tiles& tiles) {
    std::vector<BillLineTileText> out;
    for (const auto& tile : tiles) {
        out.push_back(tile ? tile->text() : BillLineTileText{});
    }
    return out;
}

// Every tile is still the object it was (none was destroyed and made again).
bool allAlive(const Tiles& tiles) {
    return std::all_of(tiles.begin(), tiles.end(), [](const auto& tile) { return !tile.isNull(); });
}

// The part of `widget` the window shows: its rectangle cut by each widget
// it lies in.
QRect shownPart(const QWidget* widget) {
    const QWidget* window = widget->window();
    QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        shown &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
    }
    return shown & window->rect();
}

bool wholeInView(const QWidget* widget) {
    return widget && widget->isVisible() && shownPart(widget).size() == widget->size();
}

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
    Completion released;
    auto holding = holdStore(app().store, released);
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
// the bill stands beside the slots and the entry card, which scroll when
// they need more room, every checkout button stays whole in view, and the
// product field comes into view when it takes the focus. Where there is room
// nothing scrolls.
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
    EXPECT_TRUE(page->sideBySide());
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
    const auto plainStyleAfter = programStyle(true);
    BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
    snapshot.drafts = {storedDraft(1, {billLine("Tea", 2)})};
    BillingDashboardScreen& screen = openSmallWithOlderDate(std::move(snapshot));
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

// Scans typed right after F9, into whatever has the keys as its payment
// dialog comes up, wait for that checkout and then start the next bill in
// the slot they were typed for: the paid bill holds only what was scanned
// before the key, and the dialog is answered by the cashier after them.
TEST_F(BillingPageViewTest, ScansAfterACheckoutKeyLandAfterIt) {
    BillingPage& page = openPage();
    scan(page, "8901");
    QTest::keyClick(page.productField(), Qt::Key_F9);
    for (const char* code : {"7702", "8901"}) {
        for (const char* key = code; *key; ++key) {
            QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(*key));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(page.productField()->text(), "") << code;
    }
    using billing_views_test::whenDialogShown;
    std::vector<std::int64_t> linesAtPayment;
    whenDialogShown<PaidPaymentDialog>("paidPaymentDialog", [&](PaidPaymentDialog* d) {
        linesAtPayment.push_back(draft() ? static_cast<std::int64_t>(draft()->items().size()) : 0);
        whenDialogShown<SaveBillConfirmationDialog>(
            "saveBillConfirmation", [](SaveBillConfirmationDialog* confirm) {
                confirm->findChild<QPushButton*>("saveOnlyButton")->click();
            });
        d->findChild<QPushButton*>("cashButton")->click();
    });
    ASSERT_TRUE(spinUntil(
        [&] {
            return !controller().isSavingBill() && !page.controller().isAddingItem() && draft() &&
                   draft()->items().size() == 2;
        },
        std::chrono::seconds(30)));
    EXPECT_EQ(linesAtPayment, std::vector<std::int64_t>{1});
    EXPECT_EQ(draft()->items()[0]->productName(), "Bread");
    EXPECT_EQ(draft()->items()[1]->productName(), "Milk");
    const BillingStoreSnapshot stored = run(app().store.load(BillingStoreLoadScope::full));
    ASSERT_EQ(stored.bills.size(), 1u);
    EXPECT_EQ(stored.bills[0]->total, 30);
}

// The current bill changes tile by tile: typing touches no tile, a step
// changes its line's tile alone, a line that goes takes its tile with it, a
// scan adds one tile listed first, and Tab walks the lines' buttons as the
// list shows them.
TEST_F(BillingPageViewTest, BillTilesFollowTheLinesOneByOne) {
    BillingPage& page =
        openPage(1280, {billLine("Tea", 2), billLine("Coffee", 1), billLine("Samosa", 3)});
    CurrentBillList* list = billList(page);
    ASSERT_NE(list, nullptr);
    const Tiles start = tilesOf(*list);
    ASSERT_EQ(start.size(), 3u);
    const auto startTexts = textsOf(start);
    EXPECT_EQ(startTexts[0].name, "Tea");

    // Typing, the suggestions and Escape leave every tile as it was.
    page.productField()->setFocus();
    QTest::keyClicks(page.productField(), "Mil");
    QTest::keyClick(page.productField(), Qt::Key_Down);
    spinEventLoop();
    QTest::keyClick(page.productField(), Qt::Key_Escape);
    spinEventLoop();
    EXPECT_TRUE(allAlive(start));
    EXPECT_EQ(tilesOf(*list), start);
    EXPECT_EQ(textsOf(start), startTexts);

    // A step of Tea changes Tea's tile alone.
    press(start[0], "Increase quantity");
    settle(page);
    ASSERT_EQ(controller().drafts().find(1)->items()[0]->quantity(), 3);
    EXPECT_EQ(tilesOf(*list), start);
    const auto texts = textsOf(start);
    EXPECT_EQ(texts[0].amount, "Rs 30.00");
    EXPECT_EQ(texts[0].quantityExpression, "2+1=3");
    EXPECT_EQ(texts[1], startTexts[1]);
    EXPECT_EQ(texts[2], startTexts[2]);

    // Coffee stepped below 1 goes with its tile; the others stay.
    press(start[1], "Decrease quantity");
    settle(page);
    EXPECT_TRUE(start[1].isNull());
    EXPECT_EQ(tilesOf(*list), (Tiles{start[0], start[2]}));
    // Samosa is line 1 now: its tile steps Samosa.
    press(start[2], "Increase quantity");
    settle(page);
    const auto& items = controller().drafts().find(1)->items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]->productName(), "Samosa");
    EXPECT_EQ(items[1]->quantity(), 4);
    EXPECT_EQ(start[2]->text().amount, "Rs 40.00");

    // A scan adds one tile, listed first; the others stay as they were.
    const auto before = textsOf(tilesOf(*list));
    scan(page, "8901");
    settle(page);
    const Tiles after = tilesOf(*list);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0]->text().name, "Milk");
    EXPECT_TRUE(after[0]->highlighted());
    EXPECT_EQ((Tiles{after[1], after[2]}), (Tiles{start[0], start[2]}));
    EXPECT_EQ(textsOf({after[1], after[2]}), before);

    // Tab goes from button to button of the lines as the list shows them.
    std::vector<QWidget*> buttons;
    for (BillItemTile* tile : list->tiles()) {
        for (QWidget* button : tile->focusables()) {
            buttons.push_back(button);
        }
    }
    const auto tabFrom = [](QWidget* from) {
        QWidget* w = from->nextInFocusChain();
        while (w != from &&
               !(w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))) {
            w = w->nextInFocusChain();
        }
        return w;
    };
    for (std::size_t i = 0; i + 1 < buttons.size(); ++i) {
        EXPECT_EQ(tabFrom(buttons[i]), buttons[i + 1]) << "after button " << i;
    }
}

// A line is corrected from the keyboard: Tab reaches it and Enter loads it
// for a correction as a tap does; Enter on its "+" steps it and leaves the
// focus there, so eleven Enters raise it from 1 to 12, also when the line
// is the one just added and shown first. A click on "+" still hands the
// focus back to the product field.
TEST_F(BillingPageViewTest, ALineIsCorrectedByKeys) {
    installEnterClicksFocusedButton();
    BillingPage& page = openPage(1280, {billLine("Tea", 1), billLine("Coffee", 2)});
    CurrentBillList* list = billList(page);
    ASSERT_NE(list, nullptr);
    page.productField()->setFocus();
    BillItemTile* reached = nullptr;
    for (int i = 0; i < 60 && !reached; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached = qobject_cast<BillItemTile*>(QApplication::focusWidget());
    }
    ASSERT_NE(reached, nullptr);
    EXPECT_EQ(reached, list->tiles()[0]);
    QTest::keyClick(reached, Qt::Key_Return);
    spinEventLoop();
    EXPECT_EQ(page.productField()->text(), QStringLiteral("Tea"));
    EXPECT_EQ(QApplication::focusWidget(), page.quantityField());

    const auto raise = [&](BillItemTile* tile, std::int64_t to) {
        // Tab from the tile to its "+" (past its discount and "−").
        tile->setFocus(Qt::OtherFocusReason);
        for (std::size_t stop = 1; stop < tile->focusables().size(); ++stop) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget(), tile->focusables().back());
        for (std::int64_t q = 1; q < to; ++q) {
            QWidget* plus = QApplication::focusWidget();
            ASSERT_NE(qobject_cast<QToolButton*>(plus), nullptr) << q;
            EXPECT_EQ(plus->toolTip(), QStringLiteral("Increase quantity"));
            QTest::keyClick(plus, Qt::Key_Return);
            settle(page);
        }
    };
    raise(list->tiles()[0], 12);
    EXPECT_EQ(draft()->items()[0]->quantity(), 12);
    EXPECT_EQ(QApplication::focusWidget(), list->tiles()[0]->focusables().back());

    // The line just scanned shows first: stepped by key, it leaves the top,
    // and the focus goes with it to its own tile's "+".
    page.productField()->setFocus();
    QTest::keyClick(page.productField(), Qt::Key_Escape);
    scan(page, "8901");
    settle(page);
    BillItemTile* first = list->tiles()[0];
    ASSERT_EQ(first->text().name, "Milk");
    raise(first, 3);
    const auto& items = draft()->items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2]->productName(), "Milk");
    EXPECT_EQ(items[2]->quantity(), 3);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    auto* milk = qobject_cast<BillItemTile*>(focused->parentWidget()->parentWidget());
    ASSERT_NE(milk, nullptr);
    EXPECT_EQ(milk->text().name, "Milk");
    EXPECT_TRUE(milk->isVisible());

    QTest::mouseClick(focused, Qt::LeftButton);
    settle(page);
    EXPECT_EQ(draft()->items()[2]->quantity(), 4);
    EXPECT_EQ(QApplication::focusWidget(), page.productField());
}

// How far below the top of the bill's list its first line starts, past the
// heading that a short window puts on the list's own first row.
int bandAboveFirstLine(CurrentBillList& list, const QWidget* heading) {
    const std::vector<BillItemTile*> tiles = list.tiles();
    if (tiles.empty()) {
        return -1;
    }
    const int top = heading && list.isAncestorOf(heading) && heading->isVisible()
                        ? heading->mapTo(&list, QPoint(0, heading->height())).y()
                        : 0;
    return tiles[0]->mapTo(&list, QPoint(0, 0)).y() - top;
}

// From a small counter PC to a full HD monitor (each screen size with what
// its title bar and taskbar leave for the window), with and without the
// older date strip, in the program's own style, both themes: at least four
// lines of the bill show whole beside the whole product field and checkout
// bar, whatever the entry card shows, in every kind of slot; with no banner
// over them the first line starts at the list's top; on a full HD screen the
// page leaves no empty block. The lines are of token products, whose tiles
// carry their print state as well.
TEST_F(BillingPageViewTest, EveryScreenShowsFourWholeBillLinesInEveryEntryState) {
    struct Screen {
        QSize window;
        bool olderDate;
    };
    // From these heights the compact page stacks the entry card over the
    // bill, and the wide one gives the bill the width beside the entry side.
    const int stacked = BillingPage::kRoomyDesktopHeight;
    const int compactStacked = BillingPage::kRoomyCompactHeight;
    // Narrower screens first: a window on the wide page is kept at least as
    // wide as that page needs.
    const Screen screens[] = {
        {{1024, 578}, true},   {{1024, 578}, false},    {{1100, compactStacked}, true},
        {{1280, 652}, true},   {{1280, 652}, false},    {{1366, 700}, true},
        {{1366, 700}, false},  {{1920, 1012}, true},    {{1920, 1012}, false},
        {{1920, 1050}, false}, {{1680, stacked}, true}, {{1680, stacked - 1}, true}};
    BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
    snapshot.products = {
        stockProduct("p1", "Milk", 30, "8901"), stockProduct("p2", "Milk Shake", 60, "8902"),
        stockProduct("p3", "Milk Bread", 45, "8903"), stockProduct("p4", "Milky Bar", 20, "8904")};
    std::vector<BillItemRef> lines;
    for (const char* name : {"Tea", "Coffee", "Samosa", "Vada Pav", "Idli", "Dosa"}) {
        lines.push_back(tokenLine(name, 2));
    }
    snapshot.drafts = {storedDraft(1, lines), storedDraft(0, lines), storedDraft(-1, lines)};
    BillingDashboardScreen& screen = openSmallWithOlderDate(std::move(snapshot));
    const Timestamp older = controller().activeBillingDate();

    const auto page = [&]() -> BillingPage& {
        return *findVisible<BillingPage>(&screen, "billingPage");
    };
    const auto check = [&](const Screen& shown, const char* state) {
        SCOPED_TRACE(state);
        spinEventLoop();
        EXPECT_EQ(_host->size(), shown.window);
        EXPECT_EQ(findVisible(&screen, "pastBillingDateWarning") != nullptr, shown.olderDate);
        CurrentBillList* list = billList(page());
        ASSERT_NE(list, nullptr);
        const auto tiles = list->tiles();
        ASSERT_GE(tiles.size(), 5u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_TRUE(wholeInView(tiles[i])) << "line " << i + 1 << " is cut or hidden";
        }
        if (!findVisible(list, "lastAddedBanner")) {
            EXPECT_LE(bandAboveFirstLine(*list, findVisible(&page(), "currentItemsTitle")), 8)
                << "an empty band over the lines";
        }
        EXPECT_TRUE(wholeInView(page().productField()));
        if (shown.window.width() >= 1920) {
            // A full-HD window uses its room: no empty block a quarter of the
            // page wide and a quarter of it tall (the slots used to leave
            // about 1280 x 550 below them), and the bill has room for ten
            // lines whatever the entry card shows.
            const QRect area = page().rect();
            EXPECT_FALSE(hasEmptyRegion(area, usedPartsOf(page()),
                                        QSize(area.width() / 4, area.height() / 4)));
            EXPECT_GE(list->height(), 10 * tiles[0]->height());
        }
        auto* bar = findVisible<CheckoutBar>(&page(), "checkoutBar");
        ASSERT_NE(bar, nullptr);
        for (const CheckoutButton* button : bar->findChildren<CheckoutButton*>()) {
            if (button->isVisibleTo(&screen)) {
                EXPECT_TRUE(wholeInView(button)) << button->text().toStdString();
            }
        }
    };
    const auto type = [&](const char* text) {
        QLineEdit* field = page().productField();
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    };

    for (std::size_t i = 0; i < std::size(screens); ++i) {
        const Screen& shown = screens[i];
        SCOPED_TRACE(::testing::Message() << shown.window.width() << "x" << shown.window.height()
                                          << (shown.olderDate ? " older date" : " today"));
        const auto plainStyleAfter = programStyle(i % 2 == 0);
        const Timestamp today = Timestamp::local(2026, 3, 10, 0, 0, 0);
        run(controller()._saveActiveBillingDate(shown.olderDate ? older : today));
        run(controller()._selectSlot(1));
        _host->resize(shown.window);
        type("");
        check(shown, "a blank entry");
        type("Mil");
        check(shown, "suggestions");
        QTest::keyClick(page().productField(), Qt::Key_Down);
        check(shown, "a highlighted suggestion");
        QTest::keyClick(page().productField(), Qt::Key_Return);
        spinEventLoop();
        if (page().desktop()) {
            EXPECT_EQ(QApplication::focusWidget(), page().quantityField());
        }
        check(shown, "a picked product, its quantity next");
        auto* tools = findVisible<QToolButton>(&page(), "toolsButton");
        ASSERT_NE(tools, nullptr);
        tools->click();
        type("Mil");
        check(shown, "the category filter and suggestions");
        tools->click();
        type("Milk");
        check(shown, "an exact product");
        type("");
        scan(page(), "8902");
        ASSERT_NE(findVisible(&page(), "lastAddedBanner"), nullptr);
        check(shown, "a scanned line with its banner");
        for (const std::int64_t slot : {0, -1}) {
            run(controller()._selectSlot(slot));
            type("Mil");
            check(shown, slot == 0 ? "the transfer slot" : "the purchase table");
        }
        QTest::keyClick(page().productField(), Qt::Key_Down);
        QTest::keyClick(page().productField(), Qt::Key_Return);
        check(shown, "the purchase table, a picked product");
    }
}

// On the wide page, short window or tall, the bill stands in a column of its
// own beside the entry card: Tab goes from the entry card to the bill's
// lines, then on to the slots.
TEST_F(BillingPageViewTest, TabReachesTheLinesBeforeTheSlotsOnTheWidePage) {
    BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
    snapshot.drafts = {storedDraft(1, {billLine("Tea", 1), billLine("Coffee", 2)})};
    BillingDashboardScreen& screen = openInWindow(std::move(snapshot), QSize(1366, 700));
    for (const int height : {700, BillingPage::kRoomyDesktopHeight}) {
        SCOPED_TRACE(height);
        _host->resize(1366, height);
        spinEventLoop();
        auto* page = findVisible<BillingPage>(&screen, "billingPage");
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->sideBySide(), height < BillingPage::kRoomyDesktopHeight);
        page->productField()->setFocus();
        std::vector<std::string> reached;  // "line" or "slot", as Tab reaches them
        for (int i = 0; i < 40 && reached.size() < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            const char* kind = qobject_cast<BillItemTile*>(focused)   ? "line"
                               : qobject_cast<SlotTileView*>(focused) ? "slot"
                                                                      : nullptr;
            if (kind && (reached.empty() || reached.back() != kind)) {
                reached.emplace_back(kind);
            }
        }
        EXPECT_EQ(reached, (std::vector<std::string>{"line", "slot"}));
    }
}

// A window on a 1366 x 768 screen (its taskbar and title bar leave about
// 700 for it), in the program's own style: the purchase table shows at
// least four lines whole in the bill's column, with the purchase details
// whole beside it; the slot pill reads "Purchase", and Tab goes from the
// bulk total button on to the details.
TEST_F(BillingPageViewTest, OnA1366By768ScreenThePurchaseTableShowsFourLinesBesideItsDetails) {
    const auto plainStyleAfter = programStyle(false);
    BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
    snapshot.products = {stockProduct("p1", "Milk", 30, "8901")};
    std::vector<BillItemRef> lines;
    for (const char* name : {"Tea", "Coffee", "Samosa", "Vada Pav", "Idli", "Dosa"}) {
        lines.push_back(billLine(name, 2));
    }
    snapshot.drafts = {storedDraft(-1, lines)};
    BillingDashboardScreen& screen = openInWindow(std::move(snapshot), QSize(1366, 700));
    run(controller()._selectSlot(-1));
    spinEventLoop();
    EXPECT_EQ(_host->height(), 700);
    auto* page = findVisible<BillingPage>(&screen, "billingPage");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->desktop());
    CurrentBillList* list = billList(*page);
    ASSERT_NE(list, nullptr);
    const auto tiles = list->tiles();
    ASSERT_GE(tiles.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(wholeInView(tiles[i])) << "line " << i + 1 << " is cut or hidden";
    }
    for (const char* part : {"purchaseDetailsTitle", "purchaseSupplier", "purchaseInvoice",
                             "purchaseBulkTotalButton"}) {
        EXPECT_TRUE(wholeInView(findVisible(page, QString::fromLatin1(part)))) << part;
    }
    auto* pill = findVisible<QLabel>(page, "pillLabel");
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->text(), QStringLiteral("Purchase"));

    _host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(_host.get()));
    auto* bulk = findVisible<QPushButton>(page, "purchaseBulkTotalButton");
    bulk->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bulk, Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    auto* panel = findVisible(page, "purchaseDetailsPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(next && panel->isAncestorOf(next))
        << (next ? next->objectName().toStdString() : std::string("nothing"));
}

// A modal sheet dims what lies under it and no more: around its card the
// window stays in sight, in both themes (the dialogs' own surface colour
// would hide it).
TEST(ModalSheetLook, TheWindowShowsDimmedAroundTheCard) {
    for (const bool light : {true, false}) {
        SCOPED_TRACE(light ? "light" : "dark");
        applyTheme(*qApp, light);
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette red = window.palette();
        red.setColor(QPalette::Window, QColor(255, 0, 0));
        window.setPalette(red);
        window.resize(640, 480);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto* sheet = new ModalSheet(ModalSheet::Placement::centred, &window);
        showInWindow(sheet);
        QCoreApplication::processEvents();
        const QColor corner = window.grab().toImage().pixelColor(4, 4);
        EXPECT_GT(corner.red(), 100) << corner.name().toStdString();
        EXPECT_LT(corner.green(), 40) << corner.name().toStdString();
        EXPECT_LT(corner.blue(), 40) << corner.name().toStdString();
        delete sheet;
    }
    applyTheme(*qApp, true);
}

}  // namespace
}  // namespace lumbrisk::testing

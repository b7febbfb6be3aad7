// The Billing page's pickers and slot navigators on the real Billing Mode
// screen, offscreen: the POS product grid adds what is tapped, the loose
// source picker answers keys and clicks, the reverse-L rail follows a drag,
// and the desktop slot grid scrolls under the wheel and a mouse drag.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "billing/billing_views_support.h"
#include "billing/page/views/billing_page.h"
#include "billing/page/views/loose_source_picker_dialog.h"
#include "billing/page/views/product_grid_sheet.h"
#include "billing/views/entry_status_views.h"
#include "billing/views/slot_boards.h"
#include "dashboard_screen_support.h"
#include "support/shown_layers.h"

namespace lumbrisk::testing {
namespace {

// Builds an immutable product from four figures, with a fixed counter stock of 40. riceBag and
// looseRice start from a copy of it, since the shared value is const and can't be changed
// afterwards.
std::shared_ptr<const BillingProduct> gridProduct(std::string id, std::string name,
                                                  std::string category, double price) {
    BillingProduct p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.category = std::move(category);
    p.salePrice = price;
    p.counterStock = 40;
    return std::make_shared<const BillingProduct>(std::move(p));
}

// Copies a Grains product at 1200 and adds a pack size in kg. These bags are the source packs a
// loose item can draw from, so the unit matches the one looseRice sells in.
std::shared_ptr<const BillingProduct> riceBag(std::string id, std::string name, double size) {
    BillingProduct p = *gridProduct(std::move(id), std::move(name), "Grains", 1200);
    p.packSize = size;
    p.packUnit = "kg";
    return std::make_shared<const BillingProduct>(std::move(p));
}

// The loose counterpart of riceBag: it deducts 1 kg of stock, which is where the picker's heading
// "Loose Rice deducts 1 kg." gets its figure.
std::shared_ptr<const BillingProduct> looseRice() {
    BillingProduct p = *gridProduct("loose", "Loose Rice", "Grains", 60);
    p.stockMode = "loose";
    p.unit = "kg";
    p.stockDeductionQuantity = 1;
    return std::make_shared<const BillingProduct>(std::move(p));
}

// Returns the first visible layer of type T, or null when there is none. Inside spinUntil it
// serves both ways: a non-null result means the sheet or dialog has come up, a null one that it
// has gone.
template <typename T>
T* visibleTopLevel() {
    for (QWidget* w : lumbrisk::testing::shownLayers()) {
        if (auto* found = qobject_cast<T*>(w); found && found->isVisible()) {
            return found;
        }
    }
    return nullptr;
}

// Tiles are told apart by their accessible name, so the tests compare that with the product name
// and a change to it breaks clickTile as well.
QString tileName(const PosProductGridTile* tile) {
    return tile->accessibleName();
}

// Opens the Billing page over a fixed catalogue and drives its product grid. Every test calls
// openPage first, as draft and the grid helpers need the screen and its controller behind them.
class BillingPageWidgetsTest : public DashboardScreenTest {
protected:
    // Slot settings are seeded before the screen is opened. A slotCount of 0 writes no settings at
    // all, so vertical has an effect only together with a positive count.
    BillingPage& openPage(int width = 1280, int slotCount = 0, bool vertical = false) {
        if (slotCount > 0) {
            seedSettings(std::string(R"({"billingSlotCount":)") + std::to_string(slotCount) +
                         R"(,"billingVerticalSlots":)" + (vertical ? "true" : "false") + "}");
        }
        BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
        // Two Snacks, one Drinks and three Grains products, seeded out of name order (the 25 kg
        // bag comes before the 10 kg one), so a sorted grid can't come from the seeding order by
        // chance.
        snapshot.products = {
            gridProduct("s1", "Samosa", "Snacks", 15), gridProduct("s2", "Chips", "Snacks", 20),
            gridProduct("d1", "Tea", "Drinks", 12),    riceBag("r25", "Rice Bag 25kg", 25),
            riceBag("r10", "Rice Bag 10kg", 10),       looseRice()};
        seed(std::move(snapshot));
        BillingDashboardScreen& screen = open(width);
        auto* page = findVisible<BillingPage>(&screen, "billingPage");
        EXPECT_NE(page, nullptr);
        spinEventLoop();
        return *page;
    }
    // Looks the selected slot's draft up afresh at each call and gives null when that slot has
    // none. Callers test for null before isEmpty, and don't keep the pointer across event loop
    // turns.
    const BillDraft* draft() { return controller().drafts().find(controller().selectedSlot()); }
    // Clicks the toolbar button and waits up to five seconds for the sheet. On a timeout the
    // result is null, and since the checks here don't stop the test, callers assert on the
    // returned pointer.
    ProductGridSheet* openGrid(BillingPage& page) {
        auto* button = page.findChild<QToolButton*>("productGridButton");
        EXPECT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), "POS product grid");
        button->click();
        ProductGridSheet* sheet = nullptr;
        // The predicate stores what it finds as well as testing it, so sheet is set as soon as the
        // wait succeeds.
        EXPECT_TRUE(spinUntil([&] { return (sheet = visibleTopLevel<ProductGridSheet>()); },
                              std::chrono::seconds(5)));
        spinEventLoop();
        return sheet;
    }
    // Sends a real mouse click to the tile's centre, so the tile's own press and release handling
    // runs. It returns straight after, because a tap can close the sheet and the loop must not go
    // on over its tiles. An unknown name records a failure but lets the calling test continue.
    void clickTile(ProductGridSheet* sheet, const QString& name) {
        for (PosProductGridTile* tile : sheet->tiles()) {
            if (tileName(tile) == name) {
                QTest::mouseClick(tile, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no tile " << name.toStdString();
    }
};

TEST_F(BillingPageWidgetsTest, GridTapAddsOneAndCloses) {
    BillingPage& page = openPage();
    ProductGridSheet* sheet = openGrid(page);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), "POS Product Grid");
    EXPECT_EQ(sheet->columns(), 3);
    // No sales yet: "Popular" shows the first twelve products by name.
    std::vector<QString> shown;
    for (PosProductGridTile* tile : sheet->tiles()) {
        shown.push_back(tileName(tile));
    }
    EXPECT_EQ(shown, (std::vector<QString>{"Chips", "Loose Rice", "Rice Bag 10kg", "Rice Bag 25kg",
                                           "Samosa", "Tea"}));
    std::vector<QString> chips;
    // findChildren also returns hidden chips, so only the visible ones are collected. The expected
    // order is "Popular" first, then the three seeded categories by name.
    for (QPushButton* chip : sheet->findChildren<QPushButton*>("productGridChip")) {
        if (chip->isVisible()) {
            chips.push_back(chip->text());
        }
    }
    EXPECT_EQ(chips, (std::vector<QString>{"Popular", "Drinks", "Grains", "Snacks"}));
    clickTile(sheet, "Samosa");
    // The product is added some time after the tap, and the slot may have no draft until then,
    // hence the null check inside the wait.
    ASSERT_TRUE(
        spinUntil([&] { return draft() && !draft()->isEmpty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(draft()->items()[0]->productName(), "Samosa");
    EXPECT_EQ(draft()->items()[0]->quantity(), 1);
    EXPECT_TRUE(
        spinUntil([&] { return !visibleTopLevel<ProductGridSheet>(); }, std::chrono::seconds(30)));
}

TEST_F(BillingPageWidgetsTest, GridChipsSearchEmptyStateAndClose) {
    BillingPage& page = openPage();
    ProductGridSheet* sheet = openGrid(page);
    ASSERT_NE(sheet, nullptr);
    for (QPushButton* chip : sheet->findChildren<QPushButton*>("productGridChip")) {
        if (chip->text() == "Snacks") {
            chip->click();
        }
    }
    spinEventLoop();
    // Also guards the loop above: with no "Snacks" chip nothing would have been clicked, and the
    // category would differ here.
    EXPECT_EQ(sheet->category(), "Snacks");
    EXPECT_EQ(sheet->tiles().size(), 2u);
    // A search ranks inside the chosen category only.
    QTest::keyClicks(sheet->searchField(), "tea");
    spinEventLoop();
    // Tea is in the catalogue, but under Drinks, so an empty grid shows that the search stayed
    // within Snacks.
    EXPECT_TRUE(sheet->tiles().empty());
    EXPECT_TRUE(sheet->clearAction()->isVisible());
    EXPECT_EQ(sheet->clearAction()->toolTip(), "Clear search");
    auto* title = sheet->findChild<QLabel*>("productGridEmptyTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "No products found");
    EXPECT_EQ(sheet->findChild<QLabel*>("productGridEmptyHint")->text(),
              "Try another category or search text.");
    sheet->clearAction()->trigger();
    spinEventLoop();
    // Clearing the text brings back the two Snacks products, not all six: the chosen category
    // outlives the search.
    EXPECT_EQ(sheet->tiles().size(), 2u);
    EXPECT_FALSE(sheet->clearAction()->isVisible());
    EXPECT_EQ(sheet->closeButton()->toolTip(), "Close");
    sheet->closeButton()->click();
    EXPECT_TRUE(
        spinUntil([&] { return !visibleTopLevel<ProductGridSheet>(); }, std::chrono::seconds(30)));
    // One more turn of the event loop, so that an add wrongly started by the close would have its
    // chance to show up in the draft checked next.
    spinEventLoop();
    EXPECT_EQ(draft(), nullptr);
}

// Keys typed together (a scan, a fast typist) are searched once, for the
// text they leave; the grid keeps its tiles for the new search, and a kept
// tile adds the product it shows now.
TEST_F(BillingPageWidgetsTest, GridSearchKeepsItsTilesAndTheirTaps) {
    BillingPage& page = openPage();
    ProductGridSheet* sheet = openGrid(page);
    ASSERT_NE(sheet, nullptr);
    // A copy of the list, so that the tiles can be compared by pointer after the search has
    // changed what the sheet holds.
    const std::vector<PosProductGridTile*> before = sheet->tiles();
    ASSERT_EQ(before.size(), 6u);
    QTest::keyClicks(sheet->searchField(), "tea");
    EXPECT_EQ(sheet->searchField()->text(), "tea") << "each key shows at once";
    // No event loop turn has been run since the keys were sent, so the old six tiles must still
    // stand; the search itself runs in the turn that follows.
    EXPECT_EQ(sheet->tiles(), before) << "searched before the keys typed with it were in";
    spinEventLoop();
    ASSERT_FALSE(sheet->tiles().empty());
    // The first tile showed Chips, the first name in the list. After the search the same object
    // shows Tea, which proves that it was refilled.
    EXPECT_EQ(sheet->tiles().front(), before.front()) << "the tile was made anew";
    EXPECT_EQ(tileName(sheet->tiles().front()), "Tea");
    // A kept tile that still carried its earlier product would add Chips here, although its name
    // reads Tea.
    clickTile(sheet, "Tea");
    ASSERT_TRUE(
        spinUntil([&] { return draft() && !draft()->isEmpty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(draft()->items()[0]->productName(), "Tea");
}

// Tapping a loose item doesn't add it at once: the picker comes up first, and the bill line is
// made only after a pack is taken.
TEST_F(BillingPageWidgetsTest, LooseItemFromTheGridAsksForItsPack) {
    BillingPage& page = openPage();
    ProductGridSheet* sheet = openGrid(page);
    ASSERT_NE(sheet, nullptr);
    clickTile(sheet, "Loose Rice");
    LooseSourcePickerDialog* picker = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (picker = visibleTopLevel<LooseSourcePickerDialog>()); },
                          std::chrono::seconds(5)));
    spinEventLoop();
    EXPECT_TRUE(picker->searchField()->hasFocus());
    EXPECT_EQ(picker->findChild<QLabel*>("looseSourceHeading")->text(), "Loose Rice deducts 1 kg.");
    // Name order: the 10 kg bag first; Down then Enter takes the 25 kg bag.
    QTest::keyClick(picker->searchField(), Qt::Key_Down);
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    ASSERT_TRUE(
        spinUntil([&] { return draft() && !draft()->isEmpty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(draft()->items()[0]->productName(), "Loose Rice");
    // The line keeps the loose item's own name, while the pack its stock comes from is recorded by
    // id.
    EXPECT_EQ(draft()->items()[0]->fields().stockSourceProductId, "r25");
}

// Runs the picker alone over a plain window, without the Billing page. Each block makes a new
// dialog, since a dialog is finished once it has closed with a result.
TEST_F(BillingPageWidgetsTest, PickerKeysAndClicks) {
    // Declared before the dialogs so that it is destroyed after them. They live on the stack with
    // this widget as parent, and a parent destroyed first would try to delete them.
    QWidget parent;
    parent.resize(900, 700);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // Given out of name order on purpose: the list sorts by name, so Basmati 5kg is row 0 and Rice
    // Bag 25kg is row 1.
    const auto packs = std::vector<BillingProductRef>{riceBag("a", "Rice Bag 25kg", 25),
                                                      riceBag("b", "Basmati 5kg", 5)};
    {
        LooseSourcePickerDialog dialog(looseRice(), packs, &parent);
        // open shows the dialog and returns at once, which lets the test send keys and clicks;
        // exec would block here in its own event loop.
        dialog.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        spinEventLoop();
        QLineEdit* search = dialog.searchField();
        EXPECT_TRUE(search->hasFocus());
        EXPECT_EQ(search->placeholderText(), "Search source pack");
        // Up on the first wraps to the last.
        QTest::keyClick(search, Qt::Key_Up);
        EXPECT_EQ(dialog.options()->currentRow(), 1);
        QTest::keyClicks(search, "zzz");
        EXPECT_TRUE(dialog.emptyText()->isVisibleTo(&dialog));
        EXPECT_EQ(dialog.emptyText()->text(), "No matching source pack found.");
        // The keypad's Enter is a different key code from Return. With no pack matching there is
        // nothing to take, so the dialog has to stay open.
        QTest::keyClick(search, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_TRUE(dialog.isVisible());
        // Escape clears the search first, then closes with nothing.
        QTest::keyClick(search, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(search->text(), "");
        // Both packs are listed again, so the first Escape also undid the filtering and not just
        // the text.
        EXPECT_EQ(dialog.options()->count(), 2);
        QTest::keyClick(search, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(dialog.chosen());
    }
    {
        LooseSourcePickerDialog dialog(looseRice(), packs, &parent);
        dialog.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        spinEventLoop();
        // A category resets the highlight and keeps the keys in the search.
        dialog.categoryFilter()->setFocus();
        // QComboBox sends textActivated when a user picks an entry. Emitting it directly runs the
        // dialog's handler without opening the popup. The focus was put on the box first, so the
        // check below shows that it really moved back.
        emit dialog.categoryFilter()->textActivated("Grains");
        spinEventLoop();
        EXPECT_TRUE(dialog.searchField()->hasFocus());
        EXPECT_EQ(dialog.picker().highlightedIndex(), 0);
        // A click on a pack takes it.
        QListWidget* list = dialog.options();
        // visualItemRect is in viewport coordinates, so the click has to go to the viewport and
        // not to the list widget itself. Row 1 is the 25 kg bag.
        const QRect second = list->visualItemRect(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        ASSERT_TRUE(dialog.chosen());
        EXPECT_EQ(dialog.chosen()->name, "Rice Bag 25kg");
    }
    {
        LooseSourcePickerDialog dialog(looseRice(), packs, &parent);
        dialog.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        spinEventLoop();
        // A click beside the card closes it with nothing.
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(dialog.chosen());
    }
}

// Twelve slots with the vertical setting on: the row holds five positions, 0 to 4, and the rail
// carries on from slot 5.
TEST_F(BillingPageWidgetsTest, SideRailFollowsADragAndTakesTaps) {
    BillingPage& page = openPage(1100, 12, true);
    auto* rail = page.findChild<SlotSideRail*>("slotSideRail");
    ASSERT_NE(rail, nullptr);
    ASSERT_TRUE(rail->isVisible());
    // Collects the visible slot numbers anew at each call, because the drag replaces the tiles.
    // They are sorted so that front is the lowest slot whatever order findChildren returns.
    const auto railTiles = [&] {
        std::vector<std::int64_t> out;
        for (SlotTileView* tile : rail->findChildren<SlotTileView*>()) {
            if (tile->isVisible()) {
                out.push_back(tile->slot());
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    ASSERT_FALSE(railTiles().empty());
    EXPECT_EQ(railTiles().front(), 5);
    // Dragging up 100 pixels in small moves: two steps forwards, and the
    // drag goes on over the rebuilt tiles.
    SlotTileView* first = nullptr;
    for (SlotTileView* tile : rail->findChildren<SlotTileView*>()) {
        if (tile->isVisible() && tile->slot() == 5) {
            first = tile;
        }
    }
    ASSERT_NE(first, nullptr);
    const QPoint start = first->rect().center();
    // Screen positions from before the drag: the tiles are rebuilt under it.
    const QPointF origin = first->mapToGlobal(QPointF(start));
    QTest::mousePress(first, Qt::LeftButton, {}, start);
    // Ten moves of 10 pixels, ending 100 above the press. Small moves make the drag cross its
    // steps one at a time, as a hand would.
    for (int dy = 10; dy <= 100; dy += 10) {
        // In a mouse move no button has just changed, so the button is NoButton, while the held
        // left button goes into the buttons state.
        QMouseEvent move(QEvent::MouseMove, QPointF(start.x(), start.y() - dy),
                         origin - QPointF(0, dy), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        // Once a widget has grabbed the mouse it must get the moves, since the pressed tile may
        // already be replaced. The first tile is only the target while nothing holds the grab.
        QApplication::sendEvent(QWidget::mouseGrabber() ? QWidget::mouseGrabber() : first, &move);
    }
    // A release is the reverse of a move: the left button is the one that changed, and none is
    // held any more.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(start.x(), start.y() - 100),
                        origin - QPointF(0, 100), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // Falls back to the rail, not to the first tile, which may no longer exist after the rebuild.
    QApplication::sendEvent(QWidget::mouseGrabber() ? QWidget::mouseGrabber() : rail, &release);
    spinEventLoop();
    // With start 2 the row shows slots 2 to 6, so the rail's lowest tile below is 2 + 5 = 7.
    EXPECT_EQ(page.reverseLPath().start(), 2);
    EXPECT_EQ(page.reverseLPath().direction(), 1);
    EXPECT_EQ(railTiles().front(), 7);
    EXPECT_EQ(controller().selectedSlot(), 1);  // a drag is no tap
    // A tap on a rail tile selects its slot.
    for (SlotTileView* tile : rail->findChildren<SlotTileView*>()) {
        if (tile->isVisible() && tile->slot() == 8) {
            QTest::mouseClick(tile, Qt::LeftButton);
        }
    }
    // The selection changes after the click has been handled, so it is waited for. Slot 8 is on
    // the rail because the drag left it starting at 7.
    ASSERT_TRUE(
        spinUntil([&] { return controller().selectedSlot() == 8; }, std::chrono::seconds(30)));
}

TEST_F(BillingPageWidgetsTest, DesktopGridScrollsAndTheLeftColumnFollowsTheWidth) {
    BillingPage& page = openPage(1280, 60);
    auto* grid = page.findChild<QScrollArea*>("desktopSlotScroller");
    ASSERT_NE(grid, nullptr);
    // The same 620 that caps SlotBoardModel::sectionGridHeight; sixty slots are enough to reach
    // it.
    EXPECT_EQ(grid->height(), 620);
    EXPECT_EQ(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QScrollBar* bar = grid->verticalScrollBar();
    // Without a scroll range the wheel and drag checks below would have nothing to move, so the
    // test stops here.
    ASSERT_GT(bar->maximum(), 0);
    // A wheel notch glides down.
    const QPoint at = grid->viewport()->rect().center();
    // One notch is an angle delta of 120, and a negative value scrolls down. The pixel delta is
    // left empty, as with a plain mouse wheel.
    QWheelEvent wheel(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &wheel);
    // The wheel starts a glide over several frames, so it is run to its end before the bar is
    // read.
    billing_views_test::glideToRest(grid->findChild<SmoothWheelScroller*>());
    ASSERT_GE(bar->value(), 99);
    // A mouse drag moves the panel with the pointer.
    const int before = bar->value();
    QWidget* content = grid->widget();
    QTest::mousePress(content, Qt::LeftButton, {}, QPoint(20, 200));
    // The pointer goes from y 200 to y 140, so the content follows it 60 pixels upwards and the
    // bar gains 60.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 140), content->mapToGlobal(QPointF(20, 140)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(content, &move);
    QTest::mouseRelease(content, Qt::LeftButton, {}, QPoint(20, 140));
    EXPECT_EQ(bar->value(), before + 60);

    // The bill's column: beside the entry card and the slots, at the left
    // column's width on this short window; on a tall one the entry card and
    // the slots keep that width and the bill, at full height, takes the rest.
    QWidget* left = page.findChild<QWidget*>("desktopCurrentBillPanel");
    ASSERT_NE(left, nullptr);
    // The main area is the window less 24 pixels: 1280 gives 1256 here and 1200 gives 1176 below.
    EXPECT_EQ(left->width(), 590);  // main area 1256
    resizeTo(1200);                 // 1176: 540
    EXPECT_EQ(left->width(), 540);
    EXPECT_TRUE(page.sideBySide());
    // Host and navigator are resized together by hand, because resizeTo takes only a width and
    // this step changes the height. From this height on the page leaves its side by side layout.
    _host->resize(1280, BillingPage::kRoomyDesktopHeight);
    _navigator->resize(1280, BillingPage::kRoomyDesktopHeight);
    spinEventLoop();
    EXPECT_FALSE(page.sideBySide());
    QWidget* entrySide = findVisible(&page, "billingPageScroll");
    ASSERT_NE(entrySide, nullptr);
    EXPECT_EQ(entrySide->width(), 590);
    // The panel is looked up again after the layout change instead of trusting the earlier
    // pointer.
    QWidget* bill = findVisible(&page, "desktopCurrentBillPanel");
    ASSERT_NE(bill, nullptr);
    EXPECT_GT(bill->width(), 590);
    // Both corners are mapped to the page first, as positions relative to different parents can't
    // be compared.
    EXPECT_GT(bill->mapTo(&page, QPoint(0, 0)).x(), entrySide->mapTo(&page, QPoint(0, 0)).x());
}

}  // namespace
}  // namespace lumbrisk::testing

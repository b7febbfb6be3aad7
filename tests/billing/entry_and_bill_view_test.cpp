/*
 * Shows the product entry and current bill widgets at fixed sizes, drives them with real mouse,
 * key and wheel events, and reads the results back from child widgets found by object name or
 * type. Helper functions build predictable products and bill lines, so the expected prices, ids
 * and quantities follow from an index or an argument. Callbacks append to a log that is compared
 * whole, which also catches calls that are extra or out of order. A widget has to be shown before
 * its geometry means anything, and posted events and animations have to be run out before a
 * resting scroll position is read.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <memory>
#include <vector>

#include "billing/billing_views_support.h"
#include "billing/views/current_bill_panel.h"
#include "billing/views/entry_status_views.h"
#include "billing/views/smooth_wheel_scroller.h"
#include "support/event_loop.h"
#include "support/stepped_time.h"
#include "ui/widgets/focus_kit.h"

namespace lumbrisk {
namespace {

using namespace billing_views_test;
using testing::finishAnimations;
using testing::spinEventLoop;

// The expected texts rest on the index: item 1 is "p1", "Product 1", category Snacks, price 20 + 1
// = 21. Even items have an empty category, so a test that needs one must take an odd index. A
// count of zero gives an empty vector.
std::vector<BillingProduct> products(int count) {
    std::vector<BillingProduct> out;
    for (int i = 0; i < count; ++i) {
        BillingProduct p;
        p.id = "p" + std::to_string(i);
        p.name = "Product " + std::to_string(i);
        p.category = i % 2 ? "Snacks" : "";
        p.salePrice = 20 + i;
        p.counterStock = 24;
        p.barcode = "89010" + std::to_string(i);
        out.push_back(p);
    }
    return out;
}

// The angle is in Qt's eighths of a degree, so 120 is one notch of a usual wheel, and a negative
// angle scrolls down. sendEvent delivers before it returns, so callers can check the pending glide
// on the next line.
void wheel(QWidget* viewport, int angle) {
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

TEST(EntryStatusView, ShowsTheLineOrNothing) {
    ProductEntryStatus status;
    showAt(&status, 500, 24);
    status.setStatus(std::nullopt);
    EXPECT_FALSE(status.isVisible());
    // Copied into a local because the inputs hold only a pointer to it, and the vector it comes
    // from is gone at the end of this statement.
    BillingProduct chips = products(1)[0];
    EntryStatusInputs in;
    in.hasEntryText = true;
    in.highlightedSuggestion = &chips;
    status.setStatus(EntryStatusModel::status(in));
    EXPECT_TRUE(status.isVisible());
    grabIfAsked(&status, QStringLiteral("entry_status_suggestions_only"));
    EXPECT_EQ(
        status.findChild<QLabel*>("statusText")->text(),
        QString::fromUtf8("Suggestions only \u2014 press Down then Enter, or click a product."));
}

TEST(SuggestionStripView, BoxHeightSelectionInViewAndTap) {
    std::vector<std::string> chosen;
    ProductSuggestionStrip strip(true, [&](const BillingProduct& p) { chosen.push_back(p.id); });
    strip.setSuggestions(products(3), "", false);
    showAt(&strip, 560, strip.sizeHint().height());
    EXPECT_EQ(strip.height(), 100);
    grabIfAsked(&strip, QStringLiteral("suggestions_three"));

    // Twelve rows at 31 pixels need 372, more than the 322 the box is held to, so from here on the
    // list has to scroll.
    strip.setSuggestions(products(12), "p9", false);
    showAt(&strip, 560, strip.sizeHint().height());
    EXPECT_EQ(strip.height(), 322);
    QListView* list = strip.list();
    // visualRect answers in viewport coordinates, which shift as the list scrolls. Adding the
    // scroll value gives the place within the content, so the check holds wherever the list
    // stands: row 5 starts at 5 * 31 = 155.
    EXPECT_EQ(
        list->visualRect(strip.model()->index(5, 0)).top() + list->verticalScrollBar()->value(),
        5 * 31);
    QScrollBar* bar = list->verticalScrollBar();
    // The expected position comes from the model's own rule, asked for row 9 from offset 0 with
    // the height and range the list really has, so the test does not repeat the arithmetic.
    const std::optional<double> expected =
        EntryStatusModel::ensureVisibleTarget(9, 0, list->viewport()->height(), bar->maximum());
    ASSERT_TRUE(expected.has_value());
    // Posted work runs first, so that a scroll it starts is there for finishAnimations to bring to
    // its end; read earlier, the bar could still be on its way.
    spinEventLoop();
    finishAnimations(&strip);
    EXPECT_EQ(bar->value(), qRound(*expected));
    grabIfAsked(&strip, QStringLiteral("suggestions_selected_row_9"));
    EXPECT_EQ(strip.model()->index(9, 0).data(Qt::AccessibleDescriptionRole).toString(),
              "billing-suggestion-p9");

    // Back to the first row: the list returns to the top.
    strip.setSuggestions(products(12), "p0", false);
    spinEventLoop();
    finishAnimations(&strip);
    EXPECT_EQ(bar->value(), 0);

    // Item views take mouse events on their viewport, and visualRect is in the same coordinates.
    // Row 2 is in sight only because the list is back at the top. Comparing the whole vector also
    // shows that the selections set above chose nothing by themselves.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(strip.model()->index(2, 0)).center());
    EXPECT_EQ(chosen, std::vector<std::string>{"p2"});
}

TEST(SuggestionStripView, CompactChips) {
    ProductSuggestionStrip strip(false, {});
    strip.setSuggestions(products(3), "p1", true);
    showAt(&strip, 500, 38);
    grabIfAsked(&strip, QStringLiteral("suggestions_compact_chips"));
    QStringList texts;
    // The texts are compared in order, so the chips must follow the order of the products; only
    // the selected one, p1, carries the return arrow.
    for (QPushButton* chip : strip.findChildren<QPushButton*>("suggestionChip")) {
        texts << chip->text();
    }
    EXPECT_EQ(texts, (QStringList{"Product 0 - G 0", QString::fromUtf8("\u21B5 Product 1 - G 0"),
                                  "Product 2 - G 0"}));
}

TEST(ProductGridTileView, TextsAndOneTapTarget) {
    int taps = 0;
    // Item 1 is taken, not item 0, because the subtitle needs a category: "Snacks" and the price
    // 20 + 1 = 21.
    BillingProduct product = products(2)[1];
    PosProductGridTile tile(product, false, [&] { ++taps; });
    showAt(&tile, 260, 106);
    grabIfAsked(&tile, QStringLiteral("product_grid_tile"));
    EXPECT_EQ(visibleTexts(&tile, "gridTileSubtitle"), QStringList{"Snacks | Rs 21"});
    QTest::mouseClick(&tile, Qt::LeftButton);
    // The second click lands on the name label and must reach the tile behind it. A label that
    // kept the click would leave one tap, and one counted by both label and tile would make three.
    QTest::mouseClick(tile.findChild<QLabel*>("gridTileName"), Qt::LeftButton);
    EXPECT_EQ(taps, 2);
    // The same product with the flag set shows "G 0" in place of its price. No callback is needed,
    // as nothing clicks this tile.
    PosProductGridTile transfer(product, true, {});
    EXPECT_EQ(visibleTexts(&transfer, "gridTileSubtitle"), QStringList{"Snacks | G 0"});
}

TEST(SmoothWheelScrollerView, AWheelNotchGlidesAfterTheFrameAndAddsUp) {
    ProductSuggestionStrip strip(true, {});
    strip.setSuggestions(products(60), "", false);
    showAt(&strip, 560, strip.sizeHint().height());
    QScrollBar* bar = strip.list()->verticalScrollBar();
    // The second notch below aims at 200, so the range has to be longer than that or the target
    // would meet the end of the list.
    ASSERT_GT(bar->maximum(), 300);
    wheel(strip.list()->viewport(), -120);
    EXPECT_EQ(bar->value(), 0);  // nothing moves before the next frame
    // One notch down, an angle of -120, becomes a target 100 pixels further on.
    EXPECT_EQ(strip.scroller()->glide().pendingTarget(), 100.0);
    ASSERT_TRUE(strip.scroller()->stepFrame());
    // One frame must cover a good part of the way but not all of it: a jump straight to 100 would
    // fail the upper bound.
    EXPECT_GE(bar->value(), 34);
    EXPECT_LT(bar->value(), 100);
    // A second notch during the glide aims at 200.
    wheel(strip.list()->viewport(), -120);
    // The notch is added to the pending target, not to where the bar stands: from a bar at 34 the
    // latter would give only 134.
    EXPECT_EQ(strip.scroller()->glide().pendingTarget(), 200.0);
    glideToRest(strip.scroller());
    EXPECT_FALSE(strip.scroller()->glide().pendingTarget().has_value());
    EXPECT_EQ(bar->value(), 200);
}

TEST(SmoothWheelScrollerView, DestroyingTheListDuringAGlideEndsIt) {
    auto strip = std::make_unique<ProductSuggestionStrip>(true, nullptr);
    strip->setSuggestions(products(60), "", false);
    showAt(strip.get(), 560, strip->height());
    wheel(strip->list()->viewport(), -360);
    // The step proves that the glide is under way, so the list really is destroyed in the middle
    // of one.
    ASSERT_TRUE(strip->scroller()->stepFrame());
    strip.reset();
    spinEventLoop();  // no step may run on the destroyed list
    SUCCEED();
}

// Builds a line whose texts can be worked out by hand. A quantity of 4 is created as 3 and stepped
// by 1, which gives the expression "3+1=4"; 1 and 2 are created directly and have no step. With
// kot set, one unit counts as printed already, so 4 leaves 3 pending. The discount is a flat 5 off
// the line.
BillItemRef billLine(const char* name, double rate, std::int64_t quantity, bool kot,
                     bool discount) {
    BillItemFields f;
    f.productId = name;
    f.productName = name;
    f.rate = rate;
    f.kotEnabled = kot;
    f.kotPrintedQuantity = kot ? 1 : 0;
    if (discount)
        f.lineDiscountValue = 5;
    // Lines above 2 were built up by one step.
    BillItemRef line = BillItem::create(f, quantity > 2 ? quantity - 1 : quantity);
    // The change comes back as the result, so it has to be assigned for the step to count.
    if (quantity > 2)
        line = line->applyQuantityChange(1, "step");
    return line;
}

TEST(CurrentBillView, PanelLinesCarryTheirDraftIndex) {
    std::vector<std::string> log;
    // The returned callbacks refer to the log, so it is declared before the widgets and outlives
    // them.
    auto record = [&](const char* what) {
        return [&log, what](std::size_t i) { log.push_back(what + std::to_string(i)); };
    };
    // Made with new because it becomes part of the panel's widget tree, which deletes it; the
    // tiles are later found through the panel.
    auto* list =
        new CurrentBillList(true, {record("tap"), record("dec"), record("inc"), record("disc")});
    DesktopCurrentBillPanel panel(list);
    // The pill shows the total given here, 1234.5 rounded to 1235. It is not summed from the
    // lines, which come to about 1037.
    panel.setHeader(BillLineTiles::header("Table 4", 3, 9, 1234.5, false, false));
    // The recently added line (index 2) shows first.
    CurrentBillListView view;
    view.recent = 2;
    view.highlightRecent = true;
    view.discount = true;
    view.slotTerm = "table";
    view.banner = "Last added: Paneer Tikka \u2022 Qty in bill: 3";
    list->setLines({billLine("Masala Dosa", 80.5, 4, true, true),
                    billLine("Filter Coffee", 0.125, 1, false, false),
                    billLine("Paneer Tikka", 240, 3, true, false)},
                   view);
    showAt(&panel, 560, 460);
    finishAnimations(&panel);
    grabIfAsked(&panel, QStringLiteral("current_bill_panel"));
    EXPECT_EQ(visibleTexts(&panel, "panelTitle"), QStringList{"Current Bill - Table 4"});
    EXPECT_EQ(visibleTexts(&panel, "panelPill"), QStringList{"Rs 1235"});
    EXPECT_EQ(visibleTexts(&panel, "columnHeader"), (QStringList{"PRODUCT", "AMOUNT", "QTY"}));
    // The recent line moves to the front and the others keep their order, so draft lines show as
    // 2, 0, 1. The amounts are 240 * 3 = 720, 80.5 * 4 - 5 = 317, and 0.125 rounded to 0.13.
    EXPECT_EQ(visibleTexts(&panel, "lineAmount"),
              (QStringList{"Rs 720.00", "Rs 317.00", "Rs 0.13"}));
    EXPECT_EQ(visibleTexts(&panel, "lineQuantityExpression"), (QStringList{"2+1=3", "3+1=4"}));
    // Pending is the quantity less the one already printed: 3 - 1 = 2 and 4 - 1 = 3. The coffee
    // line has kot off and shows no status.
    EXPECT_EQ(visibleTexts(&panel, "linePrintStatus"),
              (QStringList{"KOT pending 2", "KOT pending 3"}));
    EXPECT_EQ(panel.findChildren<BillItemTile*>()[0]->highlighted(), true);
    // Pending prints show in orange.
    for (const QLabel* status : panel.findChildren<QLabel*>("linePrintStatus")) {
        EXPECT_EQ(status->property("tone").toString(), "pending");
        EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(0xC4, 0x5A, 0x1D));
    }

    auto tiles = panel.findChildren<BillItemTile*>();
    QTest::mouseClick(tiles[1], Qt::LeftButton, {}, QPoint(20, 10));
    tiles[1]->findChild<QToolButton*>("lineDiscountButton")->click();
    for (QToolButton* b : tiles[0]->findChildren<QToolButton*>("billIconButton"))
        b->click();
    EXPECT_EQ(log, (std::vector<std::string>{"tap0", "disc0", "dec2", "inc2"}));

    // An empty transfer draft: the notice, no column header.
    panel.setHeader(BillLineTiles::header("Stock Transfer", 0, 0, 0, true, false));
    CurrentBillListView empty;
    empty.transfer = true;
    empty.slotTerm = "hold bill";
    list->setLines({}, empty);
    QApplication::processEvents();
    grabIfAsked(&panel, QStringLiteral("current_bill_empty_transfer"));
    EXPECT_EQ(visibleTexts(&panel, "panelPill"), QStringList{"0 items"});
    EXPECT_TRUE(visibleTexts(&panel, "columnHeader").isEmpty());
    // Only the number of notices is checked, so their wording can change without touching this
    // test.
    EXPECT_EQ(visibleTexts(&panel, "emptyBillText").size(), 1);
}

// A line answers the keys as it answers a tap: Tab reaches the tile, then
// its discount, minus and plus; Enter or Space on the tile loads the line;
// a quantity button pressed by key steps through the key action (the
// button keeps the focus), pressed by the mouse through its own.
TEST(CurrentBillView, ALineAnswersTheKeysAsItAnswersATap) {
    std::vector<std::string> log;
    auto record = [&](const char* what) {
        return [&log, what](std::size_t i) { log.push_back(what + std::to_string(i)); };
    };
    CurrentBillListActions actions{record("tap"), record("dec"), record("inc"), record("disc")};
    actions.keyStep = [&log](std::size_t i, std::int64_t delta) {
        log.push_back("key" + std::to_string(delta) + "@" + std::to_string(i));
    };
    // As in the program, Tab passes through the list's scroll area.
    installScrollAreaTabPassThrough();
    QWidget window;
    auto* before = new QLineEdit;
    auto* list = new CurrentBillList(true, actions);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(before);
    layout->addWidget(list);
    CurrentBillListView view;
    view.discount = true;
    view.slotTerm = "table";
    list->setLines({billLine("Masala Dosa", 80.5, 4, true, true),
                    billLine("Filter Coffee", 20, 1, false, false)},
                   view);
    showAt(&window, 560, 400);
    // Qt reports a focus widget only while a window is active; without this the Tab loop below
    // would have no widget to send its keys to.
    QApplication::setActiveWindow(&window);
    const std::vector<BillItemTile*> tiles = list->tiles();
    ASSERT_EQ(tiles.size(), 2u);

    std::vector<QWidget*> stops = tiles[0]->focusables();
    for (QWidget* stop : tiles[1]->focusables()) {
        stops.push_back(stop);
    }
    std::vector<QWidget*> tabbed;
    before->setFocus(Qt::OtherFocusReason);
    // Each Tab goes to whatever holds the focus by then, so one wrong stop shows in the
    // comparison. The loop ends after the expected number of stops, so a focus ring that skips a
    // button cannot keep it running.
    while (tabbed.size() < stops.size()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        tabbed.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(tabbed, stops);

    QTest::keyClick(tiles[1], Qt::Key_Return);
    QTest::keyClick(tiles[0], Qt::Key_Space);
    // The plus button is the last stop of its tile. It is pressed once by key and once by mouse,
    // and each press must log one entry through its own action.
    QWidget* plus = tiles[1]->focusables().back();
    plus->setFocus(Qt::TabFocusReason);
    QTest::keyClick(plus, Qt::Key_Space);
    QTest::mouseClick(plus, Qt::LeftButton);
    EXPECT_EQ(log, (std::vector<std::string>{"tap1", "tap0", "key1@1", "inc1"}));
}

TEST(CurrentBillView, MovingToTheTopDropsAPendingGlide) {
    CurrentBillList list(true, {});
    std::vector<BillItemRef> lines;
    for (std::size_t i = 0; i < 20; ++i) {
        lines.push_back(billLine("Tea", 10, 1, false, false));
    }
    list.setLines(lines, {});
    showAt(&list, 420, 300);
    QScrollBar* bar = list.scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    wheel(list.scrollArea()->viewport(), 240);
    // The wheel up has set a target but no frame has run yet; without a pending glide the checks
    // below would prove nothing.
    ASSERT_TRUE(list.scroller()->glide().pendingTarget().has_value());
    list.scrollToTop(true);
    EXPECT_EQ(bar->value(), 0);
    // The glide does not pull the list back.
    glideToRest(list.scroller());
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(list.scroller()->glide().pendingTarget().has_value());
}

TEST(CurrentBillView, TransferLinesHaveNoDiscountButton) {
    // A discount action is passed in, so the missing button cannot be put down to a missing
    // callback.
    CurrentBillList list(false, {{}, {}, {}, [](std::size_t) {}});
    CurrentBillListView view;
    view.transfer = true;
    view.slotTerm = "table";
    list.setLines({billLine("Rice", 60, 4, false, false)}, view);
    showAt(&list, 420, 200);
    // The line was built as 3 + 1, but a transfer shows the plain quantity, and the amount column
    // repeats it where a bill would show 60 * 4 = 240.
    EXPECT_EQ(visibleTexts(&list, "lineDetail"), QStringList{"Transfer Qty 4"});
    EXPECT_EQ(visibleTexts(&list, "lineAmount"), QStringList{"Qty 4"});
    EXPECT_EQ(list.findChild<QToolButton*>("lineDiscountButton"), nullptr);
}

// A line stepped many times has a long quantity expression: the line stays
// inside the list (its name and amount in sight, no sideways scroll) and the
// expression is cut at its start, keeping the quantity it comes to.
TEST(CurrentBillView, ALongQuantityExpressionStaysInsideTheLine) {
    CurrentBillList list(true, {{}, {}, {}, {}});
    // Starting from 1, the 67 changes below make 68, so the full expression has 68 ones and the
    // amount is 68 * 40 = 2720.
    BillItemRef line = billLine("Bread", 40, 1, false, false);
    for (int scan = 0; scan < 67; ++scan)
        line = line->applyQuantityChange(1, "manual");  // each scan a change of its own
    CurrentBillListView view;
    view.slotTerm = "bill";
    list.setLines({line}, view);
    showAt(&list, 420, 200);
    const auto* tile = list.findChild<BillItemTile*>();
    ASSERT_NE(tile, nullptr);
    EXPECT_LE(tile->width(), list.scrollArea()->viewport()->width());
    EXPECT_EQ(list.scrollArea()->horizontalScrollBar()->maximum(), 0);
    const auto* expression = list.findChild<QLabel*>("lineQuantityExpression");
    ASSERT_NE(expression, nullptr);
    EXPECT_TRUE(expression->text().startsWith(QChar(0x2026))) << expression->text().toStdString();
    EXPECT_TRUE(expression->text().endsWith("+1=68")) << expression->text().toStdString();
    // The accessible name keeps the whole expression while the visible text is cut, which also
    // gives the last check something to compare with.
    EXPECT_TRUE(expression->accessibleName().startsWith("1+1+1"));
    EXPECT_EQ(visibleTexts(&list, "lineAmount"), QStringList{"Rs 2720.00"});
    // Given room again, it shows whole again.
    list.resize(4000, 200);
    // The resize has to be laid out before the label can fit its text to the new width.
    spinEventLoop();
    EXPECT_EQ(expression->text(), expression->accessibleName());
}

TEST(CurrentBillView, QuantityStepperCallsItsActions) {
    std::vector<std::string> log;
    DesktopQuantityStepper stepper(
        {[&] { log.push_back("dec"); }, [&] { log.push_back("inc"); },
         [&](const QString& t) { log.push_back("chg" + t.toStdString()); },
         [&] { log.push_back("submit"); }});
    showAt(&stepper, 104, 38);
    grabIfAsked(&stepper, QStringLiteral("quantity_stepper"));
    EXPECT_EQ(stepper.size(), QSize(104, 38));
    // Selecting first makes the digit replace what the field holds instead of joining it, and a
    // single key gives a single "chg7".
    stepper.field()->selectAll();
    QTest::keyClicks(stepper.field(), "7");
    QTest::keyClick(stepper.field(), Qt::Key_Enter);
    for (QToolButton* b : stepper.findChildren<QToolButton*>())
        b->click();
    EXPECT_EQ(log, (std::vector<std::string>{"chg7", "submit", "dec", "inc"}));
}

// A long number typed into QTY (a barcode typed into the wrong field) shows
// whole, never only its last digits as if they were the quantity; a short
// one leaves the stepper at its own width.
TEST(CurrentBillView, TheQuantityFieldShowsALongNumberWhole) {
    DesktopQuantityStepper stepper({});
    showAt(&stepper, 104, 38);
    QLineEdit* field = stepper.field();
    // The order matters: the short number comes last, so the width of 104 checked after the loop
    // shows that the stepper shrinks back once the long ones are gone.
    for (const char* typed : {"8901234000227", "-999999", "12"}) {
        SCOPED_TRACE(typed);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, typed);
        // Lets the new width be laid out before the text is measured against the field.
        QCoreApplication::processEvents();
        EXPECT_EQ(field->text(), QString::fromLatin1(typed));
        // The line edit keeps 2 pixels each side of its text.
        EXPECT_LE(QFontMetrics(field->font()).horizontalAdvance(field->text()) + 4,
                  field->contentsRect().width());
    }
    EXPECT_EQ(stepper.width(), 104);
}

}  // namespace
}  // namespace lumbrisk

/*
 * Drives the compact strip, the desktop board and the side rail as real widgets and checks what a
 * user would see and trigger. The tests fill a SlotBoardValues, hand it to a board with setValues,
 * show the board at a fixed size, then look tiles and labels up by object name or slot number.
 * Taps, long presses and shifts come back through callbacks that append to local vectors, so both
 * the count and the order of calls can be compared. The later tests call setValues again on a
 * board already shown, to check that tile objects, Tab order and layout survive the change. Slot 0
 * is the transfer tile, labelled GTC, and slot -1 is the desktop board's purchase tile.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <map>
#include <vector>

#include "billing/billing_views_support.h"
#include "billing/views/current_bill_panel.h"
#include "billing/views/slot_boards.h"
#include "support/stepped_time.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

using namespace billing_views_test;

// The bill holds a single line, so its total is rate times quantity: 120 and 3 give the Rs 360
// that slot 2 adds to the open total.
BillDraft draftWith(std::int64_t slot, double rate, std::int64_t quantity, bool estimate = false) {
    BillItemFields f;
    f.productId = "p";
    f.productName = "Masala Dosa";
    f.rate = rate;
    BillDraft draft(slot);
    draft.mergeItem(BillItem::create(f, quantity));
    draft.setEstimatePrinted(estimate);
    return draft;
}

// Shared fixture: slot 2 has an open bill of Rs 360, slot 3 a printed estimate of Rs 250, and the
// transfer slot 0 seven items worth Rs 70. Slot 2 is also the selected one and slot 5 carries a
// custom name. The expected badges and totals below rest on these figures, so a change here
// ripples through several tests.
SlotBoardValues boardValues(std::int64_t count, bool reverseL) {
    SlotBoardValues v;
    v.slotCount = count;
    v.selectedSlot = 2;
    v.preset = "restaurant";
    v.reverseL = reverseL;
    v.dateText = "05 Mar 2025";
    v.drafts.set(2, draftWith(2, 120, 3));
    v.drafts.set(3, draftWith(3, 250, 1, true));
    v.drafts.set(0, draftWith(0, 10, 7));
    v.names.set(5, "Garden");
    // The counts are a separate field derived from the drafts. A test that changes the drafts and
    // then checks the badges has to compute them again before setValues.
    v.counts = SlotBoardModel::counts(v.drafts);
    return v;
}

// Lists slots in the order findChildren yields the tiles, so comparing with a vector checks the
// sequence as well as the set. Hidden tiles are left out, because a board may hold tiles it does
// not currently show.
std::vector<std::int64_t> tileSlots(const QWidget* root, const char* name) {
    std::vector<std::int64_t> out;
    for (const SlotTileView* tile : root->findChildren<SlotTileView*>(name)) {
        if (tile->isVisibleTo(root))
            out.push_back(tile->slot());
    }
    return out;
}

// Unlike tileSlots this accepts a tile of whatever object name, which also finds the transfer and
// purchase tiles. It answers null when no visible tile has the slot, and most callers dereference
// the result directly, so the slot must be on show.
SlotTileView* tileOf(const QWidget* root, std::int64_t slot) {
    for (SlotTileView* tile : root->findChildren<SlotTileView*>()) {
        if (tile->slot() == slot && tile->isVisibleTo(root))
            return tile;
    }
    return nullptr;
}

TEST(SlotBoardsView, CompactBoardPlainStripAndReverseLRow) {
    // Declared before the board because the callbacks hold references to these vectors, which must
    // outlive it.
    std::vector<std::int64_t> taps, presses, shifts;
    SlotBoardCallbacks cb{[&](std::int64_t s) { taps.push_back(s); },
                          [&](std::int64_t s) { presses.push_back(s); },
                          [&](std::int64_t s) { shifts.push_back(s); }};
    CompactSlotBoard board(cb);
    board.setValues(boardValues(4, true));
    showAt(&board, 700, 150);
    grabIfAsked(&board, QStringLiteral("slots_compact_plain"));
    EXPECT_EQ(tileSlots(&board, "slotTile"), (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(visibleTexts(&board, "boardHint"),
              QStringList{"Tap GTC or a table. Long press a table to rename."});
    // Slot 2 alone counts as active: the bill on slot 3 is counted as an estimate instead, and the
    // transfer slot 0 appears in neither badge.
    EXPECT_EQ(visibleTexts(&board, "activeBadge"), QStringList{"1 active"});
    EXPECT_EQ(visibleTexts(&board, "estimateBadge"), QStringList{"1 estimate"});
    // 360 from slot 2 plus 250 from slot 3. The Rs 70 on the transfer slot stay out of the total.
    EXPECT_EQ(visibleTexts(&board, "openTotal"), QStringList{"Rs 610"});
    EXPECT_EQ(tileOf(&board, 3)->amount(), "EST Rs 250");
    // The compact strip shows the transfer tile's quantity, where the desktop board shows its
    // money value, Rs 70.
    EXPECT_EQ(tileOf(&board, 0)->amount(), "7 items");
    EXPECT_TRUE(tileOf(&board, 2)->selected());

    SlotBoardValues v = boardValues(12, true);
    v.dateClosed = true;
    // With twelve slots in 420 pixels the row can show only a window of them. It starts at this
    // slot, and five tiles fit, 4 to 8, without the transfer tile.
    v.reverseLStart = 4;
    board.setValues(v);
    showAt(&board, 420, 150);
    QApplication::processEvents();
    grabIfAsked(&board, QStringLiteral("slots_compact_reverse_l"));
    EXPECT_EQ(tileSlots(&board, "slotTile"), (std::vector<std::int64_t>{4, 5, 6, 7, 8}));
    EXPECT_EQ(tileOf(&board, 5)->label(), "Garden");
    EXPECT_EQ(visibleTexts(&board, "closedBadge"), QStringList{"closed"});
    EXPECT_EQ(visibleTexts(&board, "boardHint"),
              QStringList{"Tap or swipe tables. Long press a table to rename."});

    // Tap, then a drag of 90 pixels to the left: two steps forwards.
    SlotTileView* tile = tileOf(&board, 6);
    // The plain click comes first so that taps holds exactly one 6. If the drag below also ended
    // as a tap, a second 6 would show up.
    QTest::mouseClick(tile, Qt::LeftButton);
    QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(50, 20));
    for (int x = 45; x >= -40; x -= 5) {
        // The move is built by hand so that it reports the left button as held while no button
        // changes, as in a real drag. The x values run past the tile's left edge to -40, so the
        // tile must go on following the drag outside its own area.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 20), tile->mapToGlobal(QPointF(x, 20)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tile, &move);
    }
    QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(-40, 20));
    EXPECT_EQ(taps, std::vector<std::int64_t>{6});
    // Two calls of one step each, not a single call of two. The callback only records, so the
    // board keeps its start at 4 during the drag and `tile` stays on slot 6.
    EXPECT_EQ(shifts, (std::vector<std::int64_t>{1, 1}));

    // The page moves the start by one: the tiles that took a new place
    // slide in; none did when nothing moved.
    for (SlotTileView* t : board.findChildren<SlotTileView*>())
        EXPECT_FALSE(t->entering());
    v.reverseLStart = 5;
    board.setValues(v);
    QApplication::processEvents();
    EXPECT_EQ(tileSlots(&board, "slotTile"), (std::vector<std::int64_t>{5, 6, 7, 8, 9}));
    // Moving the window from 4..8 to 5..9 brings slot 9 into view, so its tile must be in its
    // slide. Finishing the animations by hand then ends that state without waiting for real time.
    EXPECT_TRUE(tileOf(&board, 9)->entering());
    testing::finishAnimations(&board);
    EXPECT_FALSE(tileOf(&board, 9)->entering());
}

// Holds slot 0 and slot 3 in the same way and expects different outcomes: slot 3 reports a press
// and no tap, slot 0 a tap and no press.
TEST(SlotBoardsView, LongPressRenamesExceptOnTheTransferTile) {
    std::vector<std::int64_t> taps, presses;
    SlotBoardCallbacks cb{[&](std::int64_t s) { taps.push_back(s); },
                          [&](std::int64_t s) { presses.push_back(s); },
                          {}};
    CompactSlotBoard board(cb);
    board.setValues(boardValues(4, false));
    showAt(&board, 700, 150);
    for (std::int64_t slot : {0, 3}) {
        SlotTileView* tile = tileOf(&board, slot);
        QTest::mousePress(tile, Qt::LeftButton);
        // Firing the hold timer directly stands for the long-press time running out, so the test
        // does not depend on the clock. It has to happen between press and release, while the tile
        // is still held.
        testing::fireTimer(tile->findChild<QTimer*>("slotTileHoldTimer"));
        QTest::mouseRelease(tile, Qt::LeftButton);
    }
    EXPECT_EQ(presses, std::vector<std::int64_t>{3});
    // The transfer tile's held press is no rename, and no tap either once
    // the long-press time passed without an action: it still taps.
    EXPECT_EQ(taps, std::vector<std::int64_t>{0});
}

// Covers the wide board on a closed day: its metrics, its section headers, the fixed widths of the
// two special tiles and how those tiles answer a long press.
TEST(SlotBoardsView, DesktopBoardMetricsSectionsAndSpecialTiles) {
    std::vector<std::int64_t> taps, presses;
    SlotBoardCallbacks cb{[&](std::int64_t s) { taps.push_back(s); },
                          [&](std::int64_t s) { presses.push_back(s); },
                          {}};
    DesktopSlotBoard board(cb);
    SlotBoardValues v = boardValues(14, false);
    // The sections cover 8 + 4 = 12 of the 14 slots. The remaining two are gathered under an extra
    // OTHER header, so no slot is lost when the sections fall short of the count.
    v.sections = {{"Hall", 8}, {"Garden", 4}};
    v.dateClosed = true;
    board.setValues(v);
    showAt(&board, 760, 520);
    QApplication::processEvents();
    grabIfAsked(&board, QStringLiteral("slots_desktop"));
    EXPECT_EQ(visibleTexts(&board, "boardTitle"), QStringList{"Tables Selection"});
    EXPECT_EQ(visibleTexts(&board, "boardSubtitle"),
              QStringList{"05 Mar 2025 - billing date closed"});
    EXPECT_EQ(visibleTexts(&board, "metricLabel"),
              (QStringList{"Date", "Active Tables", "Estimated"}));
    EXPECT_EQ(visibleTexts(&board, "slotGroupHeader"),
              (QStringList{"HALL  8", "GARDEN  4", "OTHER  2"}));
    EXPECT_EQ(tileOf(&board, 3)->amount(), "Est Rs 250");
    EXPECT_EQ(tileOf(&board, 0)->amount(), "Rs 70");
    EXPECT_EQ(tileOf(&board, -1)->label(), "Purchase");
    EXPECT_EQ(tileOf(&board, 0)->width(), 104);
    EXPECT_EQ(tileOf(&board, -1)->width(), 124);

    // Tiles of a row share its width: 4 per row at this width.
    const int y1 = tileOf(&board, 1)->y();
    int perRow = 0;
    // Slots 1 to 8 are the Hall section, so those with the same y as slot 1 form its first row.
    // The count cannot exceed 8, which makes the comparison valid only at widths where a row holds
    // no more than that.
    for (std::int64_t s = 1; s <= 8; ++s)
        perRow += tileOf(&board, s)->y() == y1 ? 1 : 0;
    EXPECT_EQ(perRow,
              SlotBoardModel::tilesPerRow(
                  board.findChild<QScrollArea*>("desktopSlotScroller")->viewport()->width()));

    // Neither the purchase nor the transfer tile can be renamed, so a hold that runs its full time
    // still ends as a tap on release. Slot 9, the first of the Garden section, then gets an
    // ordinary click as a comparison.
    for (std::int64_t slot : {-1, 0}) {
        SlotTileView* tile = tileOf(&board, slot);
        QTest::mousePress(tile, Qt::LeftButton);
        testing::fireTimer(tile->findChild<QTimer*>("slotTileHoldTimer"));
        QTest::mouseRelease(tile, Qt::LeftButton);
    }
    QTest::mouseClick(tileOf(&board, 9), Qt::LeftButton);
    EXPECT_TRUE(presses.empty());
    EXPECT_EQ(taps, (std::vector<std::int64_t>{-1, 0, 9}));
}

// A maximised 1920 x 1080 window gives the board far more height than it
// needs: the title row keeps its own height and the grid follows under it.
TEST(SlotBoardsView, DesktopBoardHeaderKeepsItsHeightOnATallBoard) {
    DesktopSlotBoard board({});
    board.setValues(boardValues(20, false));
    showAt(&board, 1400, 900);
    QApplication::processEvents();
    auto* header = board.findChild<QWidget*>("desktopSlotBoardHeader");
    ASSERT_NE(header, nullptr);
    // A header stretched by the spare height would be taller than its size hint.
    EXPECT_EQ(header->height(), header->sizeHint().height());
    auto* grid = board.findChild<QScrollArea*>("desktopSlotScroller");
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, so a
    // limit of 16 permits a gap of 15 pixels at most.
    EXPECT_LE(grid->y() - header->geometry().bottom(), 16);
}

// On a closed day the strip carries the "Closed" date beside its figures.
// The board is shown in the narrow column a full HD page gives it, and the
// day's figures come in after (the page shows before the store is in): the
// header fits what the figures shown then ask, so they and the transfer and
// purchase tiles show whole inside the board, in both themes.
TEST(SlotBoardsView, AClosedDayHeaderFitsTheBoardWhenTheDayComesIn) {
    for (const bool light : {true, false}) {
        SCOPED_TRACE(light ? "light" : "dark");
        // The theme is set on the whole application, so the style sheet and palette are put back
        // after the loop to keep later tests from inheriting it.
        applyTheme(*qApp, light);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* board = new DesktopSlotBoard({});
        SlotBoardValues v = boardValues(20, false);
        v.preset = "general";
        v.dateText = "17 Dec 2026";
        // No drafts and zero counts mimic the page before its data is in. The board is laid out
        // and shown in this state first; only then does the closed date arrive, so the header has
        // to grow after its first layout.
        v.drafts = {};
        v.counts = {};
        board->setValues(v);
        column->addWidget(board);
        showAt(&window, 590, 700);
        v.dateClosed = true;
        board->setValues(v);
        QApplication::processEvents();
        // Both this rectangle and the ones from `seen` are mapped into the window's coordinates,
        // since the parts sit at different depths and their own positions are relative to
        // different parents.
        const QRect inside(board->mapTo(&window, board->contentsRect().topLeft()),
                           board->contentsRect().size());
        const auto seen = [&](const QWidget* widget) {
            return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        };
        std::vector<const QWidget*> parts{tileOf(board, 0), tileOf(board, -1)};
        for (const char* name : {"metricLabel", "metricValue", "boardTitle", "boardSubtitle"}) {
            for (const QLabel* label : board->findChildren<QLabel*>(QString::fromLatin1(name))) {
                if (label->isVisible()) {
                    parts.push_back(label);
                    // The text's own width must fit in the label. Checking the label's rectangle
                    // alone would miss text cut off inside it.
                    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()),
                              label->contentsRect().width())
                        << label->text().toStdString();
                }
            }
        }
        // Two tiles are in the list from the start, so this demands at least five visible labels.
        // Without it, a renamed or hidden label would drop out of the check unnoticed.
        ASSERT_GT(parts.size(), 6u);
        for (const QWidget* part : parts) {
            ASSERT_NE(part, nullptr);
            EXPECT_TRUE(inside.contains(seen(part))) << part->objectName().toStdString();
        }
    }
    qApp->setStyleSheet(QString());
    qApp->setPalette(QPalette());
}

// The slots' tiles met by Tab from `from` until `to`, in order.
std::vector<std::int64_t> tabbedSlots(QWidget* from, QWidget* to) {
    std::vector<std::int64_t> met;
    // Qt's focus chain is a ring, so the walk also stops on coming back to `from`, which ends it
    // even if `to` is never met. The chain also contains widgets that are not tiles, and those are
    // skipped.
    for (QWidget* w = from->nextInFocusChain(); w && w != to && w != from;
         w = w->nextInFocusChain()) {
        if (auto* tile = qobject_cast<SlotTileView*>(w); tile && tile->isVisibleTo(w->window())) {
            met.push_back(tile->slot());
        }
    }
    return met;
}

// Comparing two of these maps compares tile objects, not just slots, which is how the tests prove
// that a tile was kept and not rebuilt. QPointer turns null once its tile is deleted, so a stale
// entry cannot pass for a live one.
std::map<std::int64_t, QPointer<SlotTileView>> tilesBySlot(const QWidget* root) {
    std::map<std::int64_t, QPointer<SlotTileView>> tiles;
    for (SlotTileView* tile : root->findChildren<SlotTileView*>()) {
        if (tile->isVisibleTo(root)) {
            tiles[tile->slot()] = tile;
        }
    }
    return tiles;
}

// Counts the paints of each tile.
class PaintCounter : public QObject {
public:
    std::map<std::int64_t, int> paints;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // The cast is valid only because the filter is installed on slot tiles and nothing
            // else.
            ++paints[static_cast<SlotTileView*>(watched)->slot()];
        }
        // False lets the event go on to the tile, which still paints itself.
        return false;
    }
};

// A window holding a board between two fields, as the page holds it.
template <typename Board>
struct BoardBetweenFields {
    QWidget window;
    QLineEdit* before = new QLineEdit;
    Board* board = new Board({});
    QLineEdit* after = new QLineEdit;
    // Adding the three widgets to the layout makes the window their parent, so it deletes them.
    // The board alone gets a stretch factor and takes the spare height.
    BoardBetweenFields() {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(before);
        column->addWidget(board, 1);
        column->addWidget(after);
    }
};

// The board sits between two fields of a window, as on the page: a change
// of one bill repaints that bill's tile alone and keeps every tile object
// and the Tab order; a new slot adds one tile in its place, a closed one
// takes one away.
TEST(SlotBoardsView, TilesStayAcrossChangesAndKeepTheirPlaceInTheTabOrder) {
    BoardBetweenFields<DesktopSlotBoard> host;
    QWidget* before = host.before;
    auto* board = host.board;
    QWidget* after = host.after;
    SlotBoardValues v = boardValues(12, false);
    // With its draft gone the transfer tile falls back to its bare label and an empty amount, but
    // it stays on the board.
    v.drafts.erase(0);
    board->setValues(v);
    showAt(&host.window, 900, 640);
    // Tab meets the transfer and purchase tiles before the numbered ones: 2 + 12 = 14 tiles.
    const std::vector<std::int64_t> twelve{0, -1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(tabbedSlots(before, after), twelve);
    const auto kept = tilesBySlot(board);
    ASSERT_EQ(kept.size(), 14u);
    EXPECT_EQ(kept.at(0)->label(), "GTC");
    EXPECT_EQ(kept.at(0)->amount(), "");

    PaintCounter counter;
    for (const auto& [slot, tile] : kept) {
        // Installed after the first showing, so the paints of that showing are not counted.
        tile->installEventFilter(&counter);
    }
    v.drafts.set(4, draftWith(4, 80, 2));
    v.counts = SlotBoardModel::counts(v.drafts);
    board->setValues(v);
    QApplication::processEvents();
    EXPECT_EQ(tilesBySlot(board), kept);
    EXPECT_EQ(kept.at(4)->amount(), "Rs 160");
    EXPECT_GE(counter.paints[4], 1);
    for (const auto& [slot, paints] : counter.paints) {
        // Slots 0 and -1 may repaint freely; among the numbered tiles only slot 4, whose bill
        // became 80 x 2 = Rs 160, may do so.
        EXPECT_TRUE(slot == 4 || slot <= 0) << "slot " << slot << " painted again";
    }
    EXPECT_EQ(tabbedSlots(before, after), twelve);

    v.slotCount = 13;
    board->setValues(v);
    QApplication::processEvents();
    auto thirteen = tilesBySlot(board);
    ASSERT_EQ(thirteen.size(), 15u);
    const QPointer<SlotTileView> added = thirteen.at(13);
    // Taking the new tile out leaves the fourteen earlier ones, which must be the same objects as
    // before.
    thirteen.erase(13);
    EXPECT_EQ(thirteen, kept);
    std::vector<std::int64_t> withNew = twelve;
    withNew.push_back(13);
    EXPECT_EQ(tabbedSlots(before, after), withNew);

    v.slotCount = 12;
    board->setValues(v);
    // An object released through deleteLater lives until its DeferredDelete event is delivered,
    // and processEvents called outside a running loop does not deliver it. Sending these events
    // explicitly lets the next line see the tile gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(added.isNull());
    EXPECT_EQ(tilesBySlot(board), kept);
    EXPECT_EQ(tabbedSlots(before, after), twelve);
}

// The compact strip the same way: every slot keeps its tile, which widens
// when its bill opens; a new slot adds one at the end.
TEST(SlotBoardsView, CompactStripKeepsItsTiles) {
    BoardBetweenFields<CompactSlotBoard> host;
    QWidget* before = host.before;
    auto* board = host.board;
    QWidget* after = host.after;
    SlotBoardValues v = boardValues(6, false);
    board->setValues(v);
    showAt(&host.window, 800, 200);
    const auto kept = tilesBySlot(board);
    // The transfer tile plus six slots; the compact strip has no purchase tile.
    ASSERT_EQ(kept.size(), 7u);
    EXPECT_EQ(kept.at(5)->width(), 58);
    v.drafts.set(5, draftWith(5, 30, 1));
    // Slot 5 joins slot 2, which gives the "2 active" badge, while slot 3 still counts as an
    // estimate.
    v.counts = SlotBoardModel::counts(v.drafts);
    v.slotCount = 7;
    board->setValues(v);
    QApplication::processEvents();
    auto now = tilesBySlot(board);
    ASSERT_EQ(now.size(), 8u);
    now.erase(7);
    EXPECT_EQ(now, kept);
    EXPECT_EQ(kept.at(5)->width(), 72);
    EXPECT_EQ(kept.at(5)->amount(), "Rs 30");
    EXPECT_EQ(visibleTexts(board, "activeBadge"), QStringList{"2 active"});
    // Tab runs through the strip's tiles in slot order before the field under it.
    EXPECT_EQ(tabbedSlots(before, after), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(SlotBoardsView, RailContinuesAfterTheRowWithItsHint) {
    SlotSideRail rail({});
    SlotBoardValues v = boardValues(12, true);
    rail.setValues(v);
    showAt(&rail, SlotSideRail::kWidth, 224);
    QApplication::processEvents();
    grabIfAsked(&rail, QStringLiteral("slots_rail"));
    // At a height of 224 the rail has room for three tiles, starting at slot 5. Slots 8 to 12 do
    // not fit, and the hint's text ends in "More".
    EXPECT_EQ(tileSlots(&rail, "slotTile"), (std::vector<std::int64_t>{5, 6, 7}));
    EXPECT_EQ(visibleTexts(&rail, "slotRailHint").size(), 1);
    EXPECT_TRUE(visibleTexts(&rail, "slotRailHint")[0].endsWith("More"));
}

}  // namespace
}  // namespace lumbrisk

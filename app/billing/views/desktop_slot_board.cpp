// The desktop board: its header with the metrics, the transfer and purchase
// tiles, and the section grid of the bill slots.
#include "billing/views/slot_boards.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "billing/core/billing_colors.h"
#include "billing/core/slot_navigator_rules.h"
#include "billing/views/billing_widget_kit.h"
#include "billing/views/drag_scroller.h"
#include "billing/views/slot_board_parts.h"
#include "billing/views/smooth_wheel_scroller.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

namespace {

using namespace billing_colors;

// A group's heading in the desktop grid: a dark bar 24 high with the title
// on one line (cut with an ellipsis) and the group's slot count at its
// right. Its text reads both, for screen readers.
class SlotGroupHeading : public QLabel {
public:
    SlotGroupHeading(const QString& title, int count, QWidget* parent)
        : QLabel(title + QStringLiteral("  ") + QString::number(count), parent),
          _title(title),
          _count(QString::number(count)) {
        setObjectName(QStringLiteral("slotGroupHeader"));
        setLabelColor(this, Qt::white);  // drawn below; kept in the palette for readers
        setFixedHeight(24);
        setMinimumWidth(40);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(billingColor(boardFrom));
        p.drawRoundedRect(QRectF(rect()), 7, 7);
        QFont font = this->font();
        font.setPixelSize(11);
        font.setBold(true);
        p.setFont(font);
        const QFontMetrics metrics(font);
        const QRect inner = rect().adjusted(10, 0, -10, 0);
        const int countWidth = metrics.horizontalAdvance(_count);
        p.setPen(QColor(255, 255, 255, 200));
        p.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, _count);
        p.setPen(Qt::white);
        p.drawText(inner.adjusted(0, 0, -countWidth - 10, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(_title, Qt::ElideRight, inner.width() - countWidth - 10));
    }

private:
    QString _title;
    QString _count;
};

}  // namespace

// ---- DesktopSlotBoard ----

DesktopSlotBoard::DesktopSlotBoard(SlotBoardCallbacks callbacks, QWidget* parent)
    : QFrame(parent), _callbacks(std::move(callbacks)) {
    const BillingDeskColorsStandIn c = billingDeskColors();
    setObjectName(QStringLiteral("desktopSlotBoard"));
    setStyleSheet(QStringLiteral("QFrame#desktopSlotBoard { background: %1; border: 1px solid %2; "
                                 "border-radius: 14px; }")
                      .arg(c.surface.name(), c.slotBorder.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);

    auto* header = _headerRow = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    _titles = new QWidget;
    auto* titles = new QVBoxLayout(_titles);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(0);
    _title = billingLabel(QStringLiteral("boardTitle"), QString(), 16, true);
    titles->addWidget(_title);
    _subtitle = billingLabel(QStringLiteral("boardSubtitle"), QString(), 11);
    setLabelColor(_subtitle, c.muted);
    titles->addWidget(_subtitle);
    row->addWidget(_titles);
    row->addStretch();

    _strip = new QScrollArea;
    _strip->setObjectName(QStringLiteral("desktopBoardStrip"));
    _strip->setFrameShape(QFrame::NoFrame);
    _strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _strip->setWidgetResizable(true);
    _strip->setFixedHeight(52);
    _stripItems = new QWidget;
    auto* il = new QHBoxLayout(_stripItems);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(8);
    il->addStretch();  // the row keeps to the right
    // No long press on the transfer and purchase tiles.
    for (SlotTileView** tile : {&_transferTile, &_purchaseTile}) {
        *tile = new SlotTileView(SlotTileView::Kind::desktop);
        (*tile)->setActions(_callbacks.tap, nullptr);
        il->addWidget(*tile);
    }
    _transferTile->setFixedWidth(104);
    _purchaseTile->setFixedWidth(124);
    _strip->setWidget(_stripItems);
    _strip->viewport()->setAutoFillBackground(false);
    _stripItems->setAutoFillBackground(false);
    new SmoothWheelScroller(_strip, Qt::Horizontal, QString());
    _stripDrag = new MouseDragScroller(_strip, Qt::Horizontal);
    _stripDrag->watchTree(_stripItems);
    row->addWidget(_strip, 1);

    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(
        QStringLiteral("background: %1; border: none;").arg(c.slotBorder.name()));
    _header = new QWidget;
    _header->setObjectName(QStringLiteral("desktopSlotBoardHeader"));
    // A tall board (a maximised window) keeps its spare height below the
    // grid, never in the header.
    _header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* tl = new QVBoxLayout(_header);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(8);
    tl->addWidget(header);
    tl->addWidget(divider);
    layout->addWidget(_header);
    header->installEventFilter(this);
    // What the titles and the strip ask for settles only once their labels
    // are polished (the theme's fonts) and the date is in: each change asks
    // their layouts again, and the header fits anew.
    _titles->installEventFilter(this);
    _stripItems->installEventFilter(this);

    _grid = new QScrollArea;
    _grid->setObjectName(QStringLiteral("desktopSlotScroller"));
    _grid->setFrameShape(QFrame::NoFrame);
    _grid->setWidgetResizable(true);
    _grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _grid->viewport()->setAutoFillBackground(false);
    _grid->setStyleSheet(QStringLiteral("QScrollArea#desktopSlotScroller { border: 1px solid %1; "
                                        "border-radius: 10px; }")
                             .arg(c.slotBorder.name()));
    _gridContent = new QWidget;
    _gridContent->setObjectName(QStringLiteral("slotGridContent"));
    auto* column = new QVBoxLayout(_gridContent);
    column->setContentsMargins(5, 5, 5, 5);
    column->setSpacing(6);
    // Headings and tiles in one keyed column: the tiles of a group fill
    // lines, and those of a line share its width, so a short last line has
    // wider tiles.
    _cells = new KeyedRows<GridShown>(
        [this](const GridShown& shown) -> QWidget* {
            if (const auto* heading = std::get_if<SlotHeadingShown>(&shown)) {
                auto* made = new SlotGroupHeading(qtext(heading->title),
                                                  static_cast<int>(heading->count), _cells);
                _gridDrag->watchTree(made);
                return made;
            }
            const auto& tile = std::get<SlotTileShown>(shown);
            SlotTileView* made = slot_board_parts::makeSlotTile(
                SlotTileView::Kind::desktop, tile.slot, *_drawing, _callbacks, true, _cells);
            _gridDrag->watchTree(made);
            return made;
        },
        [this](QWidget* row, const GridShown& shown) {
            const auto* tile = std::get_if<SlotTileShown>(&shown);
            if (!tile) {
                return false;
            }
            slot_board_parts::drawSlotTile(static_cast<SlotTileView*>(row), tile->slot, *_drawing,
                                           _callbacks, true);
            return true;
        },
        _gridContent);
    column->addWidget(_cells);
    column->addStretch();
    _grid->setWidget(_gridContent);
    _gridContent->setAutoFillBackground(false);
    _gridScroller = new SmoothWheelScroller(_grid, Qt::Vertical, QStringLiteral("desktop slots"));
    _gridDrag = new MouseDragScroller(_grid, Qt::Vertical);
    _gridDrag->watchTree(_gridContent);
    layout->addWidget(_grid);
    layout->addStretch();
    // The grid's own width sets the tiles per line. The board's resize
    // comes before the grid's when the board is first shown, so the grid is
    // watched itself.
    _grid->viewport()->installEventFilter(this);
    _fitGrid();
}

void DesktopSlotBoard::setValues(const SlotBoardValues& v) {
    _drawing = &v;
    if (slot_board_parts::followLabels(_labels, _labelsRevision, v)) {
        _title->setText(qtext(SlotBoardModel::desktopTitle(v.preset)));
    }
    const QString subtitle =
        qtext(SlotBoardModel::desktopSubtitle(v.preset, v.dateText, v.dateClosed));
    if (_subtitle->text() != subtitle) {
        _subtitle->setText(subtitle);
    }
    _setMetrics(
        SlotBoardModel::desktopMetrics(v.preset, v.dateClosed, v.counts.active, v.counts.estimate));
    for (SlotTileView* tile : {_transferTile, _purchaseTile}) {
        const std::int64_t slot =
            tile == _transferTile ? SlotLayout::kTransferSlot : SlotLayout::kPurchaseSlot;
        // Each stays on its slot: drawn again only when what it shows changed.
        const SlotTileShown shown =
            slot_board_parts::shownOf(slot, v, _labelsRevision, _linesShown);
        auto& drawn = tile == _transferTile ? _transferShown : _purchaseShown;
        if (shown != drawn) {
            slot_board_parts::drawSlotTile(tile, slot, v, _callbacks, false);
            drawn = shown;
        }
    }

    std::vector<SlotGroup> groups =
        SlotBoardModel::desktopGroups(v.slotCount, v.sections, v.preset);
    std::vector<KeyedRows<GridShown>::Item> cells;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const SlotGroup& group = groups[g];
        cells.push_back({"g" + std::to_string(g) + " " + group.title,
                         SlotHeadingShown{group.title, group.slotNumbers.size()}, true});
        for (const std::int64_t slot : group.slotNumbers) {
            cells.push_back({"s" + std::to_string(slot),
                             slot_board_parts::shownOf(slot, v, _labelsRevision, _linesShown)});
        }
    }
    if (groups != _groups) {
        _groups = std::move(groups);
        _fitGrid();
    }
    _cells->setItems(std::move(cells));
    _drawing = nullptr;
}

void DesktopSlotBoard::_setMetrics(const std::vector<SlotBoardMetric>& metrics) {
    if (metrics == _metrics) {
        return;
    }
    _metrics = metrics;
    for (QWidget* box : _metricBoxes) {
        delete box;
    }
    _metricBoxes.clear();
    const BillingDeskColorsStandIn c = billingDeskColors();
    auto* items = static_cast<QHBoxLayout*>(_stripItems->layout());
    int at = 1;  // after the stretch, before the transfer tile
    for (const SlotBoardMetric& metric : metrics) {
        const QColor color = billingColor(metric.color);
        auto* box = new QFrame;
        box->setObjectName(QStringLiteral("desktopSlotMetric"));
        box->setMinimumWidth(82);
        QColor fill = color, border = color;
        fill.setAlphaF(0.16);
        border.setAlphaF(0.42);
        box->setStyleSheet(QStringLiteral("QFrame#desktopSlotMetric { background: %1; border: "
                                          "1px solid %2; border-radius: 10px; }")
                               .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
        auto* bl = new QVBoxLayout(box);
        bl->setContentsMargins(8, 3, 8, 3);
        bl->setSpacing(0);
        auto* label = billingLabel(QStringLiteral("metricLabel"), qtext(metric.label), 10);
        auto* value = billingLabel(QStringLiteral("metricValue"), qtext(metric.value), 13, true);
        // The state colour tints the box; its texts take a shade of it that
        // reads on the tint in either theme.
        const QColor ink = readableInk(color, over(fill, fill.alpha(), c.surface));
        for (QLabel* l : {label, value}) {
            setLabelColor(l, ink);
            l->setAlignment(Qt::AlignRight);
            bl->addWidget(l);
        }
        items->insertWidget(at++, box);
        // Shown at once, not at the layout's next pass, so the strip asks for
        // it when the header fits below.
        box->show();
        _stripDrag->watchTree(box);
        _metricBoxes.push_back(box);
    }
    _fitHeader();
}

void DesktopSlotBoard::_fitHeader() {
    // A narrow column (the entry side of a full HD page) cannot hold the
    // titles and a strip that carries the closed date as well: the strip
    // goes under the titles, so its tiles show whole instead of running
    // past the board's edge. The strip asks for no more than the tiles, so
    // the board never asks for more width than its column has.
    auto* row = static_cast<QBoxLayout*>(_headerRow->layout());
    const int stripWidth = qMin(_stripItems->sizeHint().width(), 520);
    const int tiles = _transferTile->minimumWidth() + _purchaseTile->minimumWidth() + 8;
    _strip->setMinimumWidth(qMin(stripWidth, tiles));
    const int beside = _titles->sizeHint().width() + row->spacing() + stripWidth;
    const QBoxLayout::Direction direction =
        _headerRow->width() >= beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (row->direction() != direction) {
        row->setDirection(direction);
    }
}

bool DesktopSlotBoard::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == _headerRow && event->type() == QEvent::Resize) ||
        ((watched == _titles || watched == _stripItems) &&
         event->type() == QEvent::LayoutRequest)) {
        _fitHeader();
    }
    if (watched == _grid->viewport() && event->type() == QEvent::Resize &&
        SlotBoardModel::tilesPerRow(_grid->viewport()->width()) != _gridColumns) {
        _fitGrid();
    }
    return QFrame::eventFilter(watched, event);
}

void DesktopSlotBoard::_fitGrid() {
    const int viewportWidth = _grid->viewport()->width();
    _gridColumns = SlotBoardModel::tilesPerRow(
        viewportWidth > 0 ? std::optional<double>(viewportWidth) : std::nullopt);
    // A group's gap: the spacing on either side of two more.
    _cells->setFlow({Qt::Vertical, 6, _gridColumns, false, 8, false});
    _grid->setFixedHeight(SlotBoardModel::sectionGridHeight(_groups, _gridColumns));
    // Past the tallest panel the scroll bar stays in view; below it, none.
    _grid->setVerticalScrollBarPolicy(
        SlotNavigatorRules::gridScrollBarAlwaysShown(_groups, _gridColumns)
            ? Qt::ScrollBarAlwaysOn
            : Qt::ScrollBarAlwaysOff);
}

}  // namespace lumbrisk

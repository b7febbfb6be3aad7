// The desktop board: its header with the metrics, the transfer and purchase
// tiles, and the section grid of the bill slots.
#include "billing/views/slot_boards.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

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
using slot_board_parts::makeSlotTile;

// A group's heading in the desktop grid: a dark bar 24 high with the title
// on one line (cut with an ellipsis) and the group's slot count at its
// right. Its text reads both, for screen readers.
class SlotGroupHeading : public QLabel {
public:
    SlotGroupHeading(const QString& title, int count)
        : QLabel(title + QStringLiteral("  ") + QString::number(count)),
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
    _gridScroller = new SmoothWheelScroller(_grid, Qt::Vertical, QStringLiteral("desktop slots"));
    _gridDrag = new MouseDragScroller(_grid, Qt::Vertical);
    // The grid's own width sets the tiles per row. The board's resize comes
    // before the grid's when the board is first shown, so the grid is
    // watched itself.
    _grid->viewport()->installEventFilter(this);
}

void DesktopSlotBoard::setValues(const SlotBoardValues& values) {
    _values = values;
    _rebuild();
}

bool DesktopSlotBoard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _grid->viewport() && event->type() == QEvent::Resize &&
        SlotBoardModel::tilesPerRow(_grid->viewport()->width()) != _gridColumns) {
        _rebuildGrid();
    }
    return QFrame::eventFilter(watched, event);
}

void DesktopSlotBoard::_rebuild() {
    const BillingDeskColorsStandIn c = billingDeskColors();
    const SlotBoardValues& v = _values;
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(billingLabel(QStringLiteral("boardTitle"),
                                   qtext(SlotBoardModel::desktopTitle(v.preset)), 16, true));
    auto* subtitle = billingLabel(
        QStringLiteral("boardSubtitle"),
        qtext(SlotBoardModel::desktopSubtitle(v.preset, v.dateText, v.dateClosed)), 11);
    setLabelColor(subtitle, c.muted);
    titles->addWidget(subtitle);
    row->addLayout(titles);
    row->addStretch();

    auto* strip = new QScrollArea;
    strip->setObjectName(QStringLiteral("desktopBoardStrip"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(true);
    strip->setFixedHeight(52);
    auto* items = new QWidget;
    auto* il = new QHBoxLayout(items);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(8);
    il->addStretch();  // the row keeps to the right
    for (const SlotBoardMetric& metric : SlotBoardModel::desktopMetrics(
             v.preset, v.dateClosed, v.counts.active, v.counts.estimate)) {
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
        il->addWidget(box);
    }
    for (std::int64_t slot : {SlotLayout::kTransferSlot, SlotLayout::kPurchaseSlot}) {
        // No long press on the transfer and purchase tiles.
        SlotTileView* tile = makeSlotTile(SlotTileView::Kind::desktop, slot, v, _callbacks, false);
        tile->setFixedWidth(slot == SlotLayout::kTransferSlot ? 104 : 124);
        il->addWidget(tile);
    }
    strip->setWidget(items);
    strip->viewport()->setAutoFillBackground(false);
    items->setAutoFillBackground(false);
    strip->setMinimumWidth(qMin(items->sizeHint().width(), 520));
    new SmoothWheelScroller(strip, Qt::Horizontal, QString());
    (new MouseDragScroller(strip, Qt::Horizontal))->watchTree(items);
    row->addWidget(strip, 1);

    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(
        QStringLiteral("background: %1; border: none;").arg(c.slotBorder.name()));
    auto* top = new QWidget;
    top->setObjectName(QStringLiteral("desktopSlotBoardHeader"));
    // A tall board (a maximised window) keeps its spare height below the
    // grid, never in the header.
    top->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* tl = new QVBoxLayout(top);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(8);
    tl->addWidget(header);
    tl->addWidget(divider);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    if (_header) {
        layout->removeWidget(_header);
        _header->hide();
        _header->setParent(nullptr);
        _header->deleteLater();
    }
    _header = top;
    layout->insertWidget(0, top);
    // Tab reaches the transfer and purchase tiles before the grid, and the
    // grid's tiles from the grid, not after the whole window.
    placeInTabOrder(top);
    if (layout->indexOf(_grid) < 0) {
        layout->addWidget(_grid);
        layout->addStretch();
    }
    _rebuildGrid();
}

void DesktopSlotBoard::_rebuildGrid() {
    const SlotBoardValues& v = _values;
    const int viewportWidth = _grid->viewport()->width();
    _gridColumns = SlotBoardModel::tilesPerRow(
        viewportWidth > 0 ? std::optional<double>(viewportWidth) : std::nullopt);
    const std::vector<SlotGroup> groups =
        SlotBoardModel::desktopGroups(v.slotCount, v.sections, v.preset);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("slotGridContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(5, 5, 5, 5);
    column->setSpacing(6);
    for (const SlotGroup& group : groups) {
        column->addWidget(
            new SlotGroupHeading(qtext(group.title), static_cast<int>(group.slotNumbers.size())));
        // The tiles of a row share its width, so a short last row has wider tiles.
        for (const auto& rowSlots : SlotNavigatorRules::groupRows(group, _gridColumns)) {
            auto* row = new QHBoxLayout;
            row->setSpacing(6);
            for (const std::int64_t slot : rowSlots) {
                row->addWidget(makeSlotTile(SlotTileView::Kind::desktop, slot, v, _callbacks, true),
                               1);
            }
            column->addLayout(row);
        }
        column->addSpacing(2);
    }
    column->addStretch();
    const int offset = _grid->verticalScrollBar()->value();
    QWidget* old = _grid->takeWidget();
    _grid->setWidget(content);
    content->setAutoFillBackground(false);
    _grid->verticalScrollBar()->setValue(offset);
    _grid->setFixedHeight(SlotBoardModel::sectionGridHeight(groups, _gridColumns));
    // Past the tallest panel the scroll bar stays in view; below it, none.
    _grid->setVerticalScrollBarPolicy(
        SlotNavigatorRules::gridScrollBarAlwaysShown(groups, _gridColumns)
            ? Qt::ScrollBarAlwaysOn
            : Qt::ScrollBarAlwaysOff);
    _gridDrag->watchTree(content);
    if (old) {
        old->hide();
        old->deleteLater();
    }
    placeInTabOrder(content);
}

}  // namespace lumbrisk

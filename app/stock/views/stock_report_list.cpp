// The Stock page's report list: the report rows as a list model and the row
// delegate that paints them and answers the ledger and pending clicks.
#include "stock/views/stock_page_view.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "dashboard/core/dashboard_products.h"
#include "stock/views/stock_view_parts.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/state_row_colours.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

using namespace stock_view_parts;

namespace {

// Feeds the report list from the controller's model and draws each row by hand, without a widget
// per row. The list model turns a report row into ready texts and flags by role, and the delegate
// reads only those roles, never the controller. Painting, clicks and the tooltip share
// `ledgerRect` and `pendingRect`, so the active areas stay where they are drawn. An empty pending
// text means "no pending line" to `sizeHint`, `paint` and `editorEvent` alike, and these three
// must keep agreeing.
constexpr int kRowHeight = 86;
// Used both for the closing figure's box in `paint` and for the width of `pendingRect`; widening
// it narrows the texts on the left.
constexpr int kClosingWidth = 96;

// Lightness runs from 0 to 255, so a surface above the middle counts as light; exactly 128 counts
// as dark.
bool isLightTheme() {
    return currentTheme().surface.lightness() > 128;
}

}  // namespace

// Keeps a reference to the controller, which must therefore outlive this model. The base class is
// given the controller's row changes to follow.
StockReportListModel::StockReportListModel(const StockPageController& controller, QObject* parent)
    : ChangeFollowingListModel(controller.rowChanges(), parent), _controller(controller) {}

int StockReportListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_controller.model().rows.size());
}

QVariant StockReportListModel::data(const QModelIndex& index, int role) const {
    const StockPageModel& model = _controller.model();
    // An invalid index has row -1 and is caught before the cast to an unsigned type; a row past
    // the end of the current report also yields an empty value.
    if (index.row() < 0 || static_cast<std::size_t>(index.row()) >= model.rows.size()) {
        return {};
    }
    const StockReportRow& row = model.rows[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return qtext(row.product.name);
        case subtitleRole:
            return qtext(row.category + " | " + row.product.unit);
        case metricsRole: {
            QStringList parts;
            // The location decides which metrics a row shows. Each becomes "label value", joined
            // by three spaces: labels A and B with values 5 and 3 give "A 5   B 3".
            for (const StockMetric& metric : StockPageTexts::rowMetrics(model.location, row)) {
                parts << qtext(metric.label + " " + metric.value);
            }
            return parts.join(QStringLiteral("   "));
        }
        case closingRole:
            return qtext(DashboardProducts::_formatProductStockQty(row.product, row.closing));
        case pendingRole:
            // Only the counter report has pending slots to show; any other location returns an
            // empty string, which leaves the line out.
            return model.location == StockReport::kCounter
                       ? qtext(
                             StockPageTexts::pendingSlotsText(row, _controller.inputs().slotNames))
                       : QString();
        case lowRole:
            return row.isAlert();
        case negativeRole:
            return row.isNegative();
        default:
            return {};
    }
}

// A 32 pixel square near the right edge, centred vertically. In a row 400 wide and 86 high at the
// origin, `right()` is 399 and the centre is 42, so it starts at (359, 26).
QRect StockReportRowDelegate::ledgerRect(const QRect& row) {
    return QRect(row.right() - 40, row.center().y() - 16, 32, 32);
}

// Measured up from the row's bottom, so it falls in the extra height that `sizeHint` adds. A row
// 400 wide gives 400 - 96 - 72 = 232 pixels from x 12, ending left of the closing figure.
QRect StockReportRowDelegate::pendingRect(const QRect& row) {
    return QRect(row.left() + 12, row.bottom() - 22, row.width() - kClosingWidth - 72, 20);
}

// A row is 86 high, or 106 with a pending line, so a change of the pending text also changes the
// row's height.
QSize StockReportRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    const bool pending = !index.data(StockReportListModel::pendingRole).toString().isEmpty();
    // As wide as the view: the list never scrolls sideways.
    return QSize(1, kRowHeight + (pending ? 20 : 0));
}

void StockReportRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const ThemeColors& colors = currentTheme();
    const StateRowColours states = currentStateRowColours();
    const bool negative = index.data(StockReportListModel::negativeRole).toBool();
    const bool low = index.data(StockReportListModel::lowRole).toBool();
    const bool highlighted = negative || low;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    if (highlighted) {
        // Negative wins over low when both are set, here and for the closing figure. Other rows
        // get no fill, so the view's own background shows.
        painter->fillRect(row, negative ? states.dangerRow : states.warningRow);
    }
    const QColor text = highlighted ? states.onStateRow : colors.onSurface;
    const QColor secondary = highlighted ? states.onStateRowMuted : colors.muted;
    const QRect ledger = ledgerRect(row);
    const QRect closingBox(ledger.left() - kClosingWidth - 8, row.top(), kClosingWidth,
                           row.height());
    const int left = row.left() + 12;
    // Texts stop 8 pixels short of the closing box. In a row 400 wide the box starts at 359 - 96 -
    // 8 = 255, which leaves 255 - 12 - 8 = 235.
    const int width = closingBox.left() - left - 8;
    QFont bold = option.font;
    bold.setBold(true);
    int y = row.top() + 8;
    const QFontMetrics boldMetrics(bold);
    painter->setFont(bold);
    painter->setPen(text);
    painter->drawText(QRect(left, y, width, boldMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      boldMetrics.elidedText(index.data().toString(), Qt::ElideRight, width));
    y += boldMetrics.height() + 2;
    painter->setFont(option.font);
    const QFontMetrics metrics(option.font);
    int subtitleLeft = left;
    if (low) {
        const QString pill = QStringLiteral("LOW STOCK");
        QFont small = bold;
        small.setPointSizeF(bold.pointSizeF() * 0.8);
        const QFontMetrics smallMetrics(small);
        const QRect pillRect(left, y + 1, smallMetrics.horizontalAdvance(pill) + 12,
                             metrics.height() - 2);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette::pillFill);
        painter->drawRoundedRect(pillRect, 7, 7);
        painter->setFont(small);
        painter->setPen(palette::pillText);
        painter->drawText(pillRect, Qt::AlignCenter, pill);
        painter->setFont(option.font);
        // The subtitle moves right to clear the pill, and its elided width below shrinks by the
        // same amount, so both end at the same right edge.
        subtitleLeft = pillRect.right() + 8;
    }
    painter->setPen(secondary);
    painter->drawText(QRect(subtitleLeft, y, left + width - subtitleLeft, metrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(index.data(StockReportListModel::subtitleRole).toString(),
                                         Qt::ElideRight, left + width - subtitleLeft));
    y += metrics.height() + 4;
    painter->setPen(text);
    painter->drawText(QRect(left, y, width, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(index.data(StockReportListModel::metricsRole).toString(),
                                         Qt::ElideRight, width));
    const QString pending = index.data(StockReportListModel::pendingRole).toString();
    if (!pending.isEmpty()) {
        // Placed by `pendingRect` and not by the running `y`, so the line sits exactly where
        // `editorEvent` tests for a click.
        const QRect line = pendingRect(row);
        const QColor colour = highlighted      ? states.pendingOnStateRow
                              : isLightTheme() ? palette::pendingLight
                                               : palette::pendingDark;
        glyphIcon(QStringLiteral("◷"), colour, 16)
            .paint(painter, QRect(line.left(), line.top() + 2, 16, 16));
        painter->setPen(colour);
        // The 22 pixels are the 16 of the icon plus a gap of 6; the elided width gives up the same
        // amount.
        painter->drawText(line.adjusted(22, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(pending, Qt::ElideRight, line.width() - 22));
    }
    QFont closingFont = bold;
    closingFont.setPointSizeF(bold.pointSizeF() * 1.2);
    painter->setFont(closingFont);
    painter->setPen(negative ? states.dangerFigure : low ? states.warningFigure : colors.primary);
    painter->drawText(closingBox, Qt::AlignRight | Qt::AlignVCenter,
                      index.data(StockReportListModel::closingRole).toString());
    glyphIcon(QStringLiteral("⎙"), text, 20).paint(painter, ledger.adjusted(6, 6, -6, -6));
    painter->setPen(colors.border);
    painter->drawLine(row.bottomLeft(), row.bottomRight());
    // The row Enter and Space print the ledger of shows its ring.
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(colors.focusRing, 2));
        // A low row leaves the pill's brush set, which would otherwise fill the whole ring and
        // cover the row.
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(row).adjusted(2, 2, -2, -2), 6, 6);
    }
    painter->restore();
}

// Acts on the release of the left button only; other event types go to the base class. Returning
// true marks the click as handled, while false leaves it to the view.
bool StockReportRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                         const QStyleOptionViewItem& option,
                                         const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) {
        return false;
    }
    const QPoint at = mouse->position().toPoint();
    if (ledgerRect(option.rect).contains(at)) {
        emit ledgerRequested(index.row());
        return true;
    }
    // `pendingRect` gives a rectangle for any row, even one without a pending line, so the text is
    // checked first; otherwise a click on the figures could request details that are not there.
    if (!index.data(StockReportListModel::pendingRole).toString().isEmpty() &&
        pendingRect(option.rect).contains(at)) {
        emit pendingRequested(index.row());
        return true;
    }
    return false;
}

bool StockReportRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                       const QStyleOptionViewItem& option,
                                       const QModelIndex& index) {
    // Only the ledger button has a tooltip of its own. Elsewhere the base class asks the model for
    // a tooltip text, and `data` returns nothing for that role.
    if (event->type() == QEvent::ToolTip && ledgerRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("Print ledger"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace lumbrisk

/*
 * Draws the stock page, or in purchases-only mode the purchase history page, as a widget over a
 * controller that holds the state. Clicks, typed search text and chosen filters go to the
 * controller; its changed() signal leads back to _redraw(), which writes the whole model into the
 * widgets, so the screen follows the model and not the click. Report rows are painted by a
 * delegate from roles that the list model reads live from the controller, with no copy between.
 * The constructor first fills empty ports with dialogs of its own, then creates the controller,
 * then the widgets, and ends with a first redraw.
 */
#include "stock/stock_page_view.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <set>

#include "async/detach.h"
#include "dashboard/dashboard_products.h"
#include "history/date_range_views.h"
#include "reports/reports_output.h"
#include "rules/stock_quantity_formatter.h"
#include "ui/csv_or_pdf_dialog.h"
#include "ui/dialog_awaiters.h"
#include "ui/dialogs.h"
#include "ui/glyph_icon.h"
#include "ui/product_category_filter_button.h"
#include "ui/qt_text.h"
#include "ui/theme.h"

namespace lumbrisk {

namespace {

// The stock views mark their states with these fixed colours in both
// themes: they sit on dark row fills of their own.
namespace palette {
// Row fills for a highlighted row. A closing of -2 with a minimum of 5 is both negative and low,
// and paint() tests negative first, so such a row takes negativeFill.
const QColor negativeFill(0x2A, 0x10, 0x10);
const QColor lowFill(0x24, 0x1B, 0x0A);
const QColor lightText(0xF8, 0xFA, 0xFC);
const QColor lightSecondary(0xDD, 0xE7, 0xEE);
const QColor negativeClosing(0xFF, 0xA3, 0xA3);
const QColor lowClosing(0xFF, 0xD2, 0x7A);
// The pending line needs three colours because its background varies: the first serves a
// highlighted row, the other two a plain row on a dark or a light theme surface.
const QColor pendingOnHighlight(0xFF, 0xD1, 0x66);
const QColor pendingDark(0xFF, 0xC8, 0x57);
const QColor pendingLight(0x9A, 0x4D, 0x00);
const QColor pillText(0x24, 0x1B, 0x0A);
const QColor pillFill(0xFF, 0xD2, 0x7A);
// Accents of the two location cards, used for the icon, the check mark, and the border and tint of
// the chosen card.
const QColor counter(0x2E, 0x7D, 0x32);
const QColor godown(0xE8, 0x79, 0x22);
const QColor counterPanel(0x0D, 0x21, 0x18);
const QColor counterBorder(0x66, 0xBB, 0x6A);
const QColor amberPanel(0x24, 0x1B, 0x0A);
const QColor amberBorder(0xFF, 0xA7, 0x26);
const QColor green(0x86, 0xEF, 0xAC);
const QColor amber(0xFF, 0xD2, 0x7A);
// Purchase amounts switch between these two on whether the amount due is above zero.
const QColor owing(0xFF, 0xA3, 0xA3);
const QColor settled(0x7D, 0xD3, 0xA8);
}  // namespace palette

// Height of a row without a pending line; sizeHint() adds 20 for that line.
constexpr int kRowHeight = 86;
// Shared by paint() and pendingRect(), so that the pending line keeps ending left of the closing
// figure when this changes.
constexpr int kClosingWidth = 96;

// Gives #RRGGBB without alpha. A translucent colour must therefore be blended with its background
// before it comes here, or be written as HexArgb as badge() does.
QString rgb(const QColor& colour) {
    return colour.name(QColor::HexRgb);
}

// Lightness runs from 0 to 255, so the theme counts as light when its surface lies in the upper
// half.
bool isLightTheme() {
    return currentTheme().surface.lightness() > 128;
}

// The label is created without a parent; the layout or widget that takes it becomes its owner, so
// every label made here has to be placed somewhere.
QLabel* label(const QString& text, const QString& objectName = {}) {
    auto* out = new QLabel(text);
    if (!objectName.isEmpty()) {
        out->setObjectName(objectName);
    }
    return out;
}

QLabel* boldLabel(const QString& text, const QString& objectName = {}) {
    QLabel* out = label(text, objectName);
    QFont font = out->font();
    font.setBold(true);
    out->setFont(font);
    return out;
}

// Tells whether the dialog ended with a result code, not whether the user agreed: a cancelled
// dialog also gives true. The dialog is not touched after the wait, since it may have been
// destroyed by then, and callers check their own pointer before reading the answer.
QCoro::Task<bool> runDialog(QDialog* dialog) {
    dialog->setModal(true);
    dialog->open();
    const std::optional<int> code = co_await dialogFinished(dialog);
    co_return code.has_value();
}

// "Export Counter Stock Report": Cancel, CSV or PDF.
class StockExportFormatDialog : public CsvOrPdfDialog {
public:
    StockExportFormatDialog(const std::string& title, QWidget* parent)
        : CsvOrPdfDialog(boldLabel(qtext(title), QStringLiteral("dialogTitle")),
                         QStringLiteral("Choose PDF or Excel-compatible CSV."), parent) {
        setObjectName(QStringLiteral("stockExportFormatDialog"));
        setWindowTitle(qtext(title));
    }
    // Empty when the dialog ended without a chosen format. This hides QDialog::result(), which is
    // not virtual, so the format is available only through a pointer of this class.
    std::optional<StockExportFormat> result() const {
        if (!format()) {
            return std::nullopt;
        }
        return *format() == Format::pdf ? StockExportFormat::pdf : StockExportFormat::csv;
    }
};

// The arguments are taken by value because the coroutine goes on after the calling expression has
// ended, when references to temporaries would dangle.
QCoro::Task<std::optional<StockExportFormat>> askExportFormat(QPointer<QWidget> page,
                                                              std::string title) {
    if (!page) {
        co_return std::nullopt;
    }
    // The page is the dialog's parent and may be deleted during the wait, taking the dialog with
    // it. The QPointer then turns null, which the check after the wait relies on.
    QPointer<StockExportFormatDialog> dialog = new StockExportFormatDialog(title, page);
    const bool finished = co_await runDialog(dialog.data());
    std::optional<StockExportFormat> answer;
    if (finished && dialog) {
        answer = dialog->result();
        dialog->deleteLater();
    }
    co_return answer;
}

// Gives the chosen path, or nothing when the page is gone, the dialog is cancelled or no file is
// selected. A caller can treat these cases alike, as there is nothing to write in any of them.
QCoro::Task<std::optional<std::string>> askSavePath(QPointer<QWidget> page, std::string title,
                                                    std::string suggestedName,
                                                    std::string extension) {
    if (!page) {
        co_return std::nullopt;
    }
    const QString ext = qtext(extension);
    QPointer<QFileDialog> dialog = new QFileDialog(page, qtext(title));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Builds the filter from the bare extension: "csv" becomes "CSV (*.csv)".
    dialog->setNameFilter(ext.toUpper() + QStringLiteral(" (*.") + ext + QLatin1Char(')'));
    dialog->selectFile(saveDialogStartPath(qtext(suggestedName)));
    const bool finished = co_await runDialog(dialog.data());
    if (!finished || !dialog) {
        co_return std::nullopt;
    }
    // runDialog() is true after a cancel too, so the acceptance is read from the dialog. It and
    // the path are copied out before the deletion is scheduled; value(0) gives an empty string for
    // an empty selection.
    const bool accepted = dialog->result() == QDialog::Accepted;
    const QString chosen = dialog->selectedFiles().value(0);
    dialog->deleteLater();
    if (!accepted || chosen.isEmpty()) {
        co_return std::nullopt;
    }
    co_return utf8(chosen);
}

// The tile is built anew from the metric on each redraw and keeps no link to it, so later changes
// of the model reach the screen only through a new tile.
QFrame* metricTile(const StockHealthMetric& metric) {
    auto* tile = new QFrame;
    tile->setObjectName(QStringLiteral("stockHealthMetric"));
    const QColor colour(qtext(metric.colour));
    // The tint is mixed into the surface beforehand because rgb() drops alpha. The selector names
    // this frame so that the border stays off its child labels, which are QFrames as well.
    tile->setStyleSheet(QStringLiteral("#stockHealthMetric { background: %1; border: 1px solid %2; "
                                       "border-radius: 10px; }")
                            .arg(rgb(over(colour, 0x26, currentTheme().surface)), rgb(colour)));
    auto* layout = new QHBoxLayout(tile);
    auto* icon = new QLabel;
    icon->setPixmap(glyphIcon(qtext(metric.icon), colour, 20).pixmap(20, 20));
    layout->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->addWidget(label(qtext(metric.label)));
    QLabel* value = boldLabel(qtext(metric.value), QStringLiteral("stockHealthValue"));
    texts->addWidget(value);
    layout->addLayout(texts, 1);
    return tile;
}

// Text in the colour over a fill of the same colour at alpha 48 of 255. HexArgb puts the alpha
// first, so 86EFAC becomes #3086efac, and the panel behind shows through.
QLabel* badge(const QString& text, const QColor& colour) {
    QLabel* out = boldLabel(text, QStringLiteral("purchaseStatusBadge"));
    QFont font = out->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    out->setFont(font);
    out->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 9px; "
                       "padding: 2px 8px;")
            .arg(rgb(colour),
                 QColor(colour.red(), colour.green(), colour.blue(), 48).name(QColor::HexArgb)));
    return out;
}

// A collapsible purchase panel, collapsed at first.
QFrame* purchaseTile(const PurchaseHistoryTile& tile) {
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("purchaseTile"));
    const QColor fill = tile.counter ? palette::counterPanel : palette::amberPanel;
    const QColor border = tile.counter ? palette::counterBorder : palette::amberBorder;
    // Label text is forced light because the panel fills are dark whatever the theme. Badges and
    // the due amount still keep their own colours, as a widget's own style sheet wins over one
    // inherited from a parent.
    panel->setStyleSheet(
        QStringLiteral(
            "#purchaseTile { background: %1; border: 1px solid %2; border-radius: 12px; }"
            "#purchaseTile QLabel { color: %3; }")
            .arg(rgb(fill), rgb(border), rgb(palette::lightText)));
    auto* layout = new QVBoxLayout(panel);
    auto* header = new QPushButton;
    header->setObjectName(QStringLiteral("purchaseTileHeader"));
    header->setFlat(true);
    header->setCheckable(true);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    top->addWidget(boldLabel(qtext(tile.heading), QStringLiteral("purchaseHeading")));
    top->addWidget(badge(qtext(tile.badge), tile.counter ? palette::green : palette::amber));
    top->addStretch(1);
    titles->addLayout(top);
    titles->addWidget(label(qtext(tile.summary), QStringLiteral("purchaseSummary")));
    headerLayout->addLayout(titles, 1);
    headerLayout->addWidget(boldLabel(qtext(tile.totalText), QStringLiteral("purchaseTotal")));
    // A QPushButton takes its size hint from its own text and icon, not from a layout placed
    // inside it. Without this minimum the header would be too low for its two lines of labels.
    header->setMinimumHeight(52);
    layout->addWidget(header);

    auto* details = new QWidget;
    details->setObjectName(QStringLiteral("purchaseDetails"));
    auto* detailLayout = new QVBoxLayout(details);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    QLabel* receipt = label(qtext(tile.receipt));
    receipt->setWordWrap(true);
    detailLayout->addWidget(receipt);
    // One test colours both the status badge and the due amount, so they cannot disagree. A due
    // amount of exactly zero counts as settled.
    const bool owing = tile.settlement.due() > 0;
    auto* amounts = new QHBoxLayout;
    amounts->addWidget(badge(qtext(tile.status), owing ? palette::owing : palette::settled));
    amounts->addWidget(label(qtext(tile.amounts)), 1);
    QLabel* due = boldLabel(qtext(tile.dueText));
    due->setStyleSheet(
        QStringLiteral("color: %1;").arg(rgb(owing ? palette::owing : palette::settled)));
    amounts->addWidget(due);
    detailLayout->addLayout(amounts);
    if (!tile.note.empty()) {
        QLabel* note = label(qtext(tile.note));
        note->setWordWrap(true);
        detailLayout->addWidget(note);
    }
    for (const PurchaseHistoryTile::Line& line : tile.lines) {
        auto* row = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->addWidget(boldLabel(qtext(line.name)));
        texts->addWidget(label(qtext(line.detail)));
        row->addLayout(texts, 1);
        row->addWidget(boldLabel(qtext(line.amount)));
        detailLayout->addLayout(row);
    }
    // Set by hand to match the unchecked header, because toggled is emitted only on a change. From
    // then on the signal carries the checked state straight into the visibility, so the two stay
    // in step.
    details->setVisible(false);
    layout->addWidget(details);
    QObject::connect(header, &QPushButton::toggled, details, &QWidget::setVisible);
    return panel;
}

}  // namespace

// ---- Report rows

StockReportListModel::StockReportListModel(const StockPageController& controller, QObject* parent)
    : QAbstractListModel(parent), _controller(controller) {}

// A valid parent means the children of a row, and a flat list has none. The count comes from the
// controller's current rows, so it can change before the view has been told through reload().
int StockReportListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_controller.model().rows.size());
}

QVariant StockReportListModel::data(const QModelIndex& index, int role) const {
    const StockPageModel& model = _controller.model();
    // The view may still hold an index from before the rows were replaced by a shorter list; such
    // an index gets an empty value instead of a read past the end.
    if (index.row() < 0 || static_cast<std::size_t>(index.row()) >= model.rows.size()) {
        return {};
    }
    const StockReportRow& row = model.rows[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return qtext(row.product.name);
        case subtitleRole:
            return qtext(row.category + " | " + row.product.unit);
        // Each metric becomes "label value", and three spaces keep neighbours apart in the single
        // elided line that paint() draws. Which metrics appear depends on the location.
        case metricsRole: {
            QStringList parts;
            for (const StockMetric& metric : StockPageTexts::rowMetrics(model.location, row)) {
                parts << qtext(metric.label + " " + metric.value);
            }
            return parts.join(QStringLiteral("   "));
        }
        case closingRole:
            return qtext(DashboardProducts::_formatProductStockQty(row.product, row.closing));
        // Open bills take from counter stock, so the text is empty at the godown. An empty text is
        // the shared sign for no pending line: sizeHint(), paint() and editorEvent() all test it.
        case pendingRole:
            return model.location == StockReport::kCounter
                       ? qtext(
                             StockPageTexts::pendingSlotsText(row, _controller.inputs().slotNames))
                       : QString();
        // Independent of the negative role: with a minimum of 5 and a closing of -2 both are true,
        // and the delegate decides which one shows.
        case lowRole:
            return row.isAlert();
        case negativeRole:
            return row.isNegative();
        default:
            return {};
    }
}

// The controller has already replaced its rows when this runs, so nothing happens between the two
// calls. The reset makes the view drop its old indexes and ask again for the count, sizes and
// texts.
void StockReportListModel::reload() {
    beginResetModel();
    endResetModel();
}

// The one place that fixes the ledger icon, used for painting, clicks and the tooltip alike. For a
// row at 0,0 of 600 by 86, right() is 599 and the centre lies at y 42, so the square starts at
// 559,26.
QRect StockReportRowDelegate::ledgerRect(const QRect& row) {
    return QRect(row.right() - 40, row.center().y() - 16, 32, 32);
}

// Measured from the bottom, so it falls into the extra height sizeHint() adds. In a row 600 wide
// starting at 0 it runs from x 12 to 443, clear of the closing figure, which begins at 455.
// Painting and click testing share it and must go on doing so.
QRect StockReportRowDelegate::pendingRect(const QRect& row) {
    return QRect(row.left() + 12, row.bottom() - 22, row.width() - kClosingWidth - 72, 20);
}

QSize StockReportRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    // A row with a pending line is 106 high instead of 86. The test has to match the one in
    // paint(), or the line would be drawn over the metrics or leave a gap.
    const bool pending = !index.data(StockReportListModel::pendingRole).toString().isEmpty();
    // As wide as the view: the list never scrolls sideways.
    return QSize(1, kRowHeight + (pending ? 20 : 0));
}

// Draws the whole row by itself, without the base class, so there is no selected or hovered look.
// The left side flows down through y by font height, while the ledger icon, closing figure and
// pending line sit at fixed places in the row.
void StockReportRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const ThemeColors& colors = currentTheme();
    const bool negative = index.data(StockReportListModel::negativeRole).toBool();
    const bool low = index.data(StockReportListModel::lowRole).toBool();
    const bool highlighted = negative || low;
    // The view uses one painter for many rows, so the font, pen, brush and render hint changed
    // below must be put back by restore() at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    if (highlighted) {
        painter->fillRect(row, negative ? palette::negativeFill : palette::lowFill);
    }
    const QColor text = highlighted ? palette::lightText : colors.onSurface;
    const QColor secondary = highlighted ? palette::lightSecondary : colors.muted;
    const QRect ledger = ledgerRect(row);
    // Placed from the ledger icon leftwards. In a row 600 wide starting at 0 the icon begins at
    // 559, this box at 455, and the texts get 455 - 12 - 8 = 435 pixels.
    const QRect closingBox(ledger.left() - kClosingWidth - 8, row.top(), kClosingWidth,
                           row.height());
    const int left = row.left() + 12;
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
    // The pill shows on a negative row too if that row is below its minimum, although the fill is
    // then the negative one. It pushes the subtitle to the right.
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
        // The subtitle is measured with the metrics of option.font, so that font must be back
        // before it is drawn, or the elided text would not fit its width.
        painter->setFont(option.font);
        subtitleLeft = pillRect.right() + 8;
    }
    painter->setPen(secondary);
    // The width shrinks by as much as the start moved, which keeps the right edge where the other
    // lines have theirs. With the start at 98 in the 600 pixel row, 12 + 435 - 98 = 349 pixels
    // remain.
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
        // Drawn at the shared rectangle and not at y, so that the spot the user sees is the spot
        // editorEvent() tests.
        const QRect line = pendingRect(row);
        const QColor colour = highlighted      ? palette::pendingOnHighlight
                              : isLightTheme() ? palette::pendingLight
                                               : palette::pendingDark;
        glyphIcon(QStringLiteral("◷"), colour, 16)
            .paint(painter, QRect(line.left(), line.top() + 2, 16, 16));
        painter->setPen(colour);
        // The text starts 22 pixels in, 16 for the icon and 6 for the gap, and its elision width
        // is reduced by the same amount.
        painter->drawText(line.adjusted(22, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(pending, Qt::ElideRight, line.width() - 22));
    }
    QFont closingFont = bold;
    closingFont.setPointSizeF(bold.pointSizeF() * 1.2);
    painter->setFont(closingFont);
    // Negative comes before low because both can hold for one row; the order agrees with the
    // choice of fill above.
    painter->setPen(negative ? palette::negativeClosing
                    : low    ? palette::lowClosing
                             : colors.primary);
    painter->drawText(closingBox, Qt::AlignRight | Qt::AlignVCenter,
                      index.data(StockReportListModel::closingRole).toString());
    // The inset of 6 on each side leaves a 20 pixel glyph in a 32 pixel square, so the area that
    // takes clicks is larger than the picture.
    glyphIcon(QStringLiteral("⎙"), text, 20).paint(painter, ledger.adjusted(6, 6, -6, -6));
    painter->setPen(colors.border);
    painter->drawLine(row.bottomLeft(), row.bottomRight());
    painter->restore();
}

// Turns a left release on one of the two hot spots into a signal carrying the row number. True
// tells the view that the event is used up; false leaves the rest of the row to the view. No
// editor is ever opened here.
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
    // pendingRect() gives a rectangle for any row, even one that shows no pending line. Without
    // the text test a click on the lower part of such a row would open the details.
    if (!index.data(StockReportListModel::pendingRole).toString().isEmpty() &&
        pendingRect(option.rect).contains(at)) {
        emit pendingRequested(index.row());
        return true;
    }
    return false;
}

// Limits this tooltip to the ledger icon; elsewhere the base class answers. The event position and
// option.rect are both in the viewport's coordinates, so they compare directly.
bool StockReportRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                       const QStyleOptionViewItem& option,
                                       const QModelIndex& index) {
    if (event->type() == QEvent::ToolTip && ledgerRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("Print ledger"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// ---- Location card

StockLocationCard::StockLocationCard(QString title, QString subtitle, QString icon, QColor colour,
                                     QWidget* parent)
    : QFrame(parent), _colour(std::move(colour)) {
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    _icon = new QLabel;
    _icon->setPixmap(glyphIcon(icon, _colour, 28).pixmap(28, 28));
    layout->addWidget(_icon);
    auto* texts = new QVBoxLayout;
    texts->addWidget(boldLabel(title, QStringLiteral("stockLocationTitle")));
    texts->addWidget(label(subtitle, QStringLiteral("stockLocationSubtitle")));
    layout->addLayout(texts, 1);
    // Starts empty. The card is complete only after show() has set the total, the check mark and
    // the frame, which the page does in its first redraw.
    _total = boldLabel({}, QStringLiteral("stockLocationTotal"));
    QFont big = _total->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    _total->setFont(big);
    layout->addWidget(_total);
    _check = new QLabel;
    _check->setPixmap(glyphIcon(QStringLiteral("✓"), _colour, 20).pixmap(20, 20));
    layout->addWidget(_check);
}

// Builds the style sheet afresh on each call, so a changed theme is picked up with the next
// redraw. The object name must be set before the first call, because the selector is made from it;
// with an empty name the rule would match nothing.
void StockLocationCard::show(const QString& total, bool chosen) {
    _total->setText(total);
    _check->setVisible(chosen);
    const QColor fill =
        chosen ? over(_colour, 0x30, currentTheme().surface) : currentTheme().surface;
    // By name: a style sheet's type selector does not see classes in a namespace.
    setStyleSheet(
        QStringLiteral("#%1 { background: %2; border: %3px solid %4; border-radius: 12px; }")
            .arg(objectName(), rgb(fill), chosen ? QStringLiteral("3") : QStringLiteral("1"),
                 rgb(chosen ? _colour : currentTheme().border)));
    setProperty("chosen", chosen);
}

// Reacts to the release and checks the position, so a press can be cancelled by dragging off the
// card. The base call comes after the signal, so a slot must not delete the card; the page's
// redraw only restyles it.
void StockLocationCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QFrame::mouseReleaseEvent(event);
}

// ---- Page

StockPageView::StockPageView(StockPageInputs inputs, StockPagePorts ports, bool purchasesOnly,
                             QWidget* parent)
    : QWidget(parent) {
    setObjectName(purchasesOnly ? QStringLiteral("purchaseHistoryPage")
                                : QStringLiteral("stockPage"));
    // The default ports below may be called, or still be waiting on a dialog, after the page has
    // been closed. They hold this guarded pointer instead of a bare one, and each checks it before
    // use.
    const QPointer<QWidget> self(this);
    // A port supplied by the caller is kept; only an empty one gets a default. All of this has to
    // happen before the ports are moved into the controller.
    if (!ports.showSnackBar) {
        ports.showSnackBar = [self](const std::string& text) {
            if (self) {
                showSnackBar(self, qtext(text));
            }
        };
    }
    if (!ports.chooseExportFormat) {
        ports.chooseExportFormat = [self](std::string title) {
            return askExportFormat(self, std::move(title));
        };
    }
    if (!ports.chooseSavePath) {
        ports.chooseSavePath = [self](std::string title, std::string name, std::string extension) {
            return askSavePath(self, std::move(title), std::move(name), std::move(extension));
        };
    }
    if (!ports.writeFile) {
        ports.writeFile = [](std::string path, std::string bytes) {
            return writeExportFile(std::move(path), std::move(bytes));
        };
    }
    // The page owns the controller as its child. It is created ahead of the widgets because the
    // code below asks it what to show and connects signals to its slots.
    _controller = new StockPageController(std::move(inputs), std::move(ports), purchasesOnly, this);

    // One scrolling column; the report list inside keeps a useful height and
    // scrolls its own rows, so a long report costs no widgets.
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto* pageScroll = new QScrollArea;
    pageScroll->setObjectName(QStringLiteral("stockPageScroll"));
    // Lets the column follow the width of the scroll area; otherwise it would keep the size of its
    // own hint.
    pageScroll->setWidgetResizable(true);
    pageScroll->setFrameShape(QFrame::NoFrame);
    auto* column = new QWidget;
    pageScroll->setWidget(column);
    pageLayout->addWidget(pageScroll);
    auto* outer = new QVBoxLayout(column);
    outer->setContentsMargins(16, 12, 16, 12);
    outer->setSpacing(10);

    // Asked once, while the page is being built, so inputs set later neither add nor remove this
    // tile.
    if (_controller->offersOpeningStock()) {
        auto* tile = new QPushButton;
        tile->setObjectName(QStringLiteral("openingStockTile"));
        auto* tileLayout = new QHBoxLayout(tile);
        auto* icon = new QLabel;
        icon->setPixmap(glyphIcon(QStringLiteral("▦"), {}, 22).pixmap(22, 22));
        tileLayout->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->addWidget(boldLabel(QStringLiteral("Opening stock — owner approval")));
        texts->addWidget(
            label(QStringLiteral("Initialize unused products in godown and counter. "
                                 "Products with stock or activity stay locked.")));
        tileLayout->addLayout(texts, 1);
        auto* chevron = new QLabel;
        chevron->setPixmap(glyphIcon(QStringLiteral("›"), {}, 18).pixmap(18, 18));
        tileLayout->addWidget(chevron);
        // As with other buttons that carry a layout, the height must be given, because the button
        // ignores its inner labels when it sizes itself.
        tile->setMinimumHeight(56);
        connect(tile, &QPushButton::clicked, _controller, &StockPageController::_openOpeningStock);
        outer->addWidget(tile);
    }

    auto* banner =
        new QPushButton(glyphIcon(QStringLiteral("?")),
                        QStringLiteral("Guide Mode ON - tap buttons to learn, not execute."));
    banner->setObjectName(QStringLiteral("guideModeBanner"));
    connect(banner, &QPushButton::clicked, _controller, &StockPageController::_showStockGuide);
    _guideBanner = banner;
    outer->addWidget(banner);

    auto* locations = new QHBoxLayout;
    _counterCard =
        new StockLocationCard(QStringLiteral("Counter Stock"), QStringLiteral("Sale stock"),
                              QStringLiteral("store"), palette::counter);
    _counterCard->setObjectName(QStringLiteral("counterStockCard"));
    _godownCard =
        new StockLocationCard(QStringLiteral("Godown Stock"), QStringLiteral("Storage stock"),
                              QStringLiteral("⌂"), palette::godown);
    _godownCard->setObjectName(QStringLiteral("godownStockCard"));
    // A click changes nothing on the card itself. The controller takes the new location, and the
    // frame and check mark move when _redraw() reads it back.
    connect(_counterCard, &StockLocationCard::clicked, this,
            [this] { _controller->_selectLocation("counter"); });
    connect(_godownCard, &StockLocationCard::clicked, this,
            [this] { _controller->_selectLocation("godown"); });
    locations->addWidget(_counterCard, 1);
    locations->addWidget(_godownCard, 1);
    outer->addLayout(locations);

    _healthTitle = boldLabel({}, QStringLiteral("stockHealthTitle"));
    outer->addWidget(_healthTitle);
    _healthTiles = new QWidget;
    auto* healthLayout = new QHBoxLayout(_healthTiles);
    healthLayout->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_healthTiles);

    // The two date pickers are coroutines that wait for the user, so they are detached and the
    // click handler returns at once. Clearing needs no wait and is a plain call.
    _dateCard = new DateRangeFilterCard(
        {}, [this] { detach(_controller->_pickFromDate()); },
        [this] { detach(_controller->_pickToDate()); }, [this] { _controller->_clearFilter(); });
    _dateCard->setObjectName(QStringLiteral("stockDateCard"));
    outer->addWidget(_dateCard);

    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("stockSearch"));
    _search->addAction(glyphIcon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    QAction* clear =
        _search->addAction(glyphIcon(QStringLiteral("✕")), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("clearSearch"));
    clear->setToolTip(QStringLiteral("Clear search"));
    clear->setVisible(false);
    // Clearing goes through the field, so textChanged hides the icon and passes the empty text to
    // the controller with no second path to maintain.
    connect(clear, &QAction::triggered, _search, &QLineEdit::clear);
    // The icon goes by the trimmed text, but the controller gets the text as typed. _redraw()
    // writes the controller's text back whenever it differs from the field, so a trimmed copy
    // would take away a space while the user is still typing the next word.
    connect(_search, &QLineEdit::textChanged, this, [this, clear](const QString& text) {
        clear->setVisible(!text.trimmed().isEmpty());
        _controller->_setSearch(utf8(text));
    });
    outer->addWidget(_search);

    // Only the widgets of the chosen mode are created, and the members of the other mode must not
    // be used. _redraw() respects this by returning early in purchases mode.
    if (purchasesOnly) {
        _purchaseColumn = new QWidget;
        _purchaseColumn->setObjectName(QStringLiteral("purchaseList"));
        _purchaseLayout = new QVBoxLayout(_purchaseColumn);
        _purchaseLayout->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(_purchaseColumn, 1);
    } else {
        _alert = label({}, QStringLiteral("stockAlertBanner"));
        _alert->setWordWrap(true);
        _alert->setStyleSheet(
            QStringLiteral("#stockAlertBanner { color: %1; background: %2; border-radius: 10px; "
                           "padding: 8px 12px; }")
                .arg(rgb(palette::lowClosing), rgb(palette::lowFill)));
        outer->addWidget(_alert);

        _filters = new QWidget;
        auto* filters = new QHBoxLayout(_filters);
        filters->setContentsMargins(0, 0, 0, 0);
        _category = new ProductCategoryFilterButton;
        _category->setObjectName(QStringLiteral("stockCategoryFilter"));
        connect(_category, &ProductCategoryFilterButton::categoryChosen, this,
                [this](const QString& category) { _controller->_selectCategory(utf8(category)); });
        filters->addWidget(_category, 1);
        _hideZero = new QCheckBox(QStringLiteral("Hide 0 stock"));
        _hideZero->setObjectName(QStringLiteral("hideZeroSwitch"));
        // Uses clicked and not toggled: setChecked() in _redraw() emits toggled but never clicked,
        // so a redraw cannot feed back into the controller.
        connect(_hideZero, &QCheckBox::clicked, this, [this](bool on) {
            _controller->_setHideZero(on);
            // In guide mode the switch stays as the state says.
            _hideZero->setChecked(_controller->model().hideZero);
        });
        filters->addWidget(_hideZero);
        outer->addWidget(_filters);

        _heading = new QWidget;
        auto* heading = new QHBoxLayout(_heading);
        heading->setContentsMargins(0, 0, 0, 0);
        _reportTitle = boldLabel({}, QStringLiteral("stockReportTitle"));
        heading->addWidget(_reportTitle, 1);
        _print = new QPushButton(glyphIcon(QStringLiteral("⎙")), QStringLiteral("Print"));
        _print->setObjectName(QStringLiteral("printStockReport"));
        connect(_print, &QPushButton::clicked, this,
                [this] { detach(_controller->_printStockReport()); });
        heading->addWidget(_print);
        _export = new QPushButton(glyphIcon(QStringLiteral("↓")), QStringLiteral("Export"));
        _export->setObjectName(QStringLiteral("exportStockReport"));
        setRole(_export, "primary");
        connect(_export, &QPushButton::clicked, this,
                [this] { detach(_controller->_exportStockReport()); });
        heading->addWidget(_export);
        outer->addWidget(_heading);

        _body = new QStackedWidget;
        _rows = new StockReportListModel(*_controller, this);
        _list = new QListView;
        _list->setObjectName(QStringLiteral("stockReportList"));
        _list->setModel(_rows);
        _list->setMouseTracking(true);
        _list->setFrameShape(QFrame::NoFrame);
        _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Rows offer no selection; what a user can do with one comes from the delegate's two hot
        // spots.
        _list->setSelectionMode(QAbstractItemView::NoSelection);
        _list->setMinimumHeight(520);
        _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* delegate = new StockReportRowDelegate(_list);
        _list->setItemDelegate(delegate);
        connect(delegate, &StockReportRowDelegate::ledgerRequested, this, [this](int row) {
            detach(_controller->_printProductLedger(static_cast<std::size_t>(row)));
        });
        connect(delegate, &StockReportRowDelegate::pendingRequested, this,
                [this](int row) { _showPendingDetails(row); });
        // The list is page 0 of the stack and the empty state, added further down, is page 1.
        // _redraw() switches by these numbers, so the order of the two calls matters.
        _body->addWidget(_list);
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("stockEmptyState"));
        auto* emptyLayout = new QVBoxLayout(empty);
        _emptyIcon = new QLabel;
        _emptyIcon->setAlignment(Qt::AlignCenter);
        _emptyTitle = boldLabel({}, QStringLiteral("emptyTitle"));
        _emptyTitle->setAlignment(Qt::AlignCenter);
        _emptyMessage = label({}, QStringLiteral("emptyMessage"));
        _emptyMessage->setAlignment(Qt::AlignCenter);
        _emptyMessage->setWordWrap(true);
        setRole(_emptyMessage, "muted");
        emptyLayout->addStretch(1);
        emptyLayout->addWidget(_emptyIcon);
        emptyLayout->addWidget(_emptyTitle);
        emptyLayout->addWidget(_emptyMessage);
        emptyLayout->addStretch(2);
        _body->addWidget(empty);
        outer->addWidget(_body, 1);
    }

    // Connected after all widgets exist, since _redraw() uses them without null checks. The direct
    // call then fills the page, which until here has blank titles and totals.
    connect(_controller, &StockPageController::changed, this, &StockPageView::_redraw);
    _redraw();
}

// Does no drawing of its own: after construction the page redraws only on the controller's
// changed() signal.
void StockPageView::setInputs(StockPageInputs inputs) {
    _controller->setInputs(std::move(inputs));
}

// Writes the whole model into the widgets and can run any number of times. It must not trigger the
// handlers that report user input, or a redraw would start another one.
void StockPageView::_redraw() {
    const StockPageModel& model = _controller->model();
    // Over the dashboard the shell draws the banner; the pushed purchase
    // history page covers the shell and draws its own.
    _guideBanner->setVisible(model.purchasesOnly && _controller->inputs().guideMode);
    const bool counter = model.location == StockReport::kCounter;
    _counterCard->show(qtext(formatStockQty(model.totals.counter)), counter);
    _godownCard->show(qtext(formatStockQty(model.totals.godown)), !counter);
    _healthTitle->setText(qtext(model.healthTitle));
    QLayout* health = _healthTiles->layout();
    // takeAt() hands over the item but not its widget, so both are deleted here. Immediate
    // deletion works because the tiles are plain frames that send nothing to the controller, so
    // none can be in the middle of a signal.
    while (QLayoutItem* item = health->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const StockHealthMetric& metric : model.health) {
        health->addWidget(metricTile(metric));
    }
    _dateCard->setContent({model.dateCard.title, model.dateCard.fromLabel, model.dateCard.toLabel,
                           model.dateCard.chips, model.dateCard.offerClear});
    _search->setPlaceholderText(qtext(model.searchLabel));
    // Written only on a difference, because setText() moves the cursor to the end and would
    // disturb someone typing in the middle of a word.
    if (utf8(_search->text()) != _controller->search()) {
        // Without the blocker textChanged would send the text back to the controller. The blocker
        // also silences the handler that shows or hides the clear icon, so the loop below does
        // that by hand.
        const QSignalBlocker quiet(_search);
        _search->setText(qtext(_controller->search()));
        for (QAction* action : _search->actions()) {
            if (action->objectName() == QStringLiteral("clearSearch")) {
                action->setVisible(!_search->text().trimmed().isEmpty());
            }
        }
    }
    if (model.purchasesOnly) {
        _redrawPurchases();
        return;
    }
    _alert->setText(QStringLiteral("⚠ ") + qtext(model.alertText));
    // Tests the model's text, since the label always holds at least the warning sign and would
    // never look empty.
    _alert->setVisible(!model.alertText.empty());
    _category->setOptions(model.categoryOptions, model.category);
    _hideZero->setChecked(model.hideZero);
    _reportTitle->setText(qtext(model.reportTitle));
    _print->setEnabled(!model.rows.empty());
    _export->setEnabled(!model.rows.empty());
    // Comes before the choice between list and empty state, so that the view lets go of its old
    // rows even when it is about to be hidden.
    _rows->reload();
    if (!model.rows.empty()) {
        _body->setCurrentIndex(0);
        return;
    }
    // Separates two causes of an empty report: a store without products needs products first,
    // while otherwise the filters or the period have left no rows.
    const bool noProducts = model.noProducts;
    _emptyIcon->setPixmap(
        glyphIcon(noProducts ? QStringLiteral("⌂") : QStringLiteral("⊘"), {}, 40).pixmap(40, 40));
    _emptyTitle->setText(noProducts ? QStringLiteral("No stock items yet")
                                    : QStringLiteral("No stock rows found"));
    _emptyMessage->setText(
        noProducts ? QStringLiteral("Add products first, then use Purchase to add stock.")
                   : QStringLiteral("Change category, date range, or zero-stock filter."));
    _body->setCurrentIndex(1);
}

// Rebuilds the column from nothing, so each panel the user had opened is collapsed again after a
// redraw. This is not reached from a panel's own click, because its header signal goes only to its
// details.
void StockPageView::_redrawPurchases() {
    const PurchaseHistoryReport& report = _controller->model().purchases;
    while (QLayoutItem* item = _purchaseLayout->takeAt(0)) {
        // For the stretch added at the end, widget() is null, and deleting null does nothing, so
        // the loop needs no special case.
        delete item->widget();
        delete item;
    }
    _purchaseLayout->addWidget(
        boldLabel(qtext(report.title), QStringLiteral("purchaseReportTitle")));
    _purchaseLayout->addWidget(label(qtext(report.header), QStringLiteral("purchaseReportHeader")));
    if (report.unallocatedWarning) {
        QLabel* warning = label(qtext(std::string(PurchaseHistory::kUnallocatedWarning)),
                                QStringLiteral("purchaseUnallocatedWarning"));
        warning->setWordWrap(true);
        _purchaseLayout->addWidget(warning);
    }
    if (report.tiles.empty()) {
        auto* empty = new QFrame;
        empty->setObjectName(QStringLiteral("purchaseEmptyState"));
        auto* column = new QVBoxLayout(empty);
        QLabel* title =
            boldLabel(QStringLiteral("No purchases in this range"), QStringLiteral("emptyTitle"));
        title->setAlignment(Qt::AlignCenter);
        QLabel* message = label(QStringLiteral("Purchases saved for the selected stock type and "
                                               "date range will appear here."),
                                QStringLiteral("emptyMessage"));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        column->addWidget(title);
        column->addWidget(message);
        _purchaseLayout->addWidget(empty);
    }
    for (const PurchaseHistoryTile& tile : report.tiles) {
        _purchaseLayout->addWidget(purchaseTile(tile));
    }
    // Takes up spare height so that few or no panels stay at the top instead of being spread over
    // the column.
    _purchaseLayout->addStretch(1);
}

void StockPageView::_showPendingDetails(int rowIndex) {
    const StockPageModel& model = _controller->model();
    // The number comes from a click in the list and is checked against the current rows, as those
    // are what the reference below points into.
    if (rowIndex < 0 || static_cast<std::size_t>(rowIndex) >= model.rows.size()) {
        return;
    }
    // Used only while the dialog is being built. The labels receive finished texts, so a redraw
    // that replaces the rows while the dialog is open does not affect it.
    const StockReportRow& row = model.rows[static_cast<std::size_t>(rowIndex)];
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("pendingDeductionDialog"));
    // The dialog outlives this function and nobody keeps a pointer to it, so it deletes itself
    // when closed; accept() from the Close button counts as closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Unsaved stock deduction"));
    dialog->resize(540, 430);
    // Equal to the starting height, so a long list scrolls inside the dialog instead of making it
    // taller.
    dialog->setMaximumHeight(430);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(
        boldLabel(QStringLiteral("Unsaved stock deduction"), QStringLiteral("dialogTitle")));
    QLabel* text = label(QStringLiteral("This quantity is included in Sale and Closing before the "
                                        "bill is saved. It will not appear in Bills & Returns or "
                                        "payment totals until that slot is saved."),
                         QStringLiteral("dialogText"));
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addWidget(boldLabel(
        QStringLiteral("Total pending stock deduction: ") +
            qtext(DashboardProducts::_formatProductStockQty(row.product, row.pendingDeduction)),
        QStringLiteral("pendingTotal")));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* list = new QWidget;
    auto* listLayout = new QVBoxLayout(list);
    bool first = true;
    // One entry for each open-bill line, not for each slot: a slot with two lines that take from
    // this product is listed twice, under the same slot label.
    for (const PendingStockDeductionDetail& detail : row.pendingDetails) {
        // Places dividers between entries only, so three entries get two of them and a single
        // entry none.
        if (!first) {
            auto* divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            listLayout->addWidget(divider);
        }
        first = false;
        listLayout->addWidget(boldLabel(qtext(
            SlotLayout::_slotRecordLabel(detail.slotNumber, _controller->inputs().slotNames))));
        listLayout->addWidget(label(qtext(StockPageTexts::pendingDetailText(row.product, detail))));
    }
    listLayout->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Shows the dialog modally and returns at once, so the event loop and later redraws go on
    // while it is open.
    dialog->open();
}

}  // namespace lumbrisk

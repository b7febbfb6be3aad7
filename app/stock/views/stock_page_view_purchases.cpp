// StockPageView's purchase history list: the report's title and header and
// one collapsible panel per purchase.
#include "stock/views/stock_page_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "stock/views/stock_view_parts.h"
#include "ui/base/qt_text.h"

namespace lumbrisk {

using namespace stock_view_parts;

namespace {

// Builds the purchase history's widgets once, then refreshes them from the controller's model.
// `_buildPurchaseList` lays out the title, header, warning, empty state and keyed panel list, and
// `_redrawPurchases` later only sets texts, switches visibility and hands over the current tiles.
// The panel list calls `purchaseTile` whenever it needs a panel for a tile, so all per-purchase
// drawing lives there. `_purchaseLayout` must exist before the build, and the build must come
// before the first redraw, because neither checks its pointers.
QLabel* badge(const QString& text, const QColor& colour) {
    QLabel* out = boldLabel(text, QStringLiteral("purchaseStatusBadge"));
    QFont font = out->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    out->setFont(font);
    // The fill is the text colour at alpha 48 of 255, about a fifth opaque, so the panel shows
    // through: green 86EFAC gives #3086efac. HexArgb is needed because plain HexRgb would drop the
    // alpha.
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
    // The rules select by object name because QLabel is itself a QFrame, and a bare frame rule
    // would put the border round each text too. A badge keeps its own colour, as a widget's own
    // style sheet wins over one inherited from its parent.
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
    // A push button takes its size hint from its own text and icon, not from a layout placed
    // inside it, so the height for the two lines of labels is set by hand.
    header->setMinimumHeight(52);
    layout->addWidget(header);

    auto* details = new QWidget;
    details->setObjectName(QStringLiteral("purchaseDetails"));
    auto* detailLayout = new QVBoxLayout(details);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    QLabel* receipt = label(qtext(tile.receipt));
    receipt->setWordWrap(true);
    detailLayout->addWidget(receipt);
    // Only an amount above zero counts as owing; a due of exactly 0 gets the settled colour, on
    // both the status badge and the due text.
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
    // Hidden explicitly, so showing the panel later does not reveal it. This matches the header's
    // unchecked start: the first click sends `toggled(true)` and opens the details, the next sends
    // false and closes them.
    details->setVisible(false);
    layout->addWidget(details);
    QObject::connect(header, &QPushButton::toggled, details, &QWidget::setVisible);
    return panel;
}

}  // namespace

void StockPageView::_buildPurchaseList() {
    _purchaseTitle = boldLabel({}, QStringLiteral("purchaseReportTitle"));
    _purchaseHeader = label({}, QStringLiteral("purchaseReportHeader"));
    _purchaseWarning = label(qtext(std::string(PurchaseHistory::kUnallocatedWarning)),
                             QStringLiteral("purchaseUnallocatedWarning"));
    _purchaseWarning->setWordWrap(true);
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
    _purchaseEmpty = empty;
    // One panel per purchase; a keystroke in the search keeps the panels
    // (opened or not) of the purchases still listed.
    _purchaseTiles = new PurchaseTileRows(
        [](const PurchaseTileLook& look) -> QWidget* { return purchaseTile(look.tile); });
    // Copies the column's spacing, so the gap between two panels equals the gap between the other
    // widgets of the column.
    _purchaseTiles->setSpacing(_purchaseLayout->spacing());
    _purchaseLayout->addWidget(_purchaseTitle);
    _purchaseLayout->addWidget(_purchaseHeader);
    _purchaseLayout->addWidget(_purchaseWarning);
    _purchaseLayout->addWidget(_purchaseEmpty);
    _purchaseLayout->addWidget(_purchaseTiles);
    // The stretch takes the spare height, keeping a short list at the top instead of spreading it
    // out.
    _purchaseLayout->addStretch(1);
}

// The warning's wording and the empty state are fixed at build time, so only their visibility
// changes here. With no tiles the empty state shows and the panel list is given an empty vector,
// which replaces whatever was listed before.
void StockPageView::_redrawPurchases() {
    const PurchaseHistoryReport& report = _controller->model().purchases;
    _purchaseTitle->setText(qtext(report.title));
    _purchaseHeader->setText(qtext(report.header));
    _purchaseWarning->setVisible(report.unallocatedWarning);
    _purchaseEmpty->setVisible(report.tiles.empty());
    std::vector<PurchaseTileRows::Item> tiles;
    tiles.reserve(report.tiles.size());
    for (const PurchaseHistoryTile& tile : report.tiles) {
        // The purchase id is the key that ties a panel to its purchase across redraws, and the
        // look compares by `drawsAs`. The tile is copied into the look, so the item does not point
        // into the report.
        tiles.push_back({tile.settlement.purchase.id, {tile}});
    }
    _purchaseTiles->setItems(std::move(tiles));
}

}  // namespace lumbrisk
